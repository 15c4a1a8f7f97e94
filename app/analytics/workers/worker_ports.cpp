#include "analytics/workers/worker_ports.h"

#include "core/base/errors.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>

namespace nurv {

struct WorkerChannelCore {
    std::string name;
    std::mutex mutex;
    bool closed = false;
    std::unique_ptr<QObject> context;  // lives on the receiving thread
    std::shared_ptr<std::function<void(WorkerMessage)>> listener;
    int delivering = 0;  // listener calls under way, on the receiving thread
};

namespace {

void deliverWorkerMessage(const std::shared_ptr<WorkerChannelCore>& core, WorkerMessage message) {
    std::shared_ptr<std::function<void(WorkerMessage)>> listener;
    {
        std::lock_guard lock(core->mutex);
        if (core->closed) return;
        listener = core->listener;
        ++core->delivering;
    }
    struct Done {
        WorkerChannelCore* core;
        ~Done() {
            std::lock_guard lock(core->mutex);
            --core->delivering;
        }
    } done{core.get()};
    if (listener && *listener) (*listener)(std::move(message));
}

}  // namespace

void WorkerPort::post(WorkerMessage message) const {
    std::lock_guard lock(core_->mutex);
    if (core_->closed || !core_->context) throw StateError("Message port is closed: " + core_->name);
    std::shared_ptr<WorkerChannelCore> core = core_;
    QMetaObject::invokeMethod(
        core_->context.get(),
        [core, message = std::move(message)]() mutable { deliverWorkerMessage(core, std::move(message)); },
        Qt::QueuedConnection);
}

const std::string& WorkerPort::name() const { return core_->name; }

WorkerReceiveChannel::WorkerReceiveChannel(std::string name) : core_(std::make_shared<WorkerChannelCore>()) {
    core_->name = std::move(name);
    core_->context = std::make_unique<QObject>();
}

WorkerReceiveChannel::~WorkerReceiveChannel() { close(); }

void WorkerReceiveChannel::listen(std::function<void(WorkerMessage)> listener) {
    std::lock_guard lock(core_->mutex);
    core_->listener = std::make_shared<std::function<void(WorkerMessage)>>(std::move(listener));
}

std::shared_ptr<WorkerPort> WorkerReceiveChannel::sendPort() const { return std::make_shared<WorkerPort>(core_); }

void WorkerReceiveChannel::close() {
    std::unique_ptr<QObject> context;
    std::shared_ptr<std::function<void(WorkerMessage)>> listener;
    bool delivering = false;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed) return;
        core_->closed = true;
        context = std::move(core_->context);
        listener = std::move(core_->listener);
        delivering = core_->delivering > 0;
    }
    // Deleting the context drops the messages still queued; while one of its
    // own deliveries runs it goes on the next turn of its loop instead.
    if (context && delivering) context.release()->deleteLater();
}

bool WorkerReceiveChannel::closed() const {
    std::lock_guard lock(core_->mutex);
    return core_->closed;
}

}  // namespace nurv

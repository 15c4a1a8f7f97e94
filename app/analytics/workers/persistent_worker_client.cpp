/*
 * Queues keyed requests, hands them one at a time to a worker thread, and settles their outcomes
 * from the worker's messages, its exit, a failed start or the client's destruction. runWorkerTask
 * queues a request and calls pumpQueue, which moves the front one into active_; sendActive then
 * sees to a running worker and posts the task. onMessage and failActive clear active_, settle the
 * request and pump again. The coroutines are static and share alive_, because the client may be
 * destroyed while they are suspended.
 */
#include "analytics/workers/persistent_worker_client.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_compute.h"

#include <algorithm>

namespace nurv {

namespace {

// The co_return makes this a coroutine, so the exception travels in the task and reaches the
// caller at its co_await, not at the call.
QCoro::Task<PersistentWorkerOutcome> failedWorkerOutcome(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    co_return PersistentWorkerOutcome{};
}

PersistentWorkerOutcome staleWorkerOutcome() { return {PersistentWorkerOutcomeStatus::stale, std::nullopt}; }

}  // namespace

std::string formatUncaughtWorkerError(const Json& report) {
    if (report.is_array() && !report.empty()) {
        std::string text = workerValueText(report[0]);
        if (report.size() >= 2) {
            const std::string stack = workerValueText(report[1]);
            if (!stack.empty()) text += "\n" + stack;
        }
        return text;
    }
    return workerValueText(report);
}

namespace {

// One count for the clients of the whole process; a plain int suffices because they run on the
// application's event loop.
int tasksInFlight = 0;

// The outcome's wait, counted in flight until it settles.
QCoro::Task<PersistentWorkerOutcome> countedInFlight(Completion<PersistentWorkerOutcome> outcome) {
    // The guard lives in the coroutine's frame, so the count drops whether the wait ends in a
    // value or an exception.
    struct Counted {
        Counted() { ++tasksInFlight; }
        ~Counted() { --tasksInFlight; }
    } counted;
    co_return co_await outcome;
}

}  // namespace

PersistentWorkerClient::PersistentWorkerClient(std::string name, WorkerTaskHandler taskHandler, Clock& clock,
                                               PersistentWorkerEntry entry)
    : taskHandler_(std::move(taskHandler)), name_(std::move(name)), clock_(&clock), entry_(std::move(entry)) {}

// alive_ turns false before anything is settled, so coroutines and channel callbacks that run
// afterwards leave the client alone. Unsettled requests end with WorkerInstanceDisposed.
PersistentWorkerClient::~PersistentWorkerClient() {
    *alive_ = false;
    const auto disposed = std::make_exception_ptr(WorkerInstanceDisposed());
    if (instance_) {
        if (!instance_->ready.isDone()) instance_->ready.setError(disposed);
        closeInstance(*instance_, true);
    }
    if (active_) active_->outcome.setError(disposed);
    for (auto& [key, request] : pending_) request->outcome.setError(disposed);
    // closeInstance has moved the current worker's thread into retired_, so this loop covers it
    // together with earlier ones. The destructor blocks until they have ended.
    for (auto& thread : retired_) {
        thread->kill();
        thread->wait();
    }
}

std::string PersistentWorkerClient::currentWorkerName() const {
    if (!instance_) return {};
    return name_ + "-" + std::to_string(instance_->number);
}

// Keeps at most one waiting request per key. With A active and B waiting, both under "x", a new C
// under "x" ends B stale at once, marks A superseded and waits for A to leave active_.
QCoro::Task<PersistentWorkerOutcome> PersistentWorkerClient::runWorkerTask(std::string key, PrimitivePayload payload,
                                                                           std::string taskType) {
    const std::string trimmedKey = trimText(key);
    const std::string trimmedType = trimText(taskType);
    if (trimmedKey.empty())
        return failedWorkerOutcome(
            std::make_exception_ptr(ArgumentError("Invalid argument (key): must not be empty: \"" + key + "\"")));
    if (trimmedType.empty())
        return failedWorkerOutcome(std::make_exception_ptr(
            ArgumentError("Invalid argument (taskType): must not be empty: \"" + taskType + "\"")));
    auto request = std::make_shared<PersistentWorkerRequest>();
    request->id = ++requestCounter_;
    request->key = trimmedKey;
    request->taskType = trimmedType;
    request->payload = std::move(payload.map);

    const auto same =
        std::find_if(pending_.begin(), pending_.end(), [&](const auto& entry) { return entry.first == trimmedKey; });
    // The newer request joins at the back instead of taking over the older one's place: with x, y
    // waiting, another x leaves y, x.
    if (same != pending_.end()) {
        std::shared_ptr<PersistentWorkerRequest> older = same->second;
        pending_.erase(same);
        older->outcome.setValue(staleWorkerOutcome());
    }
    // The active request keeps its slot until the worker answers or ends; the cancel message only
    // asks it to stop early. If the request is not sent yet, sendActive finds the flag once the
    // worker is up and drops the request.
    if (active_ && active_->key == trimmedKey) {
        active_->superseded = true;
        if (active_->sent && commandEndpoint_) {
            WorkerMessage cancel;
            cancel.body = Json::object();
            cancel.body["type"] = "cancel";
            cancel.body["request_id"] = active_->id;
            try {
                commandEndpoint_->post(std::move(cancel));
            } catch (...) {
                // The worker has ended; its exit notice settles the request.
            }
        }
    }
    pending_.emplace_back(trimmedKey, request);
    Completion<PersistentWorkerOutcome> outcome = request->outcome;
    pumpQueue();
    return countedInFlight(std::move(outcome));
}

int PersistentWorkerClient::tasksInFlightInProcess() { return tasksInFlight; }

// Does nothing while a request is active, so code that clears active_ must call this again or the
// queue stands still.
void PersistentWorkerClient::pumpQueue() {
    if (active_ || pending_.empty() || !*alive_) return;
    active_ = pending_.front().second;
    pending_.erase(pending_.begin());
    // Nobody awaits this task. It starts running at once, and sendActive passes its failures to
    // failActive because no caller would see them.
    sendActive(this, alive_, active_);
}

// A request that is no longer active was settled another way, so a late failure for it is ignored.
// A superseded one ends stale even when its worker failed.
void PersistentWorkerClient::failActive(std::shared_ptr<PersistentWorkerRequest> request, std::exception_ptr failure) {
    if (active_ != request) return;
    active_.reset();
    if (request->superseded)
        request->outcome.setValue(staleWorkerOutcome());
    else
        request->outcome.setError(std::move(failure));
    pumpQueue();
}

QCoro::Task<void> PersistentWorkerClient::sendActive(PersistentWorkerClient* client, std::shared_ptr<bool> alive,
                                                     std::shared_ptr<PersistentWorkerRequest> request) {
    std::exception_ptr failure;
    try {
        QCoro::Task<void> started = ensureStarted(client, alive);
        co_await std::move(started);
        // The start may have taken seconds. alive has to be tested first, since client dangles
        // once it is false.
        if (!*alive || client->active_ != request) co_return;
        // Superseded during the start: it is settled without being posted, and the queue moves on.
        if (request->superseded) {
            client->active_.reset();
            request->outcome.setValue(staleWorkerOutcome());
            client->pumpQueue();
            co_return;
        }
        // onExit clears both members, so a finished start alone does not prove that there is a
        // worker to post to.
        if (!client->instance_ || !client->commandEndpoint_)
            throw WorkerExitedError("worker did not provide a command port");
        // Recorded before the post: onMessage matches the answer against this number, and onExit
        // uses it to tell whether the request was lost with its worker.
        request->sentToInstance = client->instance_->number;
        request->sent = true;
        WorkerMessage run;
        run.body = Json::object();
        run.body["type"] = "run";
        run.body["request_id"] = request->id;
        run.body["task_type"] = request->taskType;
        run.body["payload"] = std::move(request->payload);
        client->commandEndpoint_->post(std::move(run));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive) client->failActive(request, failure);
}

QCoro::Task<void> PersistentWorkerClient::ensureStarted(PersistentWorkerClient* client, std::shared_ptr<bool> alive) {
    if (client->commandEndpoint_) co_return;
    if (!client->startInProgress_) {
        Completion<void> start;
        client->startInProgress_ = start;
        startAndForget(client, alive, start);
    }
    Completion<void> start = *client->startInProgress_;
    co_await start;
}

QCoro::Task<void> PersistentWorkerClient::startAndForget(PersistentWorkerClient* client, std::shared_ptr<bool> alive,
                                                         Completion<void> start) {
    std::exception_ptr failure;
    try {
        QCoro::Task<void> started = startWorker(client, alive);
        co_await std::move(started);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the waiters are settled, so a request that follows a failed start begins a
    // new one instead of joining the failed one.
    if (*alive && client->startInProgress_ && client->startInProgress_->sameAs(start)) client->startInProgress_.reset();
    if (failure)
        start.setError(failure);
    else
        start.setValue();
}

QCoro::Task<void> PersistentWorkerClient::startWorker(PersistentWorkerClient* client, std::shared_ptr<bool> alive) {
    client->reapFinishedWorkers();
    auto instance = std::make_shared<PersistentWorkerInstance>();
    instance->number = ++client->instanceCounter_;
    const std::string debugName = client->name_ + "-" + std::to_string(instance->number);
    instance->messageChannel = std::make_unique<WorkerReceiveChannel>(debugName + "/messages");
    instance->errorChannel = std::make_unique<WorkerReceiveChannel>(debugName + "/errors");
    instance->exitChannel = std::make_unique<WorkerReceiveChannel>(debugName + "/exit");
    client->instance_ = instance;
    // The callbacks belong to channels that the instance owns; a shared pointer in them would form
    // a cycle and keep the instance alive.
    std::weak_ptr<PersistentWorkerInstance> weak = instance;
    instance->messageChannel->listen([client, alive, weak](WorkerMessage message) {
        if (auto held = weak.lock(); held && *alive) client->onMessage(held, std::move(message));
    });
    instance->errorChannel->listen([client, alive, weak](WorkerMessage message) {
        if (auto held = weak.lock(); held && *alive) client->onUncaughtError(held, message.body);
    });
    instance->exitChannel->listen([client, alive, weak](WorkerMessage) {
        if (auto held = weak.lock(); held && *alive) client->onExit(held);
    });

    std::exception_ptr failure;
    try {
        PersistentWorkerStart start{instance->messageChannel->sendPort(), client->taskHandler_};
        auto thread = std::make_unique<PersistentWorkerThread>(client->entry_, std::move(start),
                                                               instance->errorChannel->sendPort(),
                                                               instance->exitChannel->sendPort(), debugName);
        // The channels are already listening here, so an early "ready", error or exit finds its
        // handler.
        thread->start();
        instance->handle = std::move(thread);
        const std::string timeoutText = "Persistent compute worker " + debugName + " did not report ready in 10 s";
        // The wait ends with the worker's port, an uncaught error, an exit, or the deadline,
        // whichever comes first.
        QCoro::Task<std::shared_ptr<WorkerPort>> readyWait = withDeadline(
            client->clock_, std::chrono::duration_cast<Duration>(readyTimeout), instance->ready.wait(), timeoutText);
        std::shared_ptr<WorkerPort> port = co_await std::move(readyWait);
        if (!*alive) co_return;
        // An exit handled in the meantime has cleared instance_, and the port of an ended worker
        // must not become the command endpoint.
        if (client->instance_ != instance) throw WorkerInstanceDisposed();
        client->commandEndpoint_ = std::move(port);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive) co_return;
    client->closeInstance(*instance, true);
    // Clearing these lets the next request start a fresh worker; the comparison spares a different
    // instance that has taken the place.
    if (client->instance_ == instance) {
        client->instance_.reset();
        client->commandEndpoint_.reset();
    }
    std::rethrow_exception(failure);
}

// Works once per instance. The thread object moves to retired_ instead of being destroyed, as it
// may still be running; reapFinishedWorkers frees it at a later start, or the destructor waits for
// it.
void PersistentWorkerClient::closeInstance(PersistentWorkerInstance& instance, bool kill) {
    if (instance.closed) return;
    instance.closed = true;
    // Settles a ready wait that a time-out left behind.
    if (!instance.ready.isDone()) instance.ready.setError(std::make_exception_ptr(WorkerInstanceDisposed()));
    if (instance.handle) {
        if (kill) instance.handle->kill();
        retired_.push_back(std::move(instance.handle));
    }
    instance.messageChannel->close();
    instance.errorChannel->close();
    instance.exitChannel->close();
}

void PersistentWorkerClient::reapFinishedWorkers() {
    std::erase_if(retired_, [](const std::unique_ptr<PersistentWorkerThread>& thread) { return thread->isFinished(); });
}

void PersistentWorkerClient::onMessage(const std::shared_ptr<PersistentWorkerInstance>& instance,
                                       WorkerMessage message) {
    if (instance_ != instance || !message.body.is_object()) return;
    Json& body = message.body;
    const auto typeIt = body.find("type");
    const std::string type = typeIt != body.end() && typeIt->is_string() ? typeIt->get<std::string>() : "";
    if (type == "ready") {
        // A "ready" without a port is ignored, which leaves the start to its deadline.
        if (message.port && !instance->ready.isDone()) instance->ready.setValue(message.port);
        return;
    }
    const auto id = body.find("request_id");
    // An answer counts only for the active request and from the worker it was sent to. An unsent
    // request has an empty sentToInstance, which equals no number.
    if (id == body.end() || !id->is_number_integer() || !active_ || active_->id != id->get<std::int64_t>() ||
        active_->sentToInstance != instance->number)
        return;
    std::shared_ptr<PersistentWorkerRequest> request = active_;
    active_.reset();
    if (request->superseded) {
        request->outcome.setValue(staleWorkerOutcome());
    } else if (type == "result") {
        const auto value = body.find("value");
        PersistentWorkerOutcome outcome;
        outcome.status = PersistentWorkerOutcomeStatus::completed;
        // A result without a value completes with JSON null, so a completed outcome still carries
        // a value.
        outcome.value = value != body.end() ? std::move(*value) : Json();
        request->outcome.setValue(std::move(outcome));
    } else if (type == "cancelled") {
        request->outcome.setValue({PersistentWorkerOutcomeStatus::cancelled, std::nullopt});
    } else if (type == "error") {
        const auto error = body.find("error");
        const std::string text =
            error != body.end() && !error->is_null() ? workerValueText(*error) : std::string("unknown worker error");
        request->outcome.setError(std::make_exception_ptr(WorkerTaskFailedError(text)));
    } else {
        request->outcome.setError(std::make_exception_ptr(StateError("Unknown persistent worker event: " + type)));
    }
    pumpQueue();
}

// Keeps the text for onExit, which fails the sent request with it; here only a start still waiting
// for "ready" fails.
void PersistentWorkerClient::onUncaughtError(const std::shared_ptr<PersistentWorkerInstance>& instance,
                                             const Json& report) {
    instance->lastErrorText = formatUncaughtWorkerError(report);
    if (!instance->ready.isDone())
        instance->ready.setError(std::make_exception_ptr(WorkerExitedError(instance->lastErrorText)));
}

void PersistentWorkerClient::onExit(const std::shared_ptr<PersistentWorkerInstance>& instance) {
    if (instance->exitHandled) return;
    instance->exitHandled = true;
    if (!instance->ready.isDone())
        instance->ready.setError(std::make_exception_ptr(WorkerExitedError(instance->lastErrorText)));
    closeInstance(*instance, false);
    // The exit of an earlier worker ends here, leaving the current worker and its request
    // untouched.
    if (instance_ != instance) return;
    instance_.reset();
    commandEndpoint_.reset();
    // Only a request posted to this worker is lost with it. One still waiting for the start is
    // settled by sendActive, whose wait fails.
    if (active_ && active_->sent && active_->sentToInstance == instance->number)
        failActive(active_, std::make_exception_ptr(WorkerExitedError(instance->lastErrorText)));
    // Starts a new worker if requests are waiting; when failActive has already pumped, this call
    // finds active_ set or the queue empty.
    pumpQueue();
}

}  // namespace nurv

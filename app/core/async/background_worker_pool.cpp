#include "core/async/background_worker_pool.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/value_coercion.h"

#include <QCoroFuture>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <deque>
#include <exception>
#include <map>

namespace nurv {

namespace {

struct Job {
    std::string key;
    Completion<Json> completion;
    WorkerJobFunction function = nullptr;
    Json payload;
    std::string debugName;
};

// What the worker hands back: the result, or the error it raised.
struct JobOutcome {
    Json value;
    std::exception_ptr error;
};

std::atomic<long long> automaticKeyCounter{0};

}  // namespace

struct WorkerPoolState {
    std::deque<std::shared_ptr<Job>> interactive;
    std::deque<std::shared_ptr<Job>> background;
    std::map<std::string, std::shared_ptr<Job>> inFlight;
    bool draining = false;
    int interactiveInARow = 0;
    QThreadPool threads;

    WorkerPoolState() { threads.setMaxThreadCount(1); }

    std::shared_ptr<Job> takeNext() {
        std::shared_ptr<Job> job;
        if (background.empty() || (!interactive.empty() && interactiveInARow < kInteractiveJobsInARow)) {
            if (!interactive.empty()) {
                job = std::move(interactive.front());
                interactive.pop_front();
                ++interactiveInARow;
                return job;
            }
        }
        interactiveInARow = 0;
        if (background.empty()) return nullptr;
        job = std::move(background.front());
        background.pop_front();
        return job;
    }

    bool hasJobs() const { return !interactive.empty() || !background.empty(); }
};

namespace {

void scheduleDrain(const std::shared_ptr<WorkerPoolState>& state);

QCoro::Task<void> drainLoop(std::shared_ptr<WorkerPoolState> state) {
    try {
        while (std::shared_ptr<Job> job = state->takeNext()) {
            // The worker reads the job's payload in place (a workbook's is
            // hundreds of thousands of values: a copy would cost as much as
            // reading it) and frees it once the job has run, off the interface
            // thread; nothing here touches the payload after the submission.
            QFuture<JobOutcome> future = QtConcurrent::run(&state->threads, [job]() -> JobOutcome {
                QThread::currentThread()->setObjectName(QString::fromStdString(job->debugName));
                JobOutcome outcome;
                try {
                    outcome.value = job->function(job->payload);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                Json spent = std::move(job->payload);
                return outcome;
            });
            JobOutcome outcome = co_await future;
            const auto it = state->inFlight.find(job->key);
            if (it != state->inFlight.end() && it->second == job) state->inFlight.erase(it);
            if (outcome.error) {
                job->completion.setError(outcome.error);
            } else {
                job->completion.setValue(std::move(outcome.value));
            }
        }
        state->draining = false;
    } catch (...) {
        state->draining = false;
        if (state->hasJobs()) scheduleDrain(state);
    }
}

void scheduleDrain(const std::shared_ptr<WorkerPoolState>& state) {
    if (state->draining) return;
    state->draining = true;
    QTimer::singleShot(0, [state] { drainLoop(state); });
}

}  // namespace

std::string workerJobKey(std::string_view kind, const std::optional<std::string>& key) {
    const std::string trimmed = key ? trimText(*key) : std::string();
    if (!trimmed.empty()) return std::string(kind) + ":" + trimmed;
    return std::string(kind) + ":auto:" + std::to_string(++automaticKeyCounter);
}

BackgroundWorkerPool::BackgroundWorkerPool() : state_(std::make_shared<WorkerPoolState>()) {}

BackgroundWorkerPool::~BackgroundWorkerPool() = default;

BackgroundWorkerPool& BackgroundWorkerPool::shared() {
    static BackgroundWorkerPool* pool = new BackgroundWorkerPool();  // lives as long as the process
    return *pool;
}

Completion<Json> BackgroundWorkerPool::submitKeyedWorkerJob(WorkerJobFunction job, BackgroundComputePriority mode,
                                                            Json payload, std::string key,
                                                            std::string workerDebugName) {
    std::string trimmed = requireNonEmptyText(key, "key");
    if (job == nullptr) throw ArgumentError("job must not be null");
    if (const auto it = state_->inFlight.find(trimmed); it != state_->inFlight.end()) return it->second->completion;

    auto entry = std::make_shared<Job>();
    entry->key = trimmed;
    entry->function = job;
    entry->payload = std::move(payload);
    entry->debugName = std::move(workerDebugName);
    state_->inFlight.emplace(trimmed, entry);
    (mode == BackgroundComputePriority::interactive ? state_->interactive : state_->background).push_back(entry);
    scheduleDrain(state_);
    return entry->completion;
}

std::size_t BackgroundWorkerPool::inFlightCount() const { return state_->inFlight.size(); }

Completion<Json> submitKeyedWorkerJob(WorkerJobFunction job, BackgroundComputePriority mode, Json payload,
                                      std::string key, std::string workerDebugName) {
    return BackgroundWorkerPool::shared().submitKeyedWorkerJob(job, mode, std::move(payload), std::move(key),
                                                               std::move(workerDebugName));
}

}  // namespace nurv

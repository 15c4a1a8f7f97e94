#include "sync/runs/sync_run_coalescer.h"

#include <exception>
#include <utility>

namespace nurv {

SyncRunCoalescer::SyncRunCoalescer(Runner runner, std::function<void(bool)> onRunningChanged, Clock& clock)
    : runner_(std::move(runner)), onRunningChanged_(std::move(onRunningChanged)), clock_(&clock) {}

QCoro::Task<SyncRunResult> SyncRunCoalescer::requestSyncRun(SyncRunRequest request) {
    if (!active_) {
        auto item = std::make_shared<Item>();
        item->run.emplace(QueuedSyncRequest<SyncRunRequest, SyncRunResult>{std::move(request), {}});
        Completion<SyncRunResult> completion = item->run->completion;
        startFromIdle(std::move(item));
        return completion.wait();
    }
    if (queue_.empty()) {
        const bool tooLate = active_->businessPushStarted && isBusinessConfirmationRequest(request);
        if (active_->run && !tooLate && syncRunRequestCovers(active_->run->request, request)) {
            return active_->run->completion.wait();
        }
    } else if (queue_.back()->run) {
        auto& tail = *queue_.back()->run;
        tail.request = mergeSyncRunRequests(tail.request, request);
        return tail.completion.wait();
    }
    auto item = std::make_shared<Item>();
    item->run.emplace(QueuedSyncRequest<SyncRunRequest, SyncRunResult>{std::move(request), {}});
    Completion<SyncRunResult> completion = item->run->completion;
    queue_.push_back(std::move(item));
    return completion.wait();
}

void SyncRunCoalescer::addJob(std::shared_ptr<Item> item) {
    if (!active_) {
        startFromIdle(std::move(item));
    } else {
        queue_.push_back(std::move(item));
    }
}

void SyncRunCoalescer::startFromIdle(std::shared_ptr<Item> item) {
    active_ = std::move(item);
    notifyRunning(true);
    drainSyncRunQueue();  // runs on by itself
}

void SyncRunCoalescer::notifyRunning(bool running) {
    if (!onRunningChanged_) return;
    try {
        onRunningChanged_(running);
    } catch (...) {
        // The shell's flag is a display matter; its failure must not stop the queue.
    }
}

QCoro::Task<void> SyncRunCoalescer::drainSyncRunQueue() {
    std::exception_ptr failure;
    try {
        while (active_) {
            co_await runItem(active_);
            if (queue_.empty()) {
                active_.reset();
            } else {
                active_ = queue_.front();
                queue_.pop_front();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !active_) notifyRunning(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> SyncRunCoalescer::runItem(std::shared_ptr<Item> item) {
    if (!item->run) {
        co_await item->job();
        co_return;
    }
    std::weak_ptr<Item> watched = item;
    SyncPhaseListener listener = [watched](const std::string& phase) {
        if (phase != kBusinessPushPhase) return;
        if (auto running = watched.lock()) running->businessPushStarted = true;
    };
    Runner runner = runner_;
    std::function<QCoro::Task<SyncRunResult>(SyncRunRequest, RunBudget)> bound =
        [runner, listener](SyncRunRequest request, RunBudget budget) {
            return runner(std::move(request), budget, listener);
        };
    co_await runQueuedSyncRequest(*item->run, bound, clock_);
}

}  // namespace nurv

#pragma once
// The one place sync runs and exclusive sync jobs go through: one item runs
// at a time, a request is merged into the waiting run or answered by the
// running run that covers it, and the shell hears when work starts and ends.

#include "core/async/queued_sync_work.h"
#include "core/base/clock.h"
#include "sync/runs/sync_phase_plan.h"
#include "sync/runs/sync_run_request.h"
#include "sync/runs/sync_run_result.h"

#include <QCoroTask>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace nurv {

class SyncRunCoalescer {
public:
    // Performs one run; tells the listener each phase it starts.
    using Runner = std::function<QCoro::Task<SyncRunResult>(SyncRunRequest, RunBudget, SyncPhaseListener)>;

    SyncRunCoalescer(Runner runner, std::function<void(bool)> onRunningChanged, Clock& clock = Clock::system());
    SyncRunCoalescer(const SyncRunCoalescer&) = delete;
    SyncRunCoalescer& operator=(const SyncRunCoalescer&) = delete;

    // A business confirmation is answered by the running run only while that
    // run has not begun its push: a change queued after the push started
    // would otherwise be reported synced without having been sent.
    QCoro::Task<SyncRunResult> requestSyncRun(SyncRunRequest request);

    // Runs `job` with a 90 s budget once everything before it has ended;
    // jobs are never merged.
    template <typename T>
    QCoro::Task<T> runExclusiveSyncJob(std::function<QCoro::Task<T>(RunBudget)> job) {
        QueuedExclusiveJob<T> entry{std::move(job), {}};
        Clock* clock = clock_;
        auto item = std::make_shared<Item>();
        item->job = [entry, clock]() { return runQueuedExclusiveJob(entry, clock); };
        addJob(std::move(item));
        return entry.completion.wait();
    }

    bool hasActiveItem() const { return active_ != nullptr; }
    std::size_t queuedItems() const { return queue_.size(); }

private:
    struct Item {
        std::optional<QueuedSyncRequest<SyncRunRequest, SyncRunResult>> run;
        std::function<QCoro::Task<void>()> job;
        bool businessPushStarted = false;
    };

    void addJob(std::shared_ptr<Item> item);
    void startFromIdle(std::shared_ptr<Item> item);
    void notifyRunning(bool running);
    QCoro::Task<void> drainSyncRunQueue();
    QCoro::Task<void> runItem(std::shared_ptr<Item> item);

    Runner runner_;
    std::function<void(bool)> onRunningChanged_;
    Clock* clock_;
    std::shared_ptr<Item> active_;
    std::deque<std::shared_ptr<Item>> queue_;
};

}  // namespace nurv

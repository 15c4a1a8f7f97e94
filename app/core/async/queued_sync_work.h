#pragma once
// The run bodies of the two kinds of entries of the sync run queue: a sync
// request, run within 20 s, and an exclusive job, run within 90 s. Each
// completes its entry's handle once, with the result or the failure.

#include "core/async/async_completion.h"
#include "core/async/run_budget.h"

#include <chrono>
#include <functional>

namespace nurv {

inline constexpr Duration kQueuedSyncRequestBudget = std::chrono::seconds(20);
inline constexpr Duration kQueuedExclusiveJobBudget = std::chrono::seconds(90);

template <typename Request, typename Result>
struct QueuedSyncRequest {
    Request request;
    Completion<Result> completion;
};

template <typename Result>
struct QueuedExclusiveJob {
    std::function<QCoro::Task<Result>(RunBudget)> action;
    Completion<Result> completion;
};

namespace detail {

// Awaits `task` and hands its outcome to `completion` unless that is done.
template <typename Result>
QCoro::Task<void> settleQueuedEntry(QCoro::Task<Result> task, Completion<Result> completion) {
    std::exception_ptr error;
    std::optional<Result> result;
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    if (completion.isDone()) co_return;
    if (error) {
        completion.setError(error);
    } else {
        completion.setValue(std::move(*result));
    }
}

}  // namespace detail

// `runSyncPhases` runs one sync run within the budget.
template <typename Request, typename Result>
QCoro::Task<void> runQueuedSyncRequest(QueuedSyncRequest<Request, Result> entry,
                                       std::function<QCoro::Task<Result>(Request, RunBudget)> runSyncPhases,
                                       Clock* clock) {
    RunBudget budget(kQueuedSyncRequestBudget, *clock);
    QCoro::Task<Result> run = runSyncPhases(entry.request, budget);
    co_await detail::settleQueuedEntry(std::move(run), entry.completion);
}

template <typename Result>
QCoro::Task<void> runQueuedExclusiveJob(QueuedExclusiveJob<Result> entry, Clock* clock) {
    RunBudget budget(kQueuedExclusiveJobBudget, *clock);
    QCoro::Task<Result> run = entry.action(budget);
    co_await detail::settleQueuedEntry(std::move(run), entry.completion);
}

}  // namespace nurv

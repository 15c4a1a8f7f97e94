#pragma once
// Waiting on the injectable clock: sleeping and deadlines.

#include "core/async/async_completion.h"
#include "core/base/clock.h"
#include "core/base/errors.h"

#include <string>

namespace nurv {

// Resumes after `delay` on `clock` (always on a later turn of the loop).
QCoro::Task<void> sleepFor(Clock* clock, Duration delay);

// Awaits `task` but gives up after `timeout`: then DeadlineExceededError with
// `what` is raised and the task's eventual outcome is dropped.
template <typename T>
QCoro::Task<T> withDeadline(Clock* clock, Duration timeout, QCoro::Task<T> task,
                            std::string what = "Operation deadline exceeded.") {
    Completion<T> completion;
    ScheduledCall timer(*clock, timeout, [completion, what]() mutable {
        completion.setError(std::make_exception_ptr(DeadlineExceededError(what)));
    });
    completeFrom(std::move(task), completion);
    co_return co_await completion;
}

}  // namespace nurv

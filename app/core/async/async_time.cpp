#include "core/async/async_time.h"

namespace nurv {

QCoro::Task<void> sleepFor(Clock* clock, Duration delay) {
    Completion<void> woken;
    ScheduledCall timer(*clock, delay, [woken]() mutable { woken.setValue(); });
    co_await woken;
}

}  // namespace nurv

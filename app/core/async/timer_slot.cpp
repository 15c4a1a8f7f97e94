#include "core/async/timer_slot.h"

#include <utility>

namespace nurv {

void TimerSlot::startOneShot(Clock& clock, Duration delay, std::function<void()> callback) {
    cancel();
    clock_ = &clock;
    periodic_ = false;
    callback_ = std::make_shared<std::function<void()>>(std::move(callback));
    std::shared_ptr<std::function<void()>> run = callback_;
    call_ = ScheduledCall(clock, delay, [run]() { (*run)(); });
}

void TimerSlot::startPeriodic(Clock& clock, Duration period, std::function<void()> callback) {
    cancel();
    clock_ = &clock;
    period_ = period;
    periodic_ = true;
    callback_ = std::make_shared<std::function<void()>>(std::move(callback));
    arm();
}

void TimerSlot::arm() {
    // The next tick is armed before the callback runs, so a callback that
    // cancels or restarts the slot wins.
    std::shared_ptr<std::function<void()>> run = callback_;
    call_ = ScheduledCall(*clock_, period_, [this, run]() {
        arm();
        (*run)();
    });
}

void TimerSlot::cancel() {
    call_.cancel();
    callback_.reset();
}

}  // namespace nurv

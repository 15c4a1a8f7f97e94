#include "core/async/debouncer.h"

namespace nurv {

Debouncer::Debouncer(Clock& clock, Duration delay, std::function<void()> action)
    : clock_(clock), delay_(delay), action_(std::move(action)) {}

void Debouncer::trigger() {
    call_ = ScheduledCall(clock_, delay_, [this]() { fire(); });
}

void Debouncer::flush() {
    if (!pending()) return;
    call_.cancel();
    fire();
}

void Debouncer::cancel() { call_.cancel(); }

void Debouncer::fire() {
    call_ = ScheduledCall();
    if (action_) action_();
}

}  // namespace nurv

#pragma once
// Runs an action once after a quiet period: every trigger() restarts the
// wait, so a burst of triggers leads to one run `delay` after the last one.

#include "core/base/clock.h"

#include <functional>

namespace nurv {

class Debouncer {
public:
    Debouncer(Clock& clock, Duration delay, std::function<void()> action);

    void trigger();
    // Runs a pending action now.
    void flush();
    // Drops a pending action.
    void cancel();
    bool pending() const { return call_.active(); }

private:
    void fire();

    Clock& clock_;
    Duration delay_;
    std::function<void()> action_;
    ScheduledCall call_;
};

}  // namespace nurv

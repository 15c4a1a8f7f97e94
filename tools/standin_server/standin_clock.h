#pragma once
// The stand-in's clock: the system's, which a test running on a clock of its
// own moves forward to its own time (the control path), so that what the
// desks sign with their time (a settings draft in force from a minute before
// their now) is in force on the server too. It never goes back.

#include "core/base/clock.h"

#include <algorithm>

namespace nurv::standin {

class StandinClock final : public Clock {
public:
    explicit StandinClock(Clock& base) : base_(base) {}

    Instant now() const override { return base_.now() + ahead_; }
    Duration monotonic() const override { return base_.monotonic(); }
    TimerId callAfter(Duration delay, std::function<void()> callback) override {
        return base_.callAfter(delay, std::move(callback));
    }
    void cancel(TimerId id) override { base_.cancel(id); }

    // From now on the clock reads `at` or later; an earlier instant changes
    // nothing.
    void moveForwardTo(const Instant& at) { ahead_ = std::max(ahead_, at - base_.now()); }

private:
    Clock& base_;
    Duration ahead_{0};
};

}  // namespace nurv::standin

#pragma once
// The time budget of one queued run (a sync run or an exclusive job): total
// duration and start, read on the injectable clock.

#include "core/base/clock.h"

#include <algorithm>

namespace nurv {

class RunBudget {
public:
    RunBudget(Duration total, Clock& clock) : total_(total), clock_(&clock), start_(clock.monotonic()) {}

    Duration total() const { return total_; }
    // The total minus the time elapsed since the start, never below zero.
    Duration remaining() const { return std::max(Duration::zero(), total_ - (clock_->monotonic() - start_)); }
    bool expired() const { return remaining() == Duration::zero(); }
    Clock& clock() const { return *clock_; }

private:
    Duration total_;
    Clock* clock_;
    Duration start_;
};

}  // namespace nurv

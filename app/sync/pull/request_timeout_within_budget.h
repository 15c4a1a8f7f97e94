#pragma once
// The time-out of the next request of a sync phase inside its budget.

#include "core/base/clock.h"
#include "session/signin/network_budget.h"

#include <optional>

namespace nurv {

// The budget's request time-out (at least 1 ms), cut to the time left before
// its deadline; nothing once the deadline has passed.
inline std::optional<Duration> requestTimeoutWithinBudget(const NetworkBudget& budget, const Clock& clock) {
    return budget.timeForNextRequest(clock);
}

}  // namespace nurv

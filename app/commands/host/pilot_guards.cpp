/*
 * Guards host work by reading the uptime through a required source and by comparing the host's
 * state with the one captured at construction.
 */
#include "commands/host/pilot_guards.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <string>

namespace nurv {

std::int64_t readHostUptime(const HostUptimeSource& uptime) {
    if (!uptime) throw ArgumentError("The host has no uptime source.");
    return uptime();
}

// readState_ is declared before start_, so it is already filled when the first read uses it.
// Without a reader the state counts as disposed, and check() refuses.
CashObservationAuthorityGuard::CashObservationAuthorityGuard(std::function<HostAuthorityState()> readState)
    : readState_(std::move(readState)), start_(readState_ ? readState_() : HostAuthorityState{true, 0, 0}) {}

void CashObservationAuthorityGuard::check() const {
    const HostAuthorityState now = readState_ ? readState_() : HostAuthorityState{true, 0, 0};
    // A guard begun on a disposed host keeps failing, whatever later reads say.
    const bool current = !start_.disposed && !now.disposed && now.sessionEpoch == start_.sessionEpoch &&
                         now.lifecycleGeneration == start_.lifecycleGeneration;
    if (!current) throw NurvV3CashObservationAccessException("cash_observation_authority_changed");
}

}  // namespace nurv

#pragma once
// The small guards the pilot host runs around its work: the host's uptime
// read and the check that a cash observation still acts for the host state
// it began under.

#include "core/base/json.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nurv {

using HostUptimeSource = std::function<std::int64_t()>;

// The host's uptime in milliseconds, as its uptime function answers; an
// absent source is an ArgumentError.
std::int64_t readHostUptime(const HostUptimeSource& uptime);

// What a cash observation's authority depends on of the host.
struct HostAuthorityState {
    bool disposed = false;
    std::int64_t sessionEpoch = 0;
    std::int64_t lifecycleGeneration = 0;
};

// Captures the host's state when an observation starts; each check raises
// NurvV3CashObservationAccessException "cash_observation_authority_changed"
// once the host is disposed or its session epoch or lifecycle generation
// moved.
class CashObservationAuthorityGuard {
public:
    explicit CashObservationAuthorityGuard(std::function<HostAuthorityState()> readState);
    void check() const;

private:
    std::function<HostAuthorityState()> readState_;
    HostAuthorityState start_;
};

}  // namespace nurv

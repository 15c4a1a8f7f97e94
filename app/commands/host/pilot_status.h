#pragma once
// The status the pilot host publishes, replaced as a whole on every change:
// how ready the pilot is, why, and the facts of the session and binding it
// was built from.

#include "core/base/enum_text.h"
#include "core/enums/enums_core.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

NURV_ENUM(ClientPilotReadiness, disabled, readyOnline, readyOffline, drainOnly, detached);

// Where the binding's offline intake stands: `valid` before its offline
// intake deadline, `drainOnly` past it but before the grant's acceptance
// limit, `blocked` otherwise. The shared enumeration of these three states.
using OfflineGrantIntakeState = NurvV3ClientPilotOfflineResumeState;

inline constexpr const char* kClientPilotDisabledReason = "pilotDisabled";

struct ClientPilotStatus {
    ClientPilotReadiness readiness = ClientPilotReadiness::disabled;
    std::string reason;
    std::optional<std::string> organizationId;
    std::optional<std::string> actorEmployeeId;
    std::optional<std::string> pointId;
    std::optional<std::string> userId;
    std::optional<std::string> deviceId;
    std::optional<std::string> role;
    std::optional<std::int64_t> maxBatch;
    std::optional<std::int64_t> offlineGrantLifetimeMinutes;
    std::optional<OfflineGrantIntakeState> intakeState;
    bool onlineReady = false;  // true exactly for readyOnline and drainOnly
    // Set when an operator hold must stop every recovery; no status built
    // by this client sets it, and the recovery predicates require it off.
    bool recoveryHeld = false;
    // Reserved beside it; never set.
    bool reservedFlag = false;

    bool operator==(const ClientPilotStatus&) const = default;
};

// Disabled with reason "pilotDisabled", nothing else set.
ClientPilotStatus initialClientPilotStatus();

// `readiness` with `reason` and the session and binding facts of `facts`;
// online exactly for readyOnline and drainOnly, both flags off.
ClientPilotStatus buildPilotStatus(const ClientPilotStatus& facts, ClientPilotReadiness readiness, std::string reason);

}  // namespace nurv

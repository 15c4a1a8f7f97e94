/*
 * Builds status values from scratch or from earlier facts, without changing the status passed in.
 */
#include "commands/host/pilot_status.h"

#include <utility>

namespace nurv {

ClientPilotStatus initialClientPilotStatus() {
    ClientPilotStatus status;
    status.readiness = ClientPilotReadiness::disabled;
    status.reason = kClientPilotDisabledReason;
    return status;
}

ClientPilotStatus buildPilotStatus(const ClientPilotStatus& facts, ClientPilotReadiness readiness, std::string reason) {
    // The copy carries the session and binding facts over; readiness, reason and the three flags
    // are then set anew, so no old flag survives.
    ClientPilotStatus status = facts;
    status.readiness = readiness;
    status.reason = std::move(reason);
    status.onlineReady = readiness == ClientPilotReadiness::readyOnline || readiness == ClientPilotReadiness::drainOnly;
    status.recoveryHeld = false;
    status.reservedFlag = false;
    return status;
}

}  // namespace nurv

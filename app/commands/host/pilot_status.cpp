#include "commands/host/pilot_status.h"

namespace nurv {

ClientPilotStatus initialClientPilotStatus() {
    ClientPilotStatus status;
    status.readiness = ClientPilotReadiness::disabled;
    status.reason = kClientPilotDisabledReason;
    return status;
}

}  // namespace nurv

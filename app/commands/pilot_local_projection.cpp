/*
 * Raises the coded read failure unconditionally; the refresh catches that one exception type and
 * turns it into a single debug log line.
 */
#include "commands/pilot_local_projection.h"

#include "commands/nurv_v3_client_pilot_models.h"

namespace nurv {

Json readPilotLocalProjection() {
    throw NurvV3ClientPilotMutationException(kPilotRuntimeReadUnavailable, kPilotLocalProjectionUnavailableMessage);
}

void refreshPilotLocalProjection(const std::function<void(const std::string&)>& appendDebugLog) {
    try {
        static_cast<void>(readPilotLocalProjection());
    } catch (const NurvV3ClientPilotMutationException& failure) {
        // Invoking an empty std::function would itself throw, so the callback is tested first.
        if (appendDebugLog) appendDebugLog(kPilotProjectionRefreshFailedLog + failure.text());
    }
}

}  // namespace nurv

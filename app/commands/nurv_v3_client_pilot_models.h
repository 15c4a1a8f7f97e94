#pragma once
// The codes and messages of the command pipeline's client runtime failures;
// the failure itself is core's `NurvV3ClientPilotMutationException`.

#include "core/errors/errors_pilot.h"

namespace nurv {

// Raised by every read of the pipeline's local projection.
inline constexpr const char* kPilotRuntimeReadUnavailable = "runtime_read_unavailable";
inline constexpr const char* kPilotLocalProjectionUnavailableMessage = "NURV v3 local projection is unavailable.";

}  // namespace nurv

#pragma once
// The command pipeline's local projection as the shell reads it. This build
// keeps no such projection: every read fails with a coded failure before it
// touches a database, and the shell's refresh only logs that failure.

#include "core/base/json.h"

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kPilotProjectionRefreshFailedLog =
    "nurv_v3:client_pilot local_projection_refresh_failed error=";

// Never returns: raises NurvV3ClientPilotMutationException with the code
// "runtime_read_unavailable".
[[noreturn]] Json readPilotLocalProjection();

// The shell's refresh after a change of its coordinator while a host session
// is attached: reads the projection and logs the failure through
// `appendDebugLog` (the refresh failed line followed by the failure's text
// form). Nothing else changes; never raises.
void refreshPilotLocalProjection(const std::function<void(const std::string&)>& appendDebugLog);

}  // namespace nurv

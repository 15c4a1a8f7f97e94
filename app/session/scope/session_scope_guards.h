#pragma once
// Guards of the shell around the sync device: registration for the
// signed-in user and point with every check after its await, the point-scope
// marker, the remote support device, and shadow reads bound to one login.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "session/scope/session_shell_state.h"
#include "session/signin/network_budget.h"
#include "session/signin/sync_device_registrar.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kPointScopeMarkerKey = "next_point_scope_snapshot_required_v1";

struct SyncDeviceRegistrationOptions {
    std::optional<std::string> requestedPointId;
    std::optional<std::int64_t> expectedLoginGeneration;
    std::optional<NetworkBudget> budget;
    bool acceptStoredWithoutLogin = false;
};

// Makes sure this installation has a sync device session for the signed-in
// server user and point, and gives the one now in force.
QCoro::Task<DeviceSession> ensureSyncDeviceRegistration(SessionShellState* shell, SyncDeviceRegistrar* registrar,
                                                        SyncDeviceRegistrationOptions options = {});

// Writes "<scope or ?>|<UTC microseconds>" under the marker key and returns it.
std::string writePointScopeMarker(MainDatabase& database, const Clock& clock, const std::string& scope);

// The stored device session when it has credentials, else a registration;
// nothing without a login or when the registration fails (then logged).
QCoro::Task<std::optional<DeviceSession>> ensureBackgroundSupportDevice(SessionShellState* shell,
                                                                        SyncDeviceRegistrar* registrar);

// Runs a shadow read with the session token while the login it was started
// for is still the shell's, before and after the request.
QCoro::Task<Json> runShadowReadInSession(SessionShellState* shell, SyncDeviceRegistrar* registrar,
                                         std::int64_t capturedLoginGeneration, AuthSession capturedSession,
                                         std::function<QCoro::Task<Json>(std::string)> request);

}  // namespace nurv

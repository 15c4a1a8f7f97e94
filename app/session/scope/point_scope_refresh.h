#pragma once
// Brings the next backend's scope inputs of the shell up to date: the
// device-bound state and the accessible point ids of the signed-in user.

#include "core/base/json.h"
#include "core/json/lenient_values.h"
#include "session/scope/point_scope.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <functional>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::string_view kUserAccessiblePointsType = "user_accessible_points";

// The payloads of the cached entity rows of one type (deleted rows left out).
using CachedPayloadReader = std::function<std::vector<Json>(std::string_view entityType)>;

// The shell's operations on its device state: copy the installation's device
// session, or clear the state together with the accessible point ids.
struct SyncDeviceStateHooks {
    std::function<void(const DeviceSession&)> rememberSyncDeviceState;
    std::function<void()> forgetSyncDeviceState;
};

// The point ids of the user's "user_accessible_points" rows, trimmed,
// empty ones left out; none for an empty user id.
std::vector<std::string> accessiblePointIdsOfUser(const std::vector<Json>& rowPayloads, std::string_view userId);

// Next backend only (the legacy backend does nothing). `state` is the
// shell's state and outlives the call; the hooks write its device state.
template <ScopePoint P, ScopeEmployee E>
QCoro::Task<void> refreshScopedUserAccess(PointScopeState<P, E>* state, AuthSessionStore* store,
                                          CachedPayloadReader readRows, SyncDeviceStateHooks hooks) {
    if (state->backend != BackendKind::next) co_return;
    const std::optional<AuthSession> session = co_await store->loadAuthSession();
    const std::optional<DeviceSession> device = store->loadDeviceSession();
    const std::string userId = session ? trimText(session->user.id) : std::string();
    const bool deviceOfUser = device && !userId.empty() && trimText(device->ownerUserId) == userId;

    std::vector<std::string> serverIds;
    if (!userId.empty()) serverIds = accessiblePointIdsOfUser(readRows(kUserAccessiblePointsType), userId);

    if (deviceOfUser)
        hooks.rememberSyncDeviceState(*device);
    else
        hooks.forgetSyncDeviceState();

    const E* employee = findEmployeeForCurrentUser(*state);
    std::string employeePointId;
    if (employee != nullptr)
        if (const std::optional<P> point = pointOfEmployeeRecord(*state, *employee); point && point->external_id)
            employeePointId = *point->external_id;
    state->accessiblePointIds = computeAccessiblePointIds(
        state->device.devicePointId, employee != nullptr && employee->point_ids_given, employeePointId,
        employee != nullptr ? employee->point_external_ids : std::vector<std::string>{}, serverIds,
        employee != nullptr);
}

}  // namespace nurv

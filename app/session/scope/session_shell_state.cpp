#include "session/scope/session_shell_state.h"

#include "core/base/text.h"

namespace nurv {

void rememberSyncDeviceState(SessionShellState& shell, const DeviceSession& session) {
    shell.deviceRegistered = true;
    shell.deviceScopeAllPoints = session.scopeAll;
    shell.devicePointId = trimText(session.pointId);
    shell.deviceOwnerUserId = normalizedKey(session.ownerUserId);
}

void forgetSyncDeviceState(SessionShellState& shell) {
    if (shell.resetPilotWorkspaceState) shell.resetPilotWorkspaceState();
    shell.deviceRegistered = false;
    shell.deviceScopeAllPoints = false;
    shell.devicePointId.clear();
    shell.deviceOwnerUserId.clear();
    shell.accessiblePointIds.clear();
}

}  // namespace nurv

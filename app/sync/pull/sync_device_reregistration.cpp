#include "sync/pull/sync_device_reregistration.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/records/session_texts.h"
#include "session/scope/session_scope_guards.h"
#include "session/signin/device_registration.h"

#include <optional>
#include <string>

namespace nurv {

QCoro::Task<void> reRegisterSyncDevice(SyncDeviceWorkspace workspace) {
    if (workspace.invalidateServerBoundReads) workspace.invalidateServerBoundReads();
    if (workspace.resetDeviceBoundState) workspace.resetDeviceBoundState();
    const std::string deviceName = syncDeviceClientName();

    AuthSessionStore& store = workspace.registrar->store();
    const std::optional<DeviceSession> stored = store.loadDeviceSession();
    const std::optional<AuthSession> session = co_await store.loadAuthSession();
    if (!session) throw StateError(kSignInToNextApiText);

    std::optional<std::string> pointToKeep;
    if (stored && deviceSessionOwnedBy(*stored, session->user)) pointToKeep = stored->pointId;

    const DeviceSession device = co_await workspace.registrar->joinOrStartDeviceRegistration(deviceName, pointToKeep);

    const std::optional<AuthSession> reloaded = co_await store.loadAuthSession();
    if (!sessionUnchangedForDeviceWork(*session, reloaded) || !deviceSessionOwnedBy(device, session->user)) {
        throw StateError(kRegistrationSessionChangedText);
    }
    SessionShellState& shell = *workspace.shell;
    rememberSyncDeviceState(shell, device);
    const std::string point = trimText(device.pointId);
    writePointScopeMarker(*workspace.database, *workspace.clock, device.scopeAll ? std::string("*") : point);
    if (workspace.rebindRuntimeToDevice) workspace.rebindRuntimeToDevice(shell.loginGeneration);
    if (shell.awaitPilotReadinessAroundDrain)
        shell.awaitPilotReadinessAroundDrain(*reloaded, device, shell.loginGeneration);
}

}  // namespace nurv

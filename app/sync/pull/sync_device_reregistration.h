#pragma once
// The workspace's registration of its sync device anew after the server
// refused the stored one: the device-bound state is dropped first, the new
// device is bound only while the same login is still signed in.

#include "core/base/clock.h"
#include "session/scope/session_shell_state.h"
#include "session/signin/sync_device_registrar.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>

namespace nurv {

class MainDatabase;

// What the re-registration touches of the workspace. The hooks belong to
// the command pipeline's side of the workspace; an empty hook does nothing.
struct SyncDeviceWorkspace {
    SessionShellState* shell = nullptr;
    SyncDeviceRegistrar* registrar = nullptr;
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
    // Bumps the generation of pending server-bound reads, cancels the
    // pending one and drops the runtime context handle.
    std::function<void()> invalidateServerBoundReads;
    // Forgets device-bound results and resets the runtime coordinator.
    std::function<void()> resetDeviceBoundState;
    // Binds the runtime to the new device for the login generation.
    std::function<void(std::int64_t loginGeneration)> rebindRuntimeToDevice;
};

// Registers a new device, keeping the point of the stored device when it
// belonged to the signed-in user, and binds it to the workspace. Fails with
// "Сначала войдите в новый API" without a login and with "Сессия изменилась
// во время регистрации устройства" when the login changed meanwhile.
QCoro::Task<void> reRegisterSyncDevice(SyncDeviceWorkspace workspace);

}  // namespace nurv

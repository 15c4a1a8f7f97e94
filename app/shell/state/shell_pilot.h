#pragma once
// The command pipeline's pilot as the shell holds it for the life of the
// window: one runtime host from the host factory in the shell's
// configuration, the coordinator over it and the readiness gate that runs
// after every device registration. The shell attaches no host session, so
// the pilot stays disabled ("pilotDisabled"). After every change of the
// coordinator the shell refreshes its local client entries and states,
// which without a host session reads nothing.

#include "cache/records/client_record.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace nurv {

class AppShellState;
class AppShellCoordinator;
class ClientPilotRuntimeHost;
class PilotReadinessGate;
class ShellLocalProjection;

struct ShellPilot {
    std::shared_ptr<ClientPilotRuntimeHost> host;
    std::shared_ptr<AppShellCoordinator> coordinator;
    std::shared_ptr<PilotReadinessGate> readiness;
    std::shared_ptr<ShellLocalProjection> localProjection;
};

// Builds the host (its denials go to the shell's debug log), the
// coordinator and the gate, and sets the shell's readiness step to the gate.
ShellPilot createShellPilot(AppShellState& shell);

// The shell's dispose step for the client runtime. The shell holds no chain
// of pending rental close workspace refreshes (each close awaits its own), so
// nothing is waited for first: stops the local projection refresh, takes the
// readiness step off the shell's session and disposes the coordinator, which
// disposes the host. The task is the host's dispose; it reads nothing of the
// shell. Nothing of the pilot is held by anything but the shell, so nothing
// outlives it.
QCoro::Task<void> resetCoordinatorAfterPendingWork(AppShellState& shell);

// One record per record of the host's client directory snapshot, none with
// a local state; empty while the snapshot is blocked, which in this client
// it always is.
std::vector<ClientRecord> directoryClientRecords(const AppShellState& shell);

}  // namespace nurv

#pragma once
// The command pipeline's pilot as the shell holds it for the life of the
// window: one runtime host from the host factory in the shell's
// configuration, the coordinator over it and the readiness gate that runs
// after every device registration. The shell attaches no host session, so
// the pilot stays disabled ("pilotDisabled"). After every change of the
// coordinator the shell refreshes its local client entries and states,
// which without a host session reads nothing.

#include "cache/records/client_record.h"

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

// Stops the local projection refresh and disposes the coordinator, which
// disposes the host.
void disposeShellPilot(ShellPilot& pilot);

// One record per record of the host's client directory snapshot, none with
// a local state; empty while the snapshot is blocked, which in this client
// it always is.
std::vector<ClientRecord> directoryClientRecords(const AppShellState& shell);

}  // namespace nurv

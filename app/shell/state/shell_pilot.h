#pragma once
// The command pipeline's pilot as the shell holds it for the life of the
// window: one runtime host from the host factory in the shell's
// configuration, the coordinator over it and the readiness gate that runs
// after every device registration. The shell attaches no host session, so
// the pilot stays disabled ("pilotDisabled").

#include <memory>

namespace nurv {

class AppShellState;
class AppShellCoordinator;
class ClientPilotRuntimeHost;
class PilotReadinessGate;

struct ShellPilot {
    std::shared_ptr<ClientPilotRuntimeHost> host;
    std::shared_ptr<AppShellCoordinator> coordinator;
    std::shared_ptr<PilotReadinessGate> readiness;
};

// Builds the host (its denials go to the shell's debug log), the
// coordinator and the gate, and sets the shell's readiness step to the gate.
ShellPilot createShellPilot(AppShellState& shell);

// Disposes the coordinator, which disposes the host.
void disposeShellPilot(ShellPilot& pilot);

}  // namespace nurv

#include "shell/state/shell_pilot.h"

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/coordinator/pilot_readiness_gate.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "shell/state/app_shell_state.h"

#include <optional>

namespace nurv {

ShellPilot createShellPilot(AppShellState& shell) {
    AppShellState* state = &shell;
    ShellPilot pilot;
    pilot.host = ClientPilotRuntimeHost::create(shellClientPilotRuntimeHostInputs(
        [state](const std::string& denial) { state->appendDebugLog(protectedReadDenialLogLine(denial)); }));
    // The shell's host session stays none.
    pilot.coordinator =
        AppShellCoordinator::create(pilot.host, []() -> std::optional<CoordinatorHostSession> { return std::nullopt; });
    pilot.readiness = std::make_shared<PilotReadinessGate>(shell.session, pilot.coordinator);
    installPilotReadinessGate(shell.session, pilot.readiness);
    return pilot;
}

void disposeShellPilot(ShellPilot& pilot) {
    if (pilot.coordinator) static_cast<void>(pilot.coordinator->dispose());
}

}  // namespace nurv

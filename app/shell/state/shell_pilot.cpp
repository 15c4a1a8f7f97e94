/*
 * Builds and takes down the shell's command pilot and reads the client directory through it.
 * Construction follows dependency: the host, the coordinator over it, the gate over session and
 * coordinator, then the local projection that listens to the coordinator. Taking down starts at
 * the other end, with the listener, so that the coordinator's dispose sets off no refresh.
 */
#include "shell/state/shell_pilot.h"

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/coordinator/pilot_readiness_gate.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/presentation/directory_client_record_view.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/shell_local_projection.h"

#include <optional>
#include <string_view>
#include <utility>

namespace nurv {

ShellPilot createShellPilot(AppShellState& shell) {
    AppShellState* state = &shell;
    ShellPilot pilot;
    // The denial callback keeps a bare pointer to the shell, so the shell has to outlive the host.
    pilot.host = ClientPilotRuntimeHost::create(shellClientPilotRuntimeHostInputs(
        [state](const std::string& denial) { state->appendDebugLog(protectedReadDenialLogLine(denial)); }));
    // The shell's host session stays none.
    pilot.coordinator =
        AppShellCoordinator::create(pilot.host, []() -> std::optional<CoordinatorHostSession> { return std::nullopt; });
    pilot.readiness = std::make_shared<PilotReadinessGate>(shell.session, pilot.coordinator);
    installPilotReadinessGate(shell.session, pilot.readiness);
    // Comes after the coordinator, since it takes the host from it and registers a listener on it.
    pilot.localProjection = startShellLocalProjection(shell, pilot.coordinator);
    return pilot;
}

QCoro::Task<void> resetCoordinatorAfterPendingWork(AppShellState& shell) {
    ShellPilot& pilot = shell.pilot;
    if (pilot.coordinator && pilot.localProjection)
        stopShellLocalProjection(*pilot.localProjection, *pilot.coordinator);
    // A drain after the dispose finds no step rather than a disposed gate.
    shell.session.awaitPilotReadinessAroundDrain = {};
    if (!pilot.coordinator) co_return;
    // The dispose is called while the shell is at hand and the task is then awaited by itself;
    // nothing after this line touches the shell.
    QCoro::Task<void> hostDispose = pilot.coordinator->dispose();
    co_await std::move(hostDispose);
}

std::vector<ClientRecord> directoryClientRecords(const AppShellState& shell) {
    std::vector<ClientRecord> records;
    if (!shell.pilot.host) return records;
    const ClientDirectorySnapshot& snapshot = shell.pilot.host->directorySnapshot();
    // The state is a static of the type, so the outcome does not depend on the records at hand.
    if (std::string_view(ClientDirectorySnapshot::kState) == "blocked") return records;
    for (const ClientDirectoryRecord& record : snapshot.records)
        records.push_back(clientRecordFromDirectory(record, shell.points));
    return records;
}

}  // namespace nurv

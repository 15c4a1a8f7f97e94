/*
 * Ties the refresh of the local client lists to the pilot coordinator. A coordinator change
 * reaches the refresh through a listener, and the refresh calls back into the projection, which
 * passes results to the shell. The projection owns the refresh while the refresh holds bare
 * pointers to the projection, so it must be detached before the projection goes.
 */
#include "shell/state/shell_local_projection.h"

#include "commands/local/local_client_states.h"
#include "rentals/operations/close/rental_close_workspace.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

bool ShellLocalProjection::signedIn() const { return shell_->loginRecord().has_value(); }

void ShellLocalProjection::storeLocalProjection(std::vector<LocalClientEntry> entries,
                                                std::vector<LocalClientState> states) {
    shell_->applyChange([&] {
        localClientEntries = std::move(entries);
        localClientStates = std::move(states);
    });
}

void ShellLocalProjection::requestRebuild() {
    // The change is empty: nothing is set here, and what follows comes from applyChange itself.
    shell_->applyChange([] {});
}

void ShellLocalProjection::appendDebugLog(const std::string& line) { shell_->appendDebugLog(line); }

void ShellLocalProjection::invalidate() { invalidateRentalCloseWorkspace(shell_->session); }

std::shared_ptr<ShellLocalProjection> startShellLocalProjection(AppShellState& shell,
                                                                std::shared_ptr<AppShellCoordinator> coordinator) {
    auto projection = std::make_shared<ShellLocalProjection>(shell);
    LocalProjectionRefreshInputs inputs;
    inputs.shell = projection.get();
    inputs.workspace = projection.get();
    inputs.coordinator = coordinator;
    inputs.clock = &shell.clock();
    // The coordinator is used without a check, so it must not be null.
    inputs.reads.host = coordinator->host();
    inputs.reads.stateRows = readLocalClientStateRows;
    projection->refresh = LocalProjectionRefresh::create(std::move(inputs));
    // A weak pointer keeps the listener from holding the refresh alive; the lock holds it only for
    // the length of one call.
    std::weak_ptr<LocalProjectionRefresh> refresh = projection->refresh;
    projection->coordinatorListener = coordinator->addListener([refresh] {
        if (const std::shared_ptr<LocalProjectionRefresh> live = refresh.lock()) live->onCoordinatorChanged();
    });
    return projection;
}

void stopShellLocalProjection(ShellLocalProjection& projection, AppShellCoordinator& coordinator) {
    // The listener goes first, so no further change can reach the refresh being detached.
    coordinator.removeListener(projection.coordinatorListener);
    if (projection.refresh) projection.refresh->detach();
}

}  // namespace nurv

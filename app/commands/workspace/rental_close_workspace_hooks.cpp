/*
 * Ties one workspace load to the shell's shared state, so that an outdated load can be recognized
 * and does not disturb a newer one. Ownership of the loading state and of the refresh timer is
 * decided by comparing pointers. A load starts its timer, which becomes the shell's current one,
 * and ends it when done; invalidation can cancel it earlier through the shell.
 */
#include "commands/workspace/rental_close_workspace_hooks.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace nurv {

bool isFinalReturnCloseEntry(const RentalCloseHistoryEntry& entry) {
    return entry.closeMode == RentalCloseMode::finalReturn;
}

std::vector<RentalCloseHistoryEntry> finalReturnCloseEntries(const std::vector<RentalCloseHistoryEntry>& history) {
    std::vector<RentalCloseHistoryEntry> finals;
    std::copy_if(history.begin(), history.end(), std::back_inserter(finals), isFinalReturnCloseEntry);
    return finals;
}

void dismissCloseWorkspaceDialog(const RentalCloseWorkspaceLoad& load) {
    if (load.dialogRoute && load.dialogRoute->isActive()) load.dialogRoute->remove();
}

bool isCloseWorkspaceLoadCurrent(const RentalCloseWorkspaceLoad& load) {
    if (!load.shell || !load.dialogRoute || !load.dialogRoute->isActive()) return false;
    // Compares pointers, so two states with the same text still count as different loads. A load
    // without a state is not current.
    if (!load.loadingState || load.shell->currentLoadingState() != load.loadingState) return false;
    return load.shell->isRentalCloseRequestCurrent(load.workspaceGeneration, load.rentalId, load.rentalRevision);
}

void rentalFormRefreshTick(RentalCloseWorkspaceShell& shell) { shell.refreshRentalFormModels(); }

void startRentalFormRefreshTimer(RentalCloseWorkspaceLoad& load) {
    if (!load.shell) return;
    // The tick captures the shell pointer and not the load, so it does not depend on the load's
    // lifetime; the shell must outlive the running timer.
    RentalCloseWorkspaceShell* shell = load.shell;
    if (std::shared_ptr<TimerSlot> earlier = shell->currentRefreshTimer()) earlier->cancel();
    // Also stops this load's own timer, which may differ from the shell's, so a repeated start
    // leaves no second one running.
    if (load.refreshTimer) load.refreshTimer->cancel();
    load.refreshTimer = std::make_shared<TimerSlot>();
    load.refreshTimer->startPeriodic(shell->clock(), kRentalFormRefreshPeriod,
                                     [shell] { rentalFormRefreshTick(*shell); });
    shell->setCurrentRefreshTimer(load.refreshTimer);
}

void endRentalFormRefreshTimer(RentalCloseWorkspaceLoad& load) {
    if (!load.refreshTimer) return;
    load.refreshTimer->cancel();
    // If a newer load has already installed its timer, the pointers differ and that timer stays
    // registered.
    if (load.shell && load.shell->currentRefreshTimer() == load.refreshTimer) load.shell->setCurrentRefreshTimer({});
    load.refreshTimer.reset();
}

void cancelRentalFormRefreshTimer(RentalCloseWorkspaceShell& shell) {
    if (std::shared_ptr<TimerSlot> current = shell.currentRefreshTimer()) {
        current->cancel();
        shell.setCurrentRefreshTimer({});
    }
}

}  // namespace nurv

/*
 * Puts the tick's steps into one callback that runs on the shell's clock.
 */
#include "shell/state/periodic_workspace_timer.h"

#include "shell/state/app_shell_state.h"
#include "shell/state/catalog_delivery_refresh.h"

#include <chrono>

namespace nurv {

void startPeriodicWorkspaceTimer(AppShellState& shell, WorkspaceTickSteps steps) {
    AppShellState* target = &shell;
    // The steps are copied into the callback; the shell is held by pointer and must outlive the
    // timer.
    shell.workspaceTimer.startPeriodic(shell.clock(), std::chrono::seconds(45), [target, steps]() {
        if (steps.autoSyncFlush) steps.autoSyncFlush();
        // The login generation is read at each tick, not when the timer starts.
        if (steps.refreshSignedCommonSettings) steps.refreshSignedCommonSettings(target->loginGeneration());
        static_cast<void>(refreshCatalogDeliveries(target));
        if (steps.partnerWithdrawalAlerts) steps.partnerWithdrawalAlerts();
        if (steps.passportChangeNotices) steps.passportChangeNotices();
    });
}

}  // namespace nurv

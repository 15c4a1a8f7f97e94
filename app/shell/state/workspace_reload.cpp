#include "shell/state/workspace_reload.h"

#include "session/records/role_words.h"
#include "shell/state/app_shell_state.h"

#include <exception>

namespace nurv {

namespace {

QCoro::Task<void> loadPasses(AppShellState* shell) {
    do {
        shell->nextLoad.nextLoadRequestedAgain = false;
        if (shell->reloadSteps.refreshUsersLazily) co_await shell->reloadSteps.refreshUsersLazily();
    } while (shell->nextLoad.nextLoadRequestedAgain && !shell->nextLoad.turns.stopped());
}

}  // namespace

QCoro::Task<void> runNextWorkspaceLoad(AppShellState* shell) {
    if (shell->loginRecord() && isPartnerRole(shell->loginRecord()->role)) co_return;
    // The shell is being torn down: nothing loads any more.
    if (shell->nextLoad.turns.stopped()) co_return;
    shell->nextLoad.nextLoadRequestedAgain = true;
    if (shell->nextLoad.nextLoadInFlight) {
        const Completion<void> running = *shell->nextLoad.nextLoadInFlight;
        co_await running;
        co_return;
    }
    Completion<void> done;
    shell->nextLoad.nextLoadInFlight = done;
    std::exception_ptr failure;
    const auto passes = [shell]() { return loadPasses(shell); };
    try {
        co_await shell->workspaceDataLock.run<void>("workspace_data", passes);
    } catch (...) {
        failure = std::current_exception();
    }
    shell->nextLoad.nextLoadInFlight.reset();
    if (failure) {
        done.setError(failure);
        std::rethrow_exception(failure);
    }
    done.setValue();
}

void stopWorkspaceLoads(AppShellState* shell) { shell->nextLoad.turns.stop(); }

QCoro::Task<void> reloadWorkspaceData(AppShellState* shell, bool staleShiftPass) {
    const WorkspaceReloadSteps& steps = shell->reloadSteps;
    if (steps.refreshInventoryCategoriesThrottled) steps.refreshInventoryCategoriesThrottled();
    if (steps.bumpWorkspaceRefreshGeneration) steps.bumpWorkspaceRefreshGeneration();
    if (shell->backend == BackendKind::next) {
        co_await runNextWorkspaceLoad(shell);
        co_return;
    }
    if (steps.reloadLegacyWorkspace) co_await steps.reloadLegacyWorkspace(staleShiftPass);
}

namespace {

QCoro::Task<void> reloadLocalWorkspaceDataSteps(AppShellState* shell, bool payrollOpen) {
    co_await reloadWorkspaceData(shell);
    if (payrollOpen && shell->reloadSteps.reloadPayrollSection) co_await shell->reloadSteps.reloadPayrollSection();
    shell->postStatus(kLocalDataReloadedNotice);
}

}  // namespace

QCoro::Task<void> reloadLocalWorkspaceData(AppShellState* shell) {
    const bool payrollOpen = shell->selectedSection == AppSection::payroll;
    std::function<QCoro::Task<void>()> action = [shell, payrollOpen] {
        return reloadLocalWorkspaceDataSteps(shell, payrollOpen);
    };
    co_await shell->runExclusiveBusyAction(std::move(action));
}

}  // namespace nurv

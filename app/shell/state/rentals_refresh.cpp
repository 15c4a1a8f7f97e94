#include "shell/state/rentals_refresh.h"

#include "core/base/exception_text.h"
#include "core/text/diagnostic_redaction.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_reload.h"

#include <exception>
#include <optional>
#include <utility>

namespace nurv {

namespace {

void showRefreshNotice(AppShellState* shell, std::string text) {
    shell->applyChange([shell, &text] { shell->postStatus(std::move(text)); });
}

QCoro::Task<void> refreshNextRentals(AppShellState* shell, RentalsRefreshSteps steps) {
    co_await steps.ensureSyncDeviceRegistration();
    const int accepted = co_await steps.syncThenRefreshCashDrawer();
    try {
        co_await steps.refreshServerUsers();
    } catch (...) {
        shell->appendDebugLog("next users refresh skipped: " +
                              redactDiagnosticError(exceptionText(std::current_exception())));
    }
    co_await reloadWorkspaceData(shell);
    const WorkspaceLists& lists = shell->lists.workspace;
    showRefreshNotice(shell, "Прокат обновлен из Next API: принято " + std::to_string(accepted) + ", свободно " +
                                 std::to_string(lists.freeBikeCount) + ", активно " +
                                 std::to_string(lists.openRentals.size()));
}

QCoro::Task<void> refreshLegacyRentals(AppShellState* shell, RentalsRefreshSteps steps) {
    const ShellPointScope scope = shell->pointScope();
    // The selected point while the user may work there, else the first
    // point of the user's scope; none for all points.
    const std::optional<RentalPoint> point = currentScopedPoint(scope);
    if (!userHasAllPointsAccess(scope) && !point) {
        showRefreshNotice(shell, kNoPointForRentalsText);
        co_return;
    }
    // Named before the await: GCC 12 mishandles a conditional's temporary
    // inside a co_await expression.
    std::string pointName = point ? point->name : std::string();
    const LegacyRentalBoard board = co_await steps.importLegacyRentalDashboard(std::move(pointName));
    const int history = co_await steps.importLegacyRentals();
    co_await reloadWorkspaceData(shell);
    showRefreshNotice(shell, "Прокат обновлен: история " + std::to_string(history) + ", свободно " +
                                 std::to_string(board.free_bike_count) + ", активно " +
                                 std::to_string(board.running_rentals.size()));
}

QCoro::Task<void> refreshRentalsNow(AppShellState* shell, RentalsRefreshSteps steps) {
    if (shell->backend == BackendKind::next) {
        co_await refreshNextRentals(shell, std::move(steps));
    } else {
        co_await refreshLegacyRentals(shell, std::move(steps));
    }
}

}  // namespace

QCoro::Task<void> refreshRentalsFromServer(AppShellState* shell, RentalsRefreshSteps steps) {
    std::function<QCoro::Task<void>()> action = [shell, steps]() { return refreshRentalsNow(shell, steps); };
    co_await shell->runExclusiveBusyAction(std::move(action));
}

}  // namespace nurv

/*
 * Connects the scoped cash refresh to the shell: most overrides forward to the runtime's lists or
 * scope functions, and the last one writes a finished result back. Reads take the period and
 * rentals from the runtime's current state at the moment of the call, so nothing is cached here.
 * The result is moved along the whole way and is spent once published.
 */
#include "cash/shifts/screens/scoped_cash_shell.h"

#include "cache/lists/cached_rental_lists.h"
#include "core/base/text.h"
#include "session/scope/point_scope.h"
#include "shell/state/app_shell_runtime.h"

#include <utility>

namespace nurv {

// Both counters rise on every publish, even when the new data equals the old.
void publishWorkspaceCash(ShellListState& lists, ScopedCashResult result, bool withRentalIncomes) {
    CashHistoryState& cash = lists.cash;
    ++cash.cashDataVersion;
    ++cash.cashListGeneration;
    cash.cashPointMap = std::move(result.pointMap);
    // Copied before the next line moves `today` away; in the reverse order the shifts would be
    // read from a moved-from object.
    cash.todayShifts = result.today.shifts;
    cash.today = std::move(result.today);
    cash.todayAllPoints = std::move(result.todayAllPoints);
    cash.bundle = std::move(result.period.data);
    cash.operationCursor = result.period.operations.nextCursor;
    cash.hasMoreOperations = result.period.operations.hasMore;
    cash.shiftCursor = result.period.shifts.nextCursor;
    cash.hasMoreShifts = result.period.shifts.hasMore;
    cash.periodStart = result.bounds.from;
    cash.periodEnd = result.bounds.to;
    cash.loadingOperations = false;
    cash.loadingShifts = false;
    cash.loadingPeriod = false;
    if (withRentalIncomes) lists.workspace.rentalIncomes = std::move(result.rentalIncomes);
}

ShellScopedCash::ShellScopedCash(AppShellRuntime& runtime, EntityQueryMemo* memo) : runtime_(runtime), memo_(memo) {}

void ShellScopedCash::bumpWorkspaceRefreshGeneration() { runtime_.lists.bumpWorkspaceRefreshGeneration(); }

void ShellScopedCash::applyRejectedServerStateForScope() { runtime_.lists.applyRejectedServerStateForScope(); }

void ShellScopedCash::loadGlobalSettingsCategories() { runtime_.lists.loadGlobalSettingsCategories(); }

std::optional<RentalPoint> ShellScopedCash::scopedPointOfWorkspace() { return runtime_.lists.scopedPointOfWorkspace(); }

ScopedCashPeriod ShellScopedCash::cashPeriodFilter() {
    const CashHistoryState& cash = runtime_.state.lists.cash;
    return ScopedCashPeriod{cash.periodStart, cash.periodEnd};
}

// The `nurv::` prefix is needed here and below: the member of the same name hides the free
// function.
std::map<std::string, RentalPoint> ShellScopedCash::mapRentalsToPoints() {
    return nurv::mapRentalsToPoints(runtime_.services.listReader.get(), memo_);
}

std::optional<std::int64_t> ShellScopedCash::employeeIdOfAdministrator() {
    return nurv::employeeIdOfAdministrator(runtime_.state.pointScope());
}

bool ShellScopedCash::userHasAllPointsAccess() { return nurv::userHasAllPointsAccess(runtime_.state.pointScope()); }

// The ids are the rentals' group ids, trimmed. Rentals without one are skipped, and several of one
// group give a single id.
std::set<std::string> ShellScopedCash::shownRentalIds() {
    std::set<std::string> ids;
    for (const RentalRecord& rental : runtime_.state.lists.workspace.rentalList) {
        const std::string group = trimText(rental.group_id.value_or(""));
        if (!group.empty()) ids.insert(group);
    }
    return ids;
}

void ShellScopedCash::publishScopedCash(ScopedCashResult result) {
    AppShellState* shell = &runtime_.state;
    // The shared pointer keeps the lambda copyable without copying the result. Running the change
    // empties it, so it may run only once.
    auto shared = std::make_shared<ScopedCashResult>(std::move(result));
    shell->applyChange([shell, shared] { publishWorkspaceCash(shell->lists, std::move(*shared), true); });
}

}  // namespace nurv

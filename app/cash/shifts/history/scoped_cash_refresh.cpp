/*
 * Loads the workspace's cash and hands it to the shell as a single result. The refresh fixes the
 * point, period, employee and point map in a query first, then awaits the loads, during which the
 * filters may change. It therefore reads the point and period again afterwards and throws instead
 * of publishing data for another scope.
 */
#include "cash/shifts/history/scoped_cash_refresh.h"

#include "cache/lists/report_cache_refresh.h"
#include "cache/lists/workspace_lists_shell.h"
#include "core/base/errors.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// An open bound becomes "*", which no ISO time text equals; a period without bounds gives the key
// "*|*".
std::string scopedRefreshBoundText(const std::optional<Instant>& at) { return at ? at->toIso8601() : "*"; }

}  // namespace

QCoro::Task<ScopedCashResult> loadWorkspaceCash(ScopedCashSources sources, const Clock& clock,
                                                WorkspaceCashQuery query) {
    ScopedCashResult result;
    result.pointMap = query.pointMap;
    const Instant today = startOfToday(clock);
    ScopedCashDataOptions todayOptions;
    todayOptions.point = query.point;
    todayOptions.from = today;
    todayOptions.to = today;
    todayOptions.pointMap = query.pointMap;
    todayOptions.employeeId = query.employeeId;
    todayOptions.applyRejectedState = false;
    // Without the server's drawer (offline, refused) the journals and the
    // cached shifts still load; the section says what is missing.
    todayOptions.drawerFailure = &result.drawerFailure;
    // The failure slot lives in this coroutine's frame, so the pointer stays valid across the
    // awaits; both of today's loads share it.
    result.today = co_await loadScopedCashData(sources, todayOptions);
    if (query.allPointsToo) {
        todayOptions.point.reset();
        result.todayAllPoints = co_await loadScopedCashData(sources, todayOptions);
    } else {
        result.todayAllPoints = result.today;
    }
    result.period = co_await loadCashPeriodBundle(sources, query.employeeId, query.period.from, query.period.to,
                                                  query.point, query.pointMap);
    result.bounds = query.period;
    co_return result;
}

QCoro::Task<void> scopedCashRefresh(ScopedCashRefreshShell& shell, ScopedCashSources sources, const Clock& clock) {
    shell.bumpWorkspaceRefreshGeneration();
    // Has to precede the load, because loadWorkspaceCash turns applyRejectedState off for today's
    // reads.
    shell.applyRejectedServerStateForScope();
    shell.loadGlobalSettingsCategories();
    WorkspaceCashQuery query;
    query.point = shell.scopedPointOfWorkspace();
    const std::string pointKey = nameOrCodeOfPoint(query.point);
    query.period = shell.cashPeriodFilter();
    const std::string periodKey =
        scopedRefreshBoundText(query.period.from) + "|" + scopedRefreshBoundText(query.period.to);
    query.pointMap = shell.mapRentalsToPoints();
    query.employeeId = shell.employeeIdOfAdministrator();
    // Without a point the first load already covers all points, so its bundle is copied instead of
    // loaded twice.
    query.allPointsToo = shell.userHasAllPointsAccess() && query.point.has_value();

    ScopedCashResult result = co_await loadWorkspaceCash(sources, clock, query);
    result.rentalIncomes = listRentalIncomeOperations(sources.store, shell.shownRentalIds(), result.pointMap);

    const ScopedCashPeriod now = shell.cashPeriodFilter();
    const std::string nowKey = scopedRefreshBoundText(now.from) + "|" + scopedRefreshBoundText(now.to);
    // No await lies between this comparison and the publish, so the coroutine can't be suspended
    // with an outdated answer.
    if (nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) != pointKey || nowKey != periodKey) {
        throw StateError(kCashFiltersChangedMessage);
    }
    shell.publishScopedCash(std::move(result));
}

}  // namespace nurv

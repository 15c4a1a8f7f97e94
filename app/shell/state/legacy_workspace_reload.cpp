/*
 * Rebuilds the legacy shell state from the local caches. Points, employees and users come first,
 * because the user's scope decides the selected point, and that point's name is the key for
 * reading bookings, rentals, repairs, parts and cash. The selections are then looked up again in
 * the fresh lists, so each list has to be stored before its selection is resolved. The entry point
 * runs the whole sequence, moves the list generation on and only then passes a failure to the
 * caller.
 */
#include "shell/state/legacy_workspace_reload.h"

#include "cache/legacy/legacy_bookings_cache.h"
#include "cache/legacy/legacy_cash_cache.h"
#include "cache/legacy/legacy_clients_cache.h"
#include "cache/legacy/legacy_parts_cache.h"
#include "cache/legacy/legacy_queue_readers.h"
#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/legacy/legacy_services_cache.h"
#include "cache/legacy/legacy_staff_cache.h"
#include "cache/legacy/rental_point_store.h"
#include "cache/legacy/repair_cache_repository.h"
#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/records/user_record.h"
#include "core/base/text.h"
#include "session/workspace/selected_point_store.h"
#include "shell/search/client_search_filter.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// Changes the selection in the shell and in the database together. The stored copy matters because
// the next reload reads the selection back from there before it checks the scope. An empty point
// clears the stored one, and the old selection stays available as the previous point.
void selectPoint(AppShellState& shell, MainDatabase& database, std::optional<RentalPoint> point) {
    shell.previousPoint = shell.selectedPoint;
    shell.selectedPoint = std::move(point);
    if (shell.selectedPoint)
        saveSelectedPoint(database, *shell.selectedPoint);
    else
        clearSelectedPoint(database);
}

// The selection follows the user's scope: a point-limited user works at a
// point of the scope, an all-points user never keeps a deleted point.
void applyPointSelection(AppShellState& shell, MainDatabase& database) {
    const ShellPointScope scope = shell.pointScope();
    if (!userHasAllPointsAccess(scope)) {
        // A current point inside the scope is kept; otherwise the first point of the scope
        // replaces it. The target is empty only if the scope offers no point.
        std::optional<RentalPoint> target =
            isPointInUserScope(scope, shell.selectedPoint) ? shell.selectedPoint : firstPointInUserScope(scope);
        if (!target) {
            // The previous point is overwritten only when there was a selection, so repeated
            // reloads without a point keep the last one remembered.
            if (shell.selectedPoint) shell.previousPoint = shell.selectedPoint;
            shell.selectedPoint.reset();
            clearSelectedPoint(database);
        } else if (!shell.selectedPoint || !pointMatchesSelection(*target, *shell.selectedPoint)) {
            // Reached only for a different point. Selecting the same point again would set the
            // previous point equal to the current one and lose the real previous one.
            selectPoint(shell, database, std::move(target));
        }
        return;
    }
    if (!shell.selectedPoint) return;
    const std::int64_t id = shell.selectedPoint->id;
    // Points are compared by id, so a renamed point still counts as listed. With 4 selected and 1,
    // 2 and 5 listed, the selection is cleared and point 4 becomes the previous point.
    const bool listed =
        std::any_of(shell.points.begin(), shell.points.end(), [id](const RentalPoint& p) { return p.id == id; });
    if (!listed) selectPoint(shell, database, std::nullopt);
}

// Gives the repair, inventory and stock screens their own points. It has to run after the point
// selection is settled, because the fallbacks come from it.
void applyScreenPoints(AppShellState& shell) {
    const ShellPointScope scope = shell.pointScope();
    const std::optional<RentalPoint> scoped = currentScopedPoint(scope);
    if (!isPointInUserScope(scope, shell.repairPoint)) shell.repairPoint = shell.selectedPoint;
    // An open item decides the screen's point by its own point id and name; the scope check on the
    // old screen point applies only when no item is open. The stock screen below follows the same
    // order with its selected part.
    if (shell.selectedInventoryItem)
        shell.inventoryPoint =
            resolvePointOrScoped(scope, shell.selectedInventoryItem->point_id, shell.selectedInventoryItem->point_name);
    else if (!isPointInUserScope(scope, shell.inventoryPoint))
        shell.inventoryPoint = scoped;
    if (shell.selectedPart)
        shell.stockPoint =
            recordRentalPointOrDefault(scope, shell.selectedPart->point_id, shell.selectedPart->point_name);
    else if (!isPointInUserScope(scope, shell.stockPoint))
        shell.stockPoint = scoped;
    // Fills what is still empty after the steps above: inventory and stock from the scoped point,
    // repair from the selected one.
    if (!shell.inventoryPoint) shell.inventoryPoint = scoped;
    if (!shell.stockPoint) shell.stockPoint = scoped;
    if (!shell.repairPoint) shell.repairPoint = shell.selectedPoint;
}

QCoro::Task<void> refreshReportDrawer(AppShellState& shell, const std::function<QCoro::Task<void>()>& refresh,
                                      const char* skippedLine) {
    if (!refresh) co_return;
    // The await is inside the try, so a failure after a suspension is caught as well and the list
    // reads that follow still run.
    try {
        co_await refresh();
    } catch (...) {
        shell.appendDebugLog(skippedLine + failureText(std::current_exception()));
    }
}

// A user limited to some points sees the accounts of the listed employees
// and their own.
VisibleUsersScope visibleUsersScopeOf(const AppShellState& shell) {
    // Uses the shell's employees, so they must be the fresh ones by the time this is called.
    // Without a login the signed-in id keeps its default.
    VisibleUsersScope scope;
    scope.all_points_access = userHasAllPointsAccess(shell.pointScope());
    if (shell.loginRecord()) scope.signed_in_user_id = shell.loginRecord()->id;
    scope.employees = shell.employees;
    return scope;
}

// Reads the cash lists for the working point and for the wider view, then the shifts. Only an
// administrator's read carries an employee id. It depends on nothing but its arguments and the
// shell, so it can be repeated after shifts were closed.
void loadCash(AppShellState& shell, const LegacyWorkspaceReaders& readers, const std::string& pointKey,
              bool administrator) {
    const ShellPointScope scope = shell.pointScope();
    const std::optional<std::int64_t> employeeId =
        administrator ? employeeIdOfAdministrator(scope) : std::optional<std::int64_t>();
    LegacyWorkspaceLists& legacy = shell.legacyLists;
    legacy.pointCash = readers.cash->loadLegacyCashLists(pointKey, employeeId);
    // The second read, with an empty key, is made only for an administrator at a named point. With
    // no point the first read already used the empty key, and other users get a copy of their
    // point's lists here.
    legacy.allPointsCash =
        administrator && !pointKey.empty() ? readers.cash->loadLegacyCashLists("", employeeId) : legacy.pointCash;
    legacy.workingPointNamed = !pointKey.empty();
    legacy.shifts = readers.cash->listLegacyShifts();
}

QCoro::Task<void> loadLists(AppShellState& shell, WorkspaceListsShell& shellLists,
                            const LegacyWorkspaceReaders& readers, bool staleShiftPass) {
    MainDatabase& database = *readers.database;
    WorkspaceLists& lists = shellLists.workspaceLists();
    LegacyWorkspaceLists& legacy = shell.legacyLists;

    shell.points = RentalPointStore(database).listLegacyRentalPoints();
    // A stored selection replaces the one in memory; if none is stored, the one in memory stays
    // and is checked below.
    if (std::optional<RentalPoint> stored = loadSelectedPoint(database)) shell.selectedPoint = std::move(stored);
    // Both staff lists are read before either is stored, so a failing user read leaves the shell's
    // old employees in place.
    std::vector<EmployeeRecord> employees = readers.staff->listLegacyEmployees();
    std::vector<UserRecord> users = readers.staff->listLegacyUsers();
    // The scope rules read the fresh employees.
    shell.employees = std::move(employees);

    // The order is fixed: the selection needs the fresh points and employees, and the screen
    // points need the selection.
    applyPointSelection(shell, database);
    applyScreenPoints(shell);
    shell.lists.users = filterVisibleUsers(users, visibleUsersScopeOf(shell));

    const bool administrator = isAdministratorLogin(shell.loginRecord() ? &*shell.loginRecord() : nullptr);
    const std::optional<RentalPoint> working = currentScopedPoint(shell.pointScope());
    // The key is taken once for the reads below, so they use the same point across the awaits. It
    // is empty when there is no working point.
    const std::string pointKey = working ? working->name : std::string();

    co_await refreshReportDrawer(shell, readers.refreshCurrentReportDrawer, "legacy report refresh skipped: ");
    co_await refreshReportDrawer(shell, readers.refreshHomeReportDrawer, "legacy home report refresh skipped: ");

    shell.lists.clients = readers.clients->searchLegacyClients();
    legacy.shownClients = trimText(legacy.clientSearchInput).empty()
                              ? shell.lists.clients
                              : filterBySearchQuery(shell.lists.clients, legacy.clientSearchInput);
    legacy.clientCount = readers.clients->countLegacyClients();

    lists.bookings = readers.bookings->listLegacyBookings(pointKey);
    // Looked up after the new bookings are stored, so that the selection is matched against them
    // and not against the old list. The bike and repair selections below work the same way.
    lists.selectedBooking = findBookingInList(shellLists, lists.selectedBooking);

    LegacyRentalBoard board = readers.rentals->loadLegacyRentalBoard(pointKey);
    lists.rentalList = std::move(board.rentals);
    lists.bikes = std::move(board.bikes);
    // The copy must come before the move in the next line; in reverse order the running rentals
    // would be taken from a moved-from list.
    lists.runningRentals = board.running_rentals;
    lists.openRentals = std::move(board.running_rentals);
    lists.bikeCount = static_cast<std::size_t>(board.bike_count);
    lists.freeBikeCount = static_cast<std::size_t>(board.free_bike_count);
    lists.busyBikeCount = static_cast<std::size_t>(board.busy_bike_count);
    lists.selectedBike = findInventoryItemInList(shellLists, lists.selectedBike);

    lists.repairs = readers.repairs->listLegacyRepairsForPoint(pointKey);
    // Stands after both the bookings and the repairs are stored, since the request keys are built
    // from these two lists.
    shell.collectOnlineRequestKeys();
    lists.selectedRepair = findRepairInList(shellLists, lists.selectedRepair);
    // The workshop shows every repair of the point.
    lists.openRepairs = lists.repairs;
    lists.openRepairCount = lists.repairs.size();

    LegacyPartsSummary parts = readers.parts->loadLegacyPartsSummary(pointKey);
    lists.parts = std::move(parts.parts);
    lists.partCount = static_cast<std::size_t>(parts.part_count);
    lists.lowStockPartCount = static_cast<std::size_t>(parts.low_stock_count);
    lists.services = readers.services->listLegacyServices();

    loadCash(shell, readers, pointKey, administrator);
    if (readers.resetCashView) readers.resetCashView();
    // The filters survive the reload only for an administrator at a named point. An administrator
    // with an empty key, and every other user, gets them reset.
    if (!(administrator && !pointKey.empty()) && readers.resetWorkshopFilters) readers.resetWorkshopFilters();

    shell.outboxJournal = listLegacyOutboxOperations(database, kLegacyOutboxListLimit);
    lists.clientPhotoQueue = listLegacyClientPhotoOutbox(database);
    // Counted separately from the journal, whose length is limited: 5 pending operations and 2
    // pending photos give 7.
    shell.pendingOperationsCount = countPendingLegacyOperations(database) + countPendingLegacyPhotos(database);

    // The hook is called only on a stale shift pass. If it closed at least one shift, the cash
    // lists and shifts read above are out of date and are read again; a result of 0 keeps them.
    if (staleShiftPass && readers.closeStaleShifts && co_await readers.closeStaleShifts() > 0)
        loadCash(shell, readers, pointKey, administrator);
}

}  // namespace

// The pointers are borrowed from the service set, which must outlive the reload that uses them. A
// caller that needs the hooks sets them on the result.
LegacyWorkspaceReaders legacyWorkspaceReadersOf(AppShellServices& services) {
    LegacyWorkspaceReaders readers;
    readers.database = &services.syncTransport.get().database();
    readers.staff = &services.legacyStaff.get();
    readers.clients = &services.legacyClients.get();
    readers.bookings = &services.legacyBookings.get();
    readers.rentals = &services.legacyRentalInventory.get();
    readers.repairs = &services.repairCache.get();
    readers.parts = &services.legacyParts.get();
    readers.services = &services.legacyServices.get();
    readers.cash = &services.legacyCash.get();
    return readers;
}

// The readers are taken by value, so the coroutine owns them and their hooks while suspended; the
// shell and the lists are references and must stay alive until it ends.
QCoro::Task<void> reloadLegacyWorkspace(AppShellState& shell, WorkspaceListsShell& lists,
                                        LegacyWorkspaceReaders readers, bool staleShiftPass) {
    // The failure is held back so that the generation below advances on both paths before the
    // caller sees the exception.
    std::exception_ptr failure;
    try {
        co_await loadLists(shell, lists, readers, staleShiftPass);
    } catch (...) {
        failure = std::current_exception();
    }
    // The lists read before a failure are stored: the open section takes them.
    ++shell.workspaceListsGeneration;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv

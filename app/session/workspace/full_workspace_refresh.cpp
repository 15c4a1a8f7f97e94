#include "session/workspace/full_workspace_refresh.h"

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/store/outbox_event_record.h"
#include "core/async/event_loop_turns.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "session/records/role_words.h"
#include "session/scope/preferred_point.h"
#include "session/workspace/selected_point_store.h"
#include "session/workspace/users_repository.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

std::string trimmedExternalId(const RentalPoint& point) {
    return point.external_id ? trimText(*point.external_id) : std::string();
}

// What a pass checks after each of its awaits. `pass` is its number once
// it has one (0 before): a newer pass started meanwhile (a pass can start
// outside the workspace data lock, from the refresh scheduler) ends this
// one, so that two passes never interleave their writes of the lists.
bool passStillCurrent(FullRefreshShell& shell, std::int64_t login, std::int64_t pass = 0) {
    return shell.isWorkspaceMounted() && shell.isSignedIn() && shell.loginGeneration() == login &&
           (pass == 0 || shell.fullRefreshState().passCounter == pass);
}

// Lets the event loop turn between two long steps; false when the pass ends
// here: its turns were stopped (the shell is being torn down, so it is not
// read again), or the workspace, the sign-in or the login changed
// meanwhile, or a newer pass started.
QCoro::Task<bool> passGoesOnAfterTurn(FullRefreshShell& shell, EventLoopTurns* turns, std::int64_t login,
                                      std::int64_t pass = 0) {
    if (turns == nullptr) co_return true;
    const bool turned = co_await turns->next();
    if (!turned) co_return false;
    co_return passStillCurrent(shell, login, pass);
}

// The long step after which the selected section has its data; the view is
// drawn then, so that the first screen is usable before the pass ends.
enum class FirstScreenStep { clients, rentals, repairs, cash, none };

FirstScreenStep firstScreenStepOf(AppSection section) {
    switch (section) {
        case AppSection::clients:
            return FirstScreenStep::clients;
        case AppSection::home:
        case AppSection::rental:
        case AppSection::bookings:
        case AppSection::inventory:
            return FirstScreenStep::rentals;
        case AppSection::repair:
        case AppSection::workshop:
            return FirstScreenStep::repairs;
        case AppSection::cash:
            return FirstScreenStep::cash;
        default:
            return FirstScreenStep::none;
    }
}

// Draws the view after `done` when that step gives the first screen of a
// pass that turns the loop (a pass in one go draws once, at its start).
void drawFirstScreenAfter(FullRefreshShell& shell, const FullRefreshServices& services, FirstScreenStep done,
                          FirstScreenStep first) {
    if (services.turns != nullptr && done == first) shell.rebuildWorkspaceView();
}

// The client list of the pass: in slices between turns when the pass has
// turns, else in one go; none when the pass ends during it.
QCoro::Task<std::optional<std::vector<ClientRecord>>> passClientList(FullRefreshShell& shell,
                                                                     const FullRefreshServices& services,
                                                                     EntityQueryMemo& memo, std::int64_t login,
                                                                     std::int64_t pass) {
    EntityCacheStore& store = services.reader.store();
    if (services.turns == nullptr) co_return listCachedClients(store, services.clock, kCachedListCap, &memo);
    std::optional<std::vector<ClientRecord>> clients =
        co_await listCachedClientsInSlices(store, services.clock, kCachedListCap, memo, *services.turns);
    if (!clients || !passStillCurrent(shell, login, pass)) co_return std::nullopt;
    co_return clients;
}

}  // namespace

std::optional<RentalPoint> chooseWorkspacePoint(
    const WorkspacePointScope& scope, const std::string& storedKey,
    const std::function<std::optional<RentalPoint>()>& loadStoredSelection) {
    const bool allPoints = userHasAllPointsAccess(scope) && storedKey == kAllPointsKey;
    std::optional<RentalPoint> chosen;
    if (!allPoints) {
        std::string ownPoint;
        if (const EmployeeRecord* employee = findEmployeeForCurrentUser(scope))
            if (const std::optional<RentalPoint> point = pointOfEmployeeRecord(scope, *employee); point)
                ownPoint = point->external_id.value_or("");
        std::vector<std::string> scopeIds;
        for (const RentalPoint& point : pointsInUserScope(scope)) scopeIds.push_back(point.external_id.value_or(""));
        const std::string key = choosePreferredPoint(scopeIds, storedKey, ownPoint, scope.device.devicePointId);
        for (const RentalPoint& point : scope.points) {
            if (trimmedExternalId(point) == key) {
                chosen = point;
                break;
            }
        }
        if (!chosen) {
            if (const std::optional<RentalPoint> stored = loadStoredSelection()) {
                for (const RentalPoint& point : scope.points) {
                    if (pointMatchesSelection(point, *stored)) {
                        chosen = point;
                        break;
                    }
                }
            }
        }
    }
    if (!isPointInUserScope(scope, chosen)) chosen = allPoints ? std::nullopt : firstPointInUserScope(scope);
    return chosen;
}

QCoro::Task<void> refreshWorkspaceFully(FullRefreshShell& shell, FullRefreshServices services) {
    WorkspacePointScope& scope = shell.pointScope();
    if (scope.login && isPartnerRole(scope.login->role)) co_return;

    const std::int64_t login = shell.loginGeneration();
    co_await shell.refreshAccountAuthority();
    if (!passStillCurrent(shell, login)) co_return;

    shell.applyRejectedServerStateForScope();
    shell.loadGlobalSettingsCategories();
    shell.rebuildWorkspaceView();
    const bool afterRebuild = co_await passGoesOnAfterTurn(shell, services.turns, login);
    if (!afterRebuild) co_return;

    const EntityCacheListReader& reader = services.reader;
    EntityQueryMemo memo = reader.newMemo();
    FullRefreshState counters = shell.fullRefreshState();
    const std::int64_t pass = ++counters.passCounter;
    counters.rentalTimelineEnded = false;
    counters.repairTimelineEnded = false;
    shell.fullRefreshState() = counters;

    scope.points = reader.listCachedRentalPoints(&memo);
    scope.employees = reader.listCachedEmployees(memo);
    co_await shell.refreshScopedUserAccess();

    const std::optional<RentalPoint> chosen = chooseWorkspacePoint(
        scope, shell.storedWorkspacePointKey(), [&] { return loadSelectedPoint(services.database); });
    if (chosen)
        saveSelectedPoint(services.database, *chosen);
    else
        clearSelectedPoint(services.database);
    scope.selectedPoint = chosen;

    // The long steps of a season (the client list, the report cache, the
    // rentals and bikes, the repairs and catalog, the tasks, the cash data,
    // the users) each run on a turn of the event loop of their own, so that
    // the window stays responsive.
    const bool beforeClients = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!beforeClients) co_return;
    std::optional<std::vector<ClientRecord>> clients = co_await passClientList(shell, services, memo, login, pass);
    if (!clients) co_return;
    shell.setClients(std::move(*clients));
    const FirstScreenStep firstScreen = firstScreenStepOf(shell.selectedSection());
    drawFirstScreenAfter(shell, services, FirstScreenStep::clients, firstScreen);
    const bool afterClients = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!afterClients) co_return;

    const std::optional<RentalPoint> point = currentScopedPoint(scope);
    const AppSection section = shell.selectedSection();
    if (section == AppSection::home || section == AppSection::reports) {
        co_await refreshReportCache(shell, reader, services.clock, &memo);
    } else {
        ReportCacheState reports = shell.reportCache();
        ++reports.reportLoadGeneration;
        reports.todayReportStale = true;
        shell.reportCache() = reports;
    }

    const bool beforeRentals = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!beforeRentals) co_return;
    // Bikes count as rented only while a running rental of any point holds
    // them: every running rental is read, not a first page of them. The
    // rental-to-point map is built afresh for this pass.
    shell.workspaceLists().rentalPointMap.clear();
    if (services.turns == nullptr) {
        refreshRentalsAndInventoryScope(shell, reader, memo);
    } else {
        const bool applied = co_await refreshRentalsAndInventoryScopeInSlices(shell, reader, memo, *services.turns);
        if (!applied) co_return;
        if (!passStillCurrent(shell, login, pass)) co_return;
    }
    shell.updateEditorPoints();
    drawFirstScreenAfter(shell, services, FirstScreenStep::rentals, firstScreen);
    const bool afterRentals = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!afterRentals) co_return;
    runScopedRepairRefresh(shell, reader, memo);
    runScopedCatalogRefresh(shell, reader, memo);
    drawFirstScreenAfter(shell, services, FirstScreenStep::repairs, firstScreen);
    const bool afterRepairs = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!afterRepairs) co_return;
    co_await shell.reloadDashboardTasks(point);
    const bool afterTasks = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!afterTasks) co_return;

    FullRefreshState cash = shell.fullRefreshState();
    const std::int64_t cashGeneration = ++cash.cashDataGeneration;
    shell.fullRefreshState() = cash;
    const bool allPointsToo = userHasAllPointsAccess(scope) && point.has_value();
    std::function<void()> applyCash =
        co_await shell.loadCashData(point, allPointsToo, employeeIdOfAdministrator(scope));
    if (shell.fullRefreshState().cashDataGeneration == cashGeneration && shell.fullRefreshState().passCounter == pass &&
        applyCash)
        applyCash();
    drawFirstScreenAfter(shell, services, FirstScreenStep::cash, firstScreen);
    const bool afterCash = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!afterCash) co_return;

    std::vector<UserRecord> users = co_await services.users.listCachedUsers();
    if (users.empty()) {
        try {
            if (co_await services.users.fetchUsersFromServer() > 0) users = co_await services.users.listCachedUsers();
        } catch (const std::exception& error) {
            shell.appendDebugLog(std::string(kUsersLazyRefreshSkipped) + error.what());
        }
    }
    shell.setUsers(std::move(users));
    const bool afterUsers = co_await passGoesOnAfterTurn(shell, services.turns, login, pass);
    if (!afterUsers) co_return;

    refreshClientPhotosScope(shell);
    shell.reloadOutboxJournal();
    shell.followSelections();
    shell.setDeliveryCounts(shell.countPendingDeliveries(),
                            shell.usesNextBackend() ? countDeadLetterOutboxEvents(services.database) : 0);
    // A season's rows and lookups go in slices too, not all at the pass's end.
    if (services.turns != nullptr) co_await memo.releaseInSlices(*services.turns);
}

std::int64_t countDeadLetterOutboxEvents(MainDatabase& database) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    ensureOutboxSchema(*db);
    const Json count = db->queryValue("SELECT COUNT(*) AS count FROM next_outbox_events WHERE status = 'DeadLetter'");
    return count.is_number_integer() ? count.get<std::int64_t>() : 0;
}

}  // namespace nurv

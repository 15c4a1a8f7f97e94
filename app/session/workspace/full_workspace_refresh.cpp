#include "session/workspace/full_workspace_refresh.h"

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/store/outbox_event_record.h"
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
    if (!shell.isWorkspaceMounted() || !shell.isSignedIn() || shell.loginGeneration() != login) co_return;

    shell.applyRejectedServerStateForScope();
    shell.loadGlobalSettingsCategories();
    shell.rebuildWorkspaceView();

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

    shell.setClients(listCachedClients(reader.store(), services.clock, kCachedListCap, &memo));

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

    // Bikes count as rented only while a running rental of any point holds
    // them: every running rental is read, not a first page of them. The
    // rental-to-point map is built afresh for this pass.
    shell.workspaceLists().rentalPointMap.clear();
    refreshRentalsAndInventoryScope(shell, reader, memo);
    shell.updateEditorPoints();
    runScopedRepairRefresh(shell, reader, memo);
    runScopedCatalogRefresh(shell, reader, memo);
    co_await shell.reloadDashboardTasks(point);

    FullRefreshState cash = shell.fullRefreshState();
    const std::int64_t cashGeneration = ++cash.cashDataGeneration;
    shell.fullRefreshState() = cash;
    const bool allPointsToo = userHasAllPointsAccess(scope) && point.has_value();
    std::function<void()> applyCash =
        co_await shell.loadCashData(point, allPointsToo, employeeIdOfAdministrator(scope));
    if (shell.fullRefreshState().cashDataGeneration == cashGeneration && shell.fullRefreshState().passCounter == pass &&
        applyCash)
        applyCash();

    std::vector<UserRecord> users = co_await services.users.listCachedUsers();
    if (users.empty()) {
        try {
            if (co_await services.users.fetchUsersFromServer() > 0) users = co_await services.users.listCachedUsers();
        } catch (const std::exception& error) {
            shell.appendDebugLog(std::string(kUsersLazyRefreshSkipped) + error.what());
        }
    }
    shell.setUsers(std::move(users));

    refreshClientPhotosScope(shell);
    shell.reloadOutboxJournal();
    shell.followSelections();
    shell.setDeliveryCounts(shell.countPendingDeliveries(),
                            shell.usesNextBackend() ? countDeadLetterOutboxEvents(services.database) : 0);
}

std::int64_t countDeadLetterOutboxEvents(MainDatabase& database) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    ensureOutboxSchema(*db);
    const Json count = db->queryValue("SELECT COUNT(*) AS count FROM next_outbox_events WHERE status = 'DeadLetter'");
    return count.is_number_integer() ? count.get<std::int64_t>() : 0;
}

}  // namespace nurv

#include "shell/state/shell_sync_bindings.h"

#include "cache/store/outbox_event_record.h"
#include "cache/store/refusal_notices.h"
#include "cache/store/rejected_operations_report.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "session/scope/session_scope_guards.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_reload.h"
#include "sync/bootstrap/bootstrap_fetch.h"
#include "sync/bootstrap/legacy_points_import.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/pull/workspace_sync_entries.h"
#include "sync/runs/authoritative_snapshot_due.h"

#include <utility>

namespace nurv {

namespace {

// Turns the row count of a legacy import into nothing.
QCoro::Task<void> awaitImport(QCoro::Task<int> import) { co_await std::move(import); }

QCoro::Task<void> awaitBoard(QCoro::Task<LegacyRentalBoard> import) { co_await std::move(import); }

}  // namespace

ShellSyncBindings::ShellSyncBindings(AppShellState& shell, AppShellServices& services, ShellSignInSlot& signIn)
    : shell_(shell),
      services_(services),
      signIn_(signIn),
      scopedRefresh_(shell.refreshState, *this, shell.clock(),
                     [&shell](const std::string& line) { shell.appendDebugLog(line); }) {}

Clock& ShellSyncBindings::clock() { return shell_.clock(); }

std::optional<std::string> ShellSyncBindings::signedInRole() {
    if (!shell_.loginRecord()) return std::nullopt;
    return shell_.loginRecord()->role;
}

QCoro::Task<PushResult> ShellSyncBindings::pushOutboxEvents(OutboxPushParameters parameters) {
    return services_.outboxPusher.get().pushOutboxEvents(std::move(parameters));
}

QCoro::Task<int> ShellSyncBindings::refreshCashDrawerState(int maxPoints) {
    if (!cashDrawerRefresh) {
        shell_.refreshState.drawerRefreshNeeded = false;
        co_return 0;
    }
    co_return co_await cashDrawerRefresh(maxPoints);
}

QCoro::Task<void> ShellSyncBindings::reloadWorkspaceData() { return nurv::reloadWorkspaceData(&shell_); }

void ShellSyncBindings::showStatusNotice(const std::string& text) {
    shell_.applyChange([this, &text] { shell_.postStatus(text); });
}

void ShellSyncBindings::appendDebugLog(const std::string& line) { shell_.appendDebugLog(line); }

QCoro::Task<void> ShellSyncBindings::ensureSyncDeviceRegistration(NetworkBudget budget, bool acceptStoredWithoutLogin) {
    SyncDeviceRegistrationOptions options;
    options.budget = budget;
    options.acceptStoredWithoutLogin = acceptStoredWithoutLogin;
    co_await nurv::ensureSyncDeviceRegistration(&shell_.session, &services_.deviceRegistrar.get(), options);
}

SyncWorkspace ShellSyncBindings::syncWorkspace() {
    SyncWorkspace workspace;
    workspace.service = &services_.syncTransport.get();
    workspace.drawerRefreshNeeded = &shell_.refreshState.drawerRefreshNeeded;
    AppShellState* shell = &shell_;
    workspace.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    return workspace;
}

QCoro::Task<PullResult> ShellSyncBindings::pullChanges(NetworkBudget budget, int pageLimit) {
    return nurv::syncThenRefreshCashDrawer(syncWorkspace(), pageLimit, false, budget, false);
}

std::optional<std::string> ShellSyncBindings::readPointScopeSnapshotMarker() {
    return nurv::readPointScopeSnapshotMarker(services_.syncTransport.get().database());
}

QCoro::Task<SnapshotPhaseResult> ShellSyncBindings::runAuthoritativeSnapshot(NetworkBudget budget) {
    return runAuthoritativeSnapshotSync(syncWorkspace(), budget, false);
}

bool ShellSyncBindings::isAuthoritativeSnapshotDue() {
    return nurv::isAuthoritativeSnapshotDue(services_.syncTransport.get().database(), shell_.clock());
}

QCoro::Task<int> ShellSyncBindings::uploadClientPhotos(int limit, Duration timeout, std::optional<Instant> deadline,
                                                       bool force) {
    return services_.photoUploader.get().uploadClientPhotosCoalesced(limit, timeout, deadline, force);
}

QCoro::Task<void> ShellSyncBindings::syncCatalogSearchLearning() {
    return services_.catalogLearning.get().syncCatalogSearchLearning();
}

BackendKind ShellSyncBindings::backendKind() { return shell_.backend; }

WorkspaceRefreshState& ShellSyncBindings::workspace() {
    shell_.refreshState.mounted = shell_.mounted();
    return shell_.refreshState;
}

SyncRunCoalescer& ShellSyncBindings::coalescer() { return services_.syncCoalescer.get(); }

bool ShellSyncBindings::shellRouteIsCurrent() { return !routeIsCurrent || routeIsCurrent(); }

void ShellSyncBindings::rebuild(const std::function<void()>& change) { shell_.applyChange(change); }

void ShellSyncBindings::markScopesDirty(const std::set<std::string>& scopes) {
    scopedRefresh_.markScopesDirty(std::vector<std::string>(scopes.begin(), scopes.end()));
}

QCoro::Task<void> ShellSyncBindings::reportRejectedQueuedOperations(std::optional<PushResult> push,
                                                                    std::string trigger) {
    RejectedOperationsReportServices report;
    AppShellState* shell = &shell_;
    report.appendDebugLog = [shell](const std::string& line) { shell->appendDebugLog(line); };
    report.signedInUserId = shell_.currentUserIdOrEmpty();
    // Every line the report finds is an unseen refusal, told below with the
    // rest of them.
    report.showOperationError = [](const std::string&, const AppError&) {};
    std::optional<std::int64_t> rejected;
    if (push) rejected = push->failed;
    nurv::reportRejectedQueuedOperations(services_.syncTransport.get().database(), shell_.clock(), report, rejected,
                                         trigger);
    // What the refusal rolled back leaves the screens now, not after the
    // quiet time of the next background refresh.
    if (rejected && *rejected > 0) scopedRefresh_.refreshAfterRefusal();
    co_await tellUnseenRefusals();
}

QCoro::Task<void> ShellSyncBindings::tellUnseenRefusals() {
    if (!shell_.mounted() || shell_.errorDialogShowing || !shell_.showErrorDialog) co_return;
    MainDatabase& database = services_.syncTransport.get().database();
    const std::vector<OutboxEventRecord> unseen = listUnseenRefusals(database);
    if (unseen.empty()) co_return;
    std::int64_t total = 0;
    {
        const std::shared_ptr<SqliteDatabase> db = database.open();
        total = countUnseenRefusals(*db);
    }
    std::vector<std::string> ids;
    for (const OutboxEventRecord& event : unseen) ids.push_back(event.event_id);
    shell_.appendDebugLog("next:refusal_notice unseen=" + std::to_string(total));
    AppShellState* shell = &shell_;
    co_await shell->showOperationError(
        "Сервер отклонил изменения",
        std::make_exception_ptr(StateError(describeUnseenRefusals(unseen, total, shell->currentUserIdOrEmpty()))));
    // Seen only when its dialog was shown and closed.
    if (!shell->mounted() || !shell->errorDialogQueue.empty()) co_return;
    markRefusalsSeen(database, ids, shell->clock().now());
    shell->appendDebugLog("next:refusal_notice seen=" + std::to_string(ids.size()));
    shell->applyChange([] {});
}

std::optional<Instant> ShellSyncBindings::inventoryCategoryRefreshStartedAt() {
    return shell_.inventoryCategoryRefreshStartedAt;
}

void ShellSyncBindings::refreshInventoryCategoriesThrottled() {
    // The step keeps its own start time and spacing.
    if (shell_.reloadSteps.refreshInventoryCategoriesThrottled)
        shell_.reloadSteps.refreshInventoryCategoriesThrottled();
}

QCoro::Task<void> ShellSyncBindings::showOperationError(std::string title, std::exception_ptr error) {
    return shell_.showOperationError(std::move(title), std::move(error));
}

QCoro::Task<void> ShellSyncBindings::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) {
    return shell_.runExclusiveBusyAction(std::move(action));
}

std::int64_t ShellSyncBindings::countPendingOutboxEvents() { return services_.outbox.get().countPendingOutboxEvents(); }

std::int64_t ShellSyncBindings::countPendingClientPhotos() { return services_.outbox.get().countPendingClientPhotos(); }

std::int64_t ShellSyncBindings::countPendingLegacyOperations() {
    return nurv::countPendingLegacyOperations(services_.syncTransport.get().database());
}

std::int64_t ShellSyncBindings::countPendingLegacyPhotos() {
    return nurv::countPendingLegacyPhotos(services_.syncTransport.get().database());
}

QCoro::Task<LegacySyncResult> ShellSyncBindings::sendLegacyOperations() {
    return services_.legacySender.get().sendLegacyOperations(shell_.legacyDeviceId);
}

QCoro::Task<int> ShellSyncBindings::uploadLegacyClientPhotos() {
    return services_.legacyPhotoOutbox.get().uploadLegacyClientPhotos(shell_.legacyDeviceId);
}

bool ShellSyncBindings::hasLegacyApiKey() { return !trimText(shell_.legacyApiKey).empty(); }

std::string ShellSyncBindings::currentPointExternalId() {
    if (!shell_.selectedPoint || !shell_.selectedPoint->external_id) return std::string();
    return trimText(*shell_.selectedPoint->external_id);
}

QCoro::Task<void> ShellSyncBindings::runLegacyImport(LegacyReimport step, std::string pointExternalId) {
    AppShellServices& s = services_;
    switch (step) {
        case LegacyReimport::clients:
            return awaitImport(s.legacyClients.get().importLegacyClients());
        case LegacyReimport::bookings:
            return awaitImport(s.legacyBookings.get().importLegacyBookings());
        case LegacyReimport::repairs:
            return awaitImport(s.repairCache.get().importLegacyRepairs());
        case LegacyReimport::services:
            return awaitImport(s.legacyServices.get().importLegacyServices());
        case LegacyReimport::parts:
            return awaitImport(s.legacyParts.get().importLegacyParts());
        case LegacyReimport::employees:
            return awaitImport(s.legacyStaff.get().importLegacyEmployees());
        case LegacyReimport::users:
            return awaitImport(s.legacyStaff.get().importLegacyUsers());
        case LegacyReimport::cashTables:
            return awaitImport(s.legacyCash.get().importLegacyCashTables());
        case LegacyReimport::rentalDashboard:
            return awaitBoard(s.legacyRentalInventory.get().importLegacyRentalDashboard(std::move(pointExternalId)));
        case LegacyReimport::rentals:
            break;
    }
    return awaitImport(s.legacyRentalInventory.get().importLegacyRentals());
}

QCoro::Task<int> ShellSyncBindings::fetchAndImportBootstrap() {
    return nurv::fetchAndImportBootstrap(&services_.mainApi.get(), &services_.authSessions.get(),
                                         &services_.entityCache.get());
}

QCoro::Task<void> ShellSyncBindings::ensureSyncDeviceRegistration() {
    co_await nurv::ensureSyncDeviceRegistration(&shell_.session, &services_.deviceRegistrar.get());
}

QCoro::Task<void> ShellSyncBindings::syncThenRefreshCashDrawer() {
    co_await nurv::syncThenRefreshCashDrawer(syncWorkspace());
}

std::int64_t ShellSyncBindings::workspacePointCount() { return static_cast<std::int64_t>(shell_.points.size()); }

std::int64_t ShellSyncBindings::workspaceClientCount() {
    return static_cast<std::int64_t>(services_.entityCache.get().countEntityCacheRows("clients"));
}

std::vector<OutboxEventRecord> ShellSyncBindings::listUnsentOutboxEventsForRebind() {
    return services_.outbox.get().listUnsentOutboxEventsForRebind();
}

QCoro::Task<DeviceSession> ShellSyncBindings::ensureSyncDeviceRegistration(std::string pointExternalId) {
    SyncDeviceRegistrationOptions options;
    options.requestedPointId = std::move(pointExternalId);
    return nurv::ensureSyncDeviceRegistration(&shell_.session, &services_.deviceRegistrar.get(), options);
}

QCoro::Task<void> ShellSyncBindings::refreshScopedUserAccess() {
    if (signIn_.refreshScopedUserAccess) co_await signIn_.refreshScopedUserAccess();
}

QCoro::Task<void> ShellSyncBindings::syncThenRefreshCashDrawer(NetworkBudget budget) {
    co_await nurv::syncThenRefreshCashDrawer(syncWorkspace(), 200, true, budget, false);
}

QCoro::Task<void> ShellSyncBindings::refreshUsersLazily() {
    if (signIn_.refreshUsersLazily) co_await signIn_.refreshUsersLazily();
}

QCoro::Task<void> ShellSyncBindings::runScopedBackgroundRefresh(ScopedRefreshPlan plan) {
    if (scopedReload) return scopedReload(std::move(plan));
    return nurv::reloadWorkspaceData(&shell_);
}

}  // namespace nurv

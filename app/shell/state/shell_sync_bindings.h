#pragma once
// The shell's side of the sync engine: the phases of a sync run, what the
// sync triggers read and change of the workspace, the first load of a next
// workspace and the point rebind, all bound to the shell's state and its
// service set. Services of subsystems not in this build (the cash register's
// drawer refresh) are slots that do nothing while empty.

#include "shell/state/app_shell_services.h"
#include "shell/state/shell_sign_in_slot.h"
#include "sync/bootstrap/point_rebind.h"
#include "sync/bootstrap/workspace_bootstrap.h"
#include "sync/pull/workspace_sync_entries.h"
#include "sync/refresh/scoped_refresh_scheduler.h"
#include "sync/runs/sync_run_services.h"
#include "sync/triggers/sync_trigger_services.h"

#include <functional>
#include <memory>

namespace nurv {

class AppShellState;

class ShellSyncBindings final : public SyncRunServices,
                                public SyncTriggerServices,
                                public WorkspaceBootstrapServices,
                                public PointRebindServices,
                                private WorkspaceRefreshLoaders {
public:
    // `services` is read on first use, so it may be initialised after this
    // object is built (its coalescer runs the phases through it).
    ShellSyncBindings(AppShellState& shell, AppShellServices& services, ShellSignInSlot& signIn);
    ShellSyncBindings(const ShellSyncBindings&) = delete;
    ShellSyncBindings& operator=(const ShellSyncBindings&) = delete;

    // The cash register's refresh of the drawer state of at most `maxPoints`
    // points; 0 while empty.
    std::function<QCoro::Task<int>(int maxPoints)> cashDrawerRefresh;
    // The scoped reload of the dirty scopes; empty: the whole workspace is
    // reloaded instead.
    std::function<QCoro::Task<void>(ScopedRefreshPlan plan)> scopedReload;
    // False while a dialog lies above the shell's view; true while empty.
    std::function<bool()> routeIsCurrent;

    // The sync entries' view of the shell's workspace.
    SyncWorkspace syncWorkspace();

    // The 5 s debounced refresh of the data scopes the sync changed.
    ScopedRefreshScheduler& scopedRefresh() { return scopedRefresh_; }

    // --- shared by several interfaces ---
    Clock& clock() override;
    std::optional<std::string> signedInRole() override;
    QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters parameters) override;
    QCoro::Task<int> refreshCashDrawerState(int maxPoints) override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void showStatusNotice(const std::string& text) override;
    void appendDebugLog(const std::string& line) override;

    // --- SyncRunServices ---
    QCoro::Task<void> ensureSyncDeviceRegistration(NetworkBudget budget, bool acceptStoredWithoutLogin) override;
    QCoro::Task<PullResult> pullChanges(NetworkBudget budget, int pageLimit) override;
    std::optional<std::string> readPointScopeSnapshotMarker() override;
    QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshot(NetworkBudget budget) override;
    bool isAuthoritativeSnapshotDue() override;
    QCoro::Task<int> uploadClientPhotos(int limit, Duration timeout, std::optional<Instant> deadline,
                                        bool force) override;
    QCoro::Task<void> syncCatalogSearchLearning() override;

    // --- SyncTriggerServices ---
    BackendKind backendKind() override;
    WorkspaceRefreshState& workspace() override;
    SyncStatusFields& syncFields() override { return syncFields_; }
    SyncRunCoalescer& coalescer() override;
    SyncRunServices& runServices() override { return *this; }
    bool shellRouteIsCurrent() override;
    void rebuild(const std::function<void()>& change) override;
    void markScopesDirty(const std::set<std::string>& scopes) override;
    // The report's log line, then the notice of every refusal nobody has
    // seen (the report's own message is one of its lines).
    QCoro::Task<void> reportRejectedQueuedOperations(std::optional<PushResult> push, std::string trigger) override;
    // The refusals nobody has seen, in one error dialog and the status line;
    // they are marked seen when that dialog is closed. Nothing while another
    // error dialog is open or the workspace is not shown: the chip keeps
    // telling them and the next sync tries again.
    QCoro::Task<void> tellUnseenRefusals();
    std::optional<Instant> inventoryCategoryRefreshStartedAt() override;
    void refreshInventoryCategoriesThrottled() override;
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override;
    std::int64_t countPendingOutboxEvents() override;
    std::int64_t countPendingClientPhotos() override;
    std::int64_t countPendingLegacyOperations() override;
    std::int64_t countPendingLegacyPhotos() override;
    QCoro::Task<LegacySyncResult> sendLegacyOperations() override;
    QCoro::Task<int> uploadLegacyClientPhotos() override;
    bool hasLegacyApiKey() override;
    std::string currentPointExternalId() override;
    QCoro::Task<void> runLegacyImport(LegacyReimport step, std::string pointExternalId) override;

    // --- WorkspaceBootstrapServices ---
    QCoro::Task<int> fetchAndImportBootstrap() override;
    QCoro::Task<void> ensureSyncDeviceRegistration() override;
    QCoro::Task<void> syncThenRefreshCashDrawer() override;
    std::int64_t workspacePointCount() override;
    std::int64_t workspaceClientCount() override;

    // --- PointRebindServices ---
    std::vector<OutboxEventRecord> listUnsentOutboxEventsForRebind() override;
    QCoro::Task<DeviceSession> ensureSyncDeviceRegistration(std::string pointExternalId) override;
    QCoro::Task<void> refreshScopedUserAccess() override;
    QCoro::Task<void> syncThenRefreshCashDrawer(NetworkBudget budget) override;

private:
    // --- WorkspaceRefreshLoaders ---
    QCoro::Task<void> refreshUsersLazily() override;
    // Through `scopedReload`, else the whole workspace.
    QCoro::Task<void> runScopedBackgroundRefresh(ScopedRefreshPlan plan) override;

    AppShellState& shell_;
    AppShellServices& services_;
    ShellSignInSlot& signIn_;
    SyncStatusFields syncFields_;
    ScopedRefreshScheduler scopedRefresh_;
};

}  // namespace nurv

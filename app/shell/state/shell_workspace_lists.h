#pragma once
// The shell's side of the workspace lists: the scoped background pass, the
// full refresh, the report cache and the four history pages, over the
// shell's state, its service set and the lists it holds (ShellListState),
// of which the shell's bookings, repairs, selections, journal and report
// marks are views. What subsystems outside this build provide (client
// directory, cash screen, analytics, dashboard tasks, editors) comes in as
// hooks; an empty hook leaves its part as it is, an empty report builder
// fails the report run, which then stays stale.

#include "cache/lists/report_snapshot.h"
#include "cache/workspace/cash_history_load_more.h"
#include "core/async/async_completion.h"
#include "core/enums/enums_core.h"
#include "session/workspace/full_workspace_refresh.h"
#include "shell/lists/shell_list_state.h"
#include "sync/refresh/scoped_background_refresh.h"
#include "sync/refresh/scoped_refresh_plan.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class AppShellServices;
class AppShellState;
class UsersRepository;

using CashPageLoader = std::function<CashShiftPage(const std::optional<Instant>&, const std::optional<Instant>&,
                                                   const std::optional<RentalPoint>&,
                                                   const std::map<std::string, RentalPoint>&, const CashPageCursor&)>;
using CashOperationPageLoader = std::function<CashOperationPage(
    const std::optional<Instant>&, const std::optional<Instant>&, const std::optional<RentalPoint>&,
    const std::map<std::string, RentalPoint>&, const CashPageCursor&)>;

struct ShellListHooks {
    // The client directory's reload of the clients scope; empty: the cached
    // clients are read again into the shell's list.
    std::function<QCoro::Task<void>(EntityQueryMemo&)> refreshClientsScope;
    std::function<QCoro::Task<void>(EntityQueryMemo&)> refreshCashAndReportsScope;
    std::function<QCoro::Task<ReportSnapshot>(std::optional<Instant>, std::optional<Instant>,
                                              std::optional<RentalPoint>, EntityQueryMemo&)>
        buildReportSnapshot;
    CashPageLoader fetchCashShiftHistoryPage;
    CashOperationPageLoader loadCashOperationHistoryPage;
    std::function<std::vector<CashIncomeRecord>(const std::set<std::string>&,
                                                const std::map<std::string, RentalPoint>&)>
        listRentalIncomeOperations;
    std::function<QCoro::Task<void>(std::optional<RentalPoint>)> reloadDashboardTasks;
    std::function<QCoro::Task<std::function<void()>>(std::optional<RentalPoint>, bool, std::optional<std::int64_t>)>
        loadCashData;
    std::function<void()> loadGlobalSettingsCategories;
    // Sign-in's point scope refresh and device registration.
    std::function<QCoro::Task<void>()> refreshScopedUserAccess;
    std::function<QCoro::Task<void>(std::int64_t loginGeneration)> ensureSyncDeviceRegistration;
    // The forced sign-out of a user made inactive elsewhere.
    std::function<QCoro::Task<void>()> signOutForced;
    std::function<void()> refreshOpenClientDialog;
    std::function<void()> updateEditorPoints;
    std::function<void()> releaseClientDirectory;
};

class ShellWorkspaceLists final : public ScopedRefreshShell, public FullRefreshShell, public CashHistoryShell {
public:
    ShellWorkspaceLists(AppShellState& shell, AppShellServices& services);
    ~ShellWorkspaceLists() override;
    ShellWorkspaceLists(const ShellWorkspaceLists&) = delete;
    ShellWorkspaceLists& operator=(const ShellWorkspaceLists&) = delete;

    ShellListHooks hooks;

    // The scoped pass of the dirty scopes under the workspace data lock; the
    // legacy backend reloads its whole workspace instead.
    QCoro::Task<void> runScopedRefreshPass(ScopedRefreshPlan plan);
    // The full refresh pass of the next backend, one at a time: a call while
    // a pass runs waits for it and one more pass. Failures reach every caller.
    QCoro::Task<void> refreshFully();
    // The users from GET "/api/users" into the entity cache; the number
    // stored. Failures reach the caller.
    QCoro::Task<int> refreshServerUsers();
    // Both reports again, e.g. when the home or report section opens stale.
    QCoro::Task<void> refreshReports(bool notify);
    void loadNextRepairHistoryPage();
    void loadNextRentalHistoryPage();
    void loadMoreCashShifts();
    void loadMoreCashOperations();

    // --- WorkspaceListsShell ---
    std::optional<RentalPoint> scopedPointOfWorkspace() override;
    WorkspaceLists& workspaceLists() override;
    std::vector<CashIncomeRecord> listRentalIncomeOperations(const std::set<std::string>& groupIds,
                                                             const std::map<std::string, RentalPoint>& points) override;
    std::vector<ClientPhotoOutboxRow> listClientPhotoOutbox() override;
    void collectOnlineRequestKeys() override;
    void bumpWorkspaceRefreshGeneration() override;
    bool usesNextBackend() override;
    bool isShellOpen() override;
    void showStatusNotice(const std::string& text) override;

    // --- ReportCacheShell ---
    ReportCacheState& reportCache() override;
    std::optional<RentalPoint> scopedPointOfReports() override;
    void applyRejectedServerStateForScope() override;
    QCoro::Task<ReportSnapshot> buildReportSnapshot(std::optional<Instant> from, std::optional<Instant> to,
                                                    std::optional<RentalPoint> point, EntityQueryMemo& memo) override;
    std::string reportOperatorName() override;
    bool isWorkspaceMounted() override;
    void rebuildWorkspaceView() override;
    void appendDebugLog(const std::string& line) override;

    // --- shared by the scoped and the full pass ---
    bool isSignedIn() override;
    std::int64_t loginGeneration() override;
    QCoro::Task<void> refreshAccountAuthority() override;
    AppSection selectedSection() override;

    // --- ScopedRefreshShell ---
    QCoro::Task<void> refreshClientsScope(EntityQueryMemo& memo) override;
    QCoro::Task<void> refreshCashAndReportsScope(EntityQueryMemo& memo) override;
    QCoro::Task<void> refreshScopedStaff(EntityQueryMemo& memo) override;
    WorkspaceJournalState& journalState() override;
    void refreshOpenClientDialog() override;

    // --- FullRefreshShell ---
    void loadGlobalSettingsCategories() override;
    FullRefreshState& fullRefreshState() override;
    WorkspacePointScope& pointScope() override;
    QCoro::Task<void> refreshScopedUserAccess() override;
    std::string storedWorkspacePointKey() override;
    void setClients(std::vector<ClientRecord> clients) override;
    void updateEditorPoints() override;
    QCoro::Task<void> reloadDashboardTasks(std::optional<RentalPoint> point) override;
    QCoro::Task<std::function<void()>> loadCashData(std::optional<RentalPoint> point, bool allPointsToo,
                                                    std::optional<std::int64_t> administratorEmployeeId) override;
    void setUsers(std::vector<UserRecord> users) override;
    void reloadOutboxJournal() override;
    std::int64_t countPendingDeliveries() override;
    void setDeliveryCounts(std::int64_t pending, std::int64_t deadLetter) override;
    void followSelections() override;

    // --- CashHistoryShell ---
    CashHistoryState& cashHistory() override;
    CashShiftPage fetchCashShiftHistoryPage(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                            const std::optional<RentalPoint>& point,
                                            const std::map<std::string, RentalPoint>& pointMap,
                                            const CashPageCursor& cursor) override;
    CashOperationPage loadCashOperationHistoryPage(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                                   const std::optional<RentalPoint>& point,
                                                   const std::map<std::string, RentalPoint>& pointMap,
                                                   const CashPageCursor& cursor) override;

private:
    ShellListState& state();
    const EntityCacheListReader& reader();
    UsersRepository& users();
    QCoro::Task<void> runScopedPassBody(ScopedRefreshPlan plan);
    // One full pass; failures reach the caller.
    QCoro::Task<void> runFullPass();
    // A list was applied: the open section takes the fresh data.
    void listsApplied();
    // The full pass's point list, employees and selected point reach the
    // shell before anything reads them there.
    void commitFullPassScope();

    AppShellState& shell_;
    AppShellServices& services_;
    std::unique_ptr<UsersRepository> users_;
    WorkspacePointScope passScope_;
    bool fullPassRunning_ = false;
    std::optional<Completion<void>> fullPassInFlight_;
    bool fullPassRequestedAgain_ = false;
};

}  // namespace nurv

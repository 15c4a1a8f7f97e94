/*
 * Connects the refresh passes, the report cache and the history pages to the shell: each entry
 * point hands this object to a free function, which reads and writes shell state through the
 * overrides. A full pass works on its own point scope, passScope_, which is copied from the shell
 * at the start and written back at fixed moments, so the shell does not see a half-made choice of
 * point. Code that changes lists calls listsApplied afterwards to advance the shell's list
 * generation. Optional work goes through hooks, and each is tested before it is called.
 */
#include "shell/state/shell_workspace_lists.h"

#include "cache/legacy/legacy_queue_readers.h"
#include "cache/lists/cached_client_lists.h"
#include "cache/store/rejected_server_state.h"
#include "cache/workspace/history_load_more.h"
#include "core/base/text.h"
#include "session/access/quick_actions.h"
#include "session/access/section_access.h"
#include "session/authority/account_authority.h"
#include "session/workspace/scoped_staff_refresh.h"
#include "session/workspace/users_repository.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_reload.h"
#include "sync/journal/recent_outbox_journal.h"

#include <stdexcept>
#include <utility>

namespace nurv {

namespace {

// A coroutine of its own, so that the store and the login taken by value live in its frame until
// the load has finished. The database is held by pointer and must outlive the load.
QCoro::Task<std::vector<QuickActionId>> loadQuickActionsOf(MainDatabase* database, BackendKind backend,
                                                           LoginRecord login) {
    QuickActionButtonStore choices(*database);
    co_return co_await choices.loadQuickActionsForUser(std::move(login), backend);
}

// Stands in for an empty registration hook, so the staff refresh gets a callable that completes at
// once.
QCoro::Task<void> noDeviceRegistration(std::int64_t) { co_return; }

}  // namespace

ShellWorkspaceLists::ShellWorkspaceLists(AppShellState& shell, AppShellServices& services)
    : shell_(shell), services_(services) {}

// Defined here because the unique_ptr member needs the complete UsersRepository type to delete it,
// and the header only declares that type.
ShellWorkspaceLists::~ShellWorkspaceLists() = default;

ShellListState& ShellWorkspaceLists::state() { return shell_.lists; }

const EntityCacheListReader& ShellWorkspaceLists::reader() { return services_.listReader.get(); }

// Builds the repository on first use and keeps it for the life of this object, so the pointers and
// references handed to a pass stay valid while it is suspended.
UsersRepository& ShellWorkspaceLists::users() {
    if (!users_)
        users_ = std::make_unique<UsersRepository>(services_.deviceRegistrar.get(), services_.entityCache.get());
    return *users_;
}

QCoro::Task<int> ShellWorkspaceLists::refreshServerUsers() { return users().fetchUsersFromServer(); }

void ShellWorkspaceLists::listsApplied() { ++shell_.workspaceListsGeneration; }

// Does nothing outside a full pass, where passScope_ may be out of date. It may run several times
// in one pass: if the shell has point A and the pass chose B, the first call stores A as the
// previous point and selects B, and the next finds B on both sides and leaves A in place.
void ShellWorkspaceLists::commitFullPassScope() {
    if (!fullPassRunning_) return;
    shell_.points = passScope_.points;
    shell_.employees = passScope_.employees;
    // The has_value comparison catches a change between no point and some point even if both give
    // the same key.
    if (pointIdentityKey(shell_.selectedPoint) != pointIdentityKey(passScope_.selectedPoint) ||
        shell_.selectedPoint.has_value() != passScope_.selectedPoint.has_value()) {
        shell_.previousPoint = shell_.selectedPoint;
        shell_.selectedPoint = passScope_.selectedPoint;
    }
}

// --- entry points ---

QCoro::Task<void> ShellWorkspaceLists::runScopedRefreshPass(ScopedRefreshPlan plan) {
    if (shell_.backend != BackendKind::next) {
        co_await reloadWorkspaceData(&shell_);
        co_return;
    }
    // The closure stays in this coroutine's frame until the lock's run has finished, and it hands
    // the body a copy of the plan, so the body does not depend on the caller's argument.
    ShellWorkspaceLists* self = this;
    const auto pass = [self, plan]() { return self->runScopedPassBody(plan); };
    std::exception_ptr failure;
    try {
        co_await shell_.workspaceDataLock.run<void>("workspace_data", pass);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on failure too, since a pass that threw may already have replaced some lists. The
    // exception is kept and thrown again only after the generation has moved.
    listsApplied();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ShellWorkspaceLists::runScopedPassBody(ScopedRefreshPlan plan) {
    co_await runScopedBackgroundRefresh(*this, reader(), services_.outbox.get(), shell_.clock(), std::move(plan));
}

// The first caller runs the loop and owns the completion; later callers only set a flag and wait.
// Three callers arriving during one pass therefore share a single extra pass, not three. The
// completion is settled after the loop, so a caller that arrives during the extra pass prolongs
// the wait of the earlier ones as well.
QCoro::Task<void> ShellWorkspaceLists::refreshFully() {
    // One pass at a time: the pass lets the loop turn between its steps,
    // and a second pass run meanwhile (the refresh scheduler's runs outside
    // the workspace data lock) would interleave its writes with the first's.
    // A caller that comes while a pass runs waits for it and for one more
    // pass, which reads what was written since the running one began.
    if (fullPassInFlight_) {
        fullPassRequestedAgain_ = true;
        // A local copy, because the member is reset before the completion is settled and must not
        // be read after the wait.
        const Completion<void> running = *fullPassInFlight_;
        co_await running;
        co_return;
    }
    Completion<void> done;
    fullPassInFlight_ = done;
    std::exception_ptr failure;
    do {
        // Cleared before the pass starts, so that a request made while it runs is still seen by
        // the loop condition.
        fullPassRequestedAgain_ = false;
        try {
            co_await runFullPass();
        } catch (...) {
            failure = std::current_exception();
        }
    } while (!failure && fullPassRequestedAgain_ && !shell_.nextLoad.turns.stopped());
    // Reset before the completion is settled, so a waiter that resumes and asks again starts a new
    // pass instead of waiting on a finished one.
    fullPassInFlight_.reset();
    if (failure) {
        done.setError(failure);
        std::rethrow_exception(failure);
    }
    done.setValue();
}

QCoro::Task<void> ShellWorkspaceLists::runFullPass() {
    // The scope is copied before the flag is set, because from then on pointScope() returns this
    // copy without reading the shell again.
    passScope_ = shell_.pointScope();
    fullPassRunning_ = true;
    std::exception_ptr failure;
    try {
        MainDatabase& database = services_.syncTransport.get().database();
        // Holds the reader, repository and database for the pass and lives in this frame across
        // the wait.
        const FullRefreshServices services{reader(), users(), database, shell_.clock(), &shell_.nextLoad.turns};
        co_await refreshWorkspaceFully(*this, services);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before the flag is cleared, since the commit returns early without it. It also
    // runs after a failure, so the scope reached up to that point still gets to the shell.
    commitFullPassScope();
    fullPassRunning_ = false;
    listsApplied();
    if (failure) std::rethrow_exception(failure);
}

// The legacy backend leaves at once. An exception from the cache refresh goes straight to the
// caller, and the generation then stays as it was.
QCoro::Task<void> ShellWorkspaceLists::refreshReports(bool notify) {
    if (shell_.backend != BackendKind::next) co_return;
    co_await refreshReportCache(*this, reader(), shell_.clock(), nullptr, notify);
    listsApplied();
}

// The history pages are read and applied in one turn of the event loop.
// The legacy backend has no history pages and keeps its own lists.
void ShellWorkspaceLists::loadNextRepairHistoryPage() {
    if (shell_.backend != BackendKind::next) return;
    // The namespace is spelled out because the member of the same name hides the free function;
    // the same holds for the other calls written this way.
    nurv::loadNextRepairHistoryPage(*this, reader());
    listsApplied();
}

void ShellWorkspaceLists::loadNextRentalHistoryPage() {
    if (shell_.backend != BackendKind::next) return;
    nurv::loadNextRentalHistoryPage(*this, reader());
    listsApplied();
}

void ShellWorkspaceLists::loadMoreCashShifts() { nurv::loadMoreCashShifts(*this); }

void ShellWorkspaceLists::loadMoreCashOperations() { nurv::loadMoreCashOperations(*this); }

// --- WorkspaceListsShell ---

std::optional<RentalPoint> ShellWorkspaceLists::scopedPointOfWorkspace() {
    return nurv::scopedPointOfWorkspace(shell_.pointScope());
}

WorkspaceLists& ShellWorkspaceLists::workspaceLists() { return state().workspace; }

std::vector<CashIncomeRecord> ShellWorkspaceLists::listRentalIncomeOperations(
    const std::set<std::string>& groupIds, const std::map<std::string, RentalPoint>& points) {
    // Without the hook the result is an empty list, not a failure.
    if (!hooks.listRentalIncomeOperations) return {};
    return hooks.listRentalIncomeOperations(groupIds, points);
}

std::vector<ClientPhotoOutboxRow> ShellWorkspaceLists::listClientPhotoOutbox() {
    // Both backends queue their client photos in the same table.
    return listLegacyClientPhotoOutbox(services_.syncTransport.get().database());
}

void ShellWorkspaceLists::collectOnlineRequestKeys() { shell_.collectOnlineRequestKeys(); }

// Advances the shell's own list generation first, then the separate reload step if one is plugged
// in.
void ShellWorkspaceLists::bumpWorkspaceRefreshGeneration() {
    listsApplied();
    if (shell_.reloadSteps.bumpWorkspaceRefreshGeneration) shell_.reloadSteps.bumpWorkspaceRefreshGeneration();
}

bool ShellWorkspaceLists::usesNextBackend() { return shell_.backend == BackendKind::next; }

bool ShellWorkspaceLists::isShellOpen() { return shell_.mounted(); }

void ShellWorkspaceLists::showStatusNotice(const std::string& text) {
    listsApplied();
    AppShellState* shell = &shell_;
    // The text is captured by value, so the change does not depend on the caller's string.
    shell_.applyChange([shell, text] { shell->postStatus(text); });
}

// --- ReportCacheShell ---

ReportCacheState& ShellWorkspaceLists::reportCache() { return state().reports; }

std::optional<RentalPoint> ShellWorkspaceLists::scopedPointOfReports() {
    return nurv::scopedPointOfReports(shell_.pointScope());
}

void ShellWorkspaceLists::applyRejectedServerStateForScope() {
    nurv::applyRejectedServerStateForScope(services_.entityCache.get(), services_.authSessions.get());
}

QCoro::Task<ReportSnapshot> ShellWorkspaceLists::buildReportSnapshot(std::optional<Instant> from,
                                                                     std::optional<Instant> to,
                                                                     std::optional<RentalPoint> point,
                                                                     EntityQueryMemo& memo) {
    // Throws instead of returning an empty snapshot, so missing figures cannot pass for a report
    // of zeros.
    if (!hooks.buildReportSnapshot) throw std::runtime_error("report figures are not available in this build");
    co_return co_await hooks.buildReportSnapshot(from, to, std::move(point), memo);
}

// Prefers the employee's name and falls back to the login's full name when there is no employee or
// the name is blank after trimming: an employee named "  " with a login named " Anna " gives
// "Anna". Signed out and without a usable employee name, the result is an empty string.
std::string ShellWorkspaceLists::reportOperatorName() {
    // Kept in a local so that an employee pointer into the scope stays valid while the name is
    // read.
    const ShellPointScope scope = shell_.pointScope();
    if (const EmployeeRecord* employee = findEmployeeForCurrentUser(scope)) {
        const std::string name = trimText(employee->name);
        if (!name.empty()) return name;
    }
    return shell_.loginRecord() ? trimText(shell_.loginRecord()->fullName) : std::string();
}

bool ShellWorkspaceLists::isWorkspaceMounted() { return shell_.mounted(); }

void ShellWorkspaceLists::rebuildWorkspaceView() {
    listsApplied();
    shell_.applyChange([] {});
}

void ShellWorkspaceLists::appendDebugLog(const std::string& line) { shell_.appendDebugLog(line); }

// --- shared ---

bool ShellWorkspaceLists::isSignedIn() { return shell_.loginRecord().has_value(); }

std::int64_t ShellWorkspaceLists::loginGeneration() { return shell_.loginGeneration(); }

// Packs what the authority refresh needs into one object and moves it into the call, so its
// callbacks own what they capture by value; the shell and database are captured by pointer and
// must outlive the refresh.
QCoro::Task<void> ShellWorkspaceLists::refreshAccountAuthority() {
    AccountAuthorityShell authority;
    authority.session = &shell_.session;
    authority.store = &services_.authSessions.get();
    authority.clock = &shell_.clock();
    authority.backend = shell_.backend;
    authority.signOutForced = hooks.signOutForced;
    MainDatabase* database = &services_.syncTransport.get().database();
    // Fixed when the refresh starts, so the quick actions are loaded for that backend even if the
    // shell's backend changes meanwhile.
    const BackendKind backend = shell_.backend;
    authority.loadQuickActions = [database, backend](LoginRecord login) {
        return loadQuickActionsOf(database, backend, std::move(login));
    };
    AppShellState* shell = &shell_;
    authority.apply = [shell](LoginRecord login, std::string employeeText, std::vector<QuickActionId> actions) {
        // The login, employee text, quick actions and section are replaced within one change, not
        // one by one.
        shell->applyChange([shell, login, employeeText, actions] {
            shell->session.loginRecord = login;
            shell->sessionEmployeeText = employeeText;
            shell->quickActions = actions;
            // Comes after the login is stored, because the section is checked against the new
            // login's rights and not the old one's.
            shell->selectedSection =
                ensureSectionAccessible(&*shell->session.loginRecord, shell->selectedSection, shell->backend);
        });
    };
    co_await nurv::refreshAccountAuthority(std::move(authority));
}

AppSection ShellWorkspaceLists::selectedSection() { return shell_.selectedSection; }

// --- ScopedRefreshShell ---

QCoro::Task<void> ShellWorkspaceLists::refreshClientsScope(EntityQueryMemo& memo) {
    if (hooks.refreshClientsScope) {
        co_await hooks.refreshClientsScope(memo);
        co_return;
    }
    // Runs only without a hook, which otherwise takes over the whole reload. The list read here is
    // bounded by kCachedListCap.
    state().clients = listCachedClients(reader().store(), shell_.clock(), kCachedListCap, &memo);
}

QCoro::Task<void> ShellWorkspaceLists::refreshCashAndReportsScope(EntityQueryMemo& memo) {
    if (hooks.refreshCashAndReportsScope) co_await hooks.refreshCashAndReportsScope(memo);
}

// Builds the callbacks for the staff refresh and waits for it. The memo belongs to the running
// pass and is captured by pointer, so the callbacks must not be kept beyond this call.
QCoro::Task<void> ShellWorkspaceLists::refreshScopedStaff(EntityQueryMemo& memo) {
    ScopedStaffShell staff;
    staff.session = &shell_.session;
    staff.releaseClientDirectory = hooks.releaseClientDirectory;
    const EntityCacheListReader* listReader = &reader();
    EntityQueryMemo* passMemo = &memo;
    staff.listEmployees = [listReader, passMemo] { return listReader->listCachedEmployees(*passMemo); };
    UsersRepository* repository = &users();
    staff.listUsers = [repository] { return repository->listCachedUsers(); };
    ShellWorkspaceLists* self = this;
    staff.refreshAccountAuthority = [self] { return self->refreshAccountAuthority(); };
    staff.refreshScopedUserAccess = [self] { return self->refreshScopedUserAccess(); };
    AppShellState* shell = &shell_;
    staff.selectedPointOutOfScope = [shell] {
        const ShellPointScope scope = shell->pointScope();
        // With no point selected the answer is false: nothing is out of scope when nothing is
        // chosen.
        return scope.selectedPoint.has_value() && !isPointInUserScope(scope, scope.selectedPoint);
    };
    staff.setStaffLists = [shell](std::vector<EmployeeRecord> employees, std::vector<UserRecord> users) {
        shell->employees = std::move(employees);
        shell->lists.users = std::move(users);
    };
    staff.ensureSyncDeviceRegistration =
        hooks.ensureSyncDeviceRegistration ? hooks.ensureSyncDeviceRegistration : noDeviceRegistration;
    staff.followSelections = [shell] {
        // A null login means signed out; dereferencing the empty optional would be undefined.
        const LoginRecord* login = shell->loginRecord() ? &*shell->loginRecord() : nullptr;
        shell->selectedSection = ensureSectionAccessible(login, shell->selectedSection, shell->backend);
        // The payroll figures read the employees and users just replaced.
        if (shell->reloadSteps.markPayrollDataStale) shell->reloadSteps.markPayrollDataStale();
    };
    co_await nurv::refreshScopedStaff(std::move(staff));
}

WorkspaceJournalState& ShellWorkspaceLists::journalState() { return state().journal; }

void ShellWorkspaceLists::refreshOpenClientDialog() {
    if (hooks.refreshOpenClientDialog) hooks.refreshOpenClientDialog();
}

// --- FullRefreshShell ---

void ShellWorkspaceLists::loadGlobalSettingsCategories() {
    if (hooks.loadGlobalSettingsCategories) hooks.loadGlobalSettingsCategories();
}

FullRefreshState& ShellWorkspaceLists::fullRefreshState() { return shell_.fullRefresh; }

// During a full pass every call returns the same object, so changes made through the reference add
// up until they are committed. Outside a pass each call overwrites it from the shell, so a
// reference kept from an earlier call sees the new values and loses its edits.
WorkspacePointScope& ShellWorkspaceLists::pointScope() {
    if (!fullPassRunning_) passScope_ = shell_.pointScope();
    return passScope_;
}

QCoro::Task<void> ShellWorkspaceLists::refreshScopedUserAccess() {
    // The hook works on the shell's state, so the points and selection of the pass have to be
    // there first. Without a running full pass, as when the scoped staff refresh calls this, the
    // commit does nothing.
    commitFullPassScope();
    if (hooks.refreshScopedUserAccess) co_await hooks.refreshScopedUserAccess();
    // The access rules changed the shell's scope; the pass reads it again.
    if (fullPassRunning_) passScope_ = shell_.pointScope();
}

std::string ShellWorkspaceLists::storedWorkspacePointKey() { return trimText(shell_.workspace.rememberedPointText); }

void ShellWorkspaceLists::setClients(std::vector<ClientRecord> clients) {
    // The pass has chosen its point just before.
    commitFullPassScope();
    state().clients = std::move(clients);
}

void ShellWorkspaceLists::updateEditorPoints() {
    if (hooks.updateEditorPoints) hooks.updateEditorPoints();
}

QCoro::Task<void> ShellWorkspaceLists::reloadDashboardTasks(std::optional<RentalPoint> point) {
    if (hooks.reloadDashboardTasks) co_await hooks.reloadDashboardTasks(std::move(point));
}

QCoro::Task<std::function<void()>> ShellWorkspaceLists::loadCashData(
    std::optional<RentalPoint> point, bool allPointsToo, std::optional<std::int64_t> administratorEmployeeId) {
    // Without the hook the returned function is empty and has to be tested before it is called.
    if (!hooks.loadCashData) co_return std::function<void()>();
    co_return co_await hooks.loadCashData(std::move(point), allPointsToo, administratorEmployeeId);
}

void ShellWorkspaceLists::setUsers(std::vector<UserRecord> users) { state().users = std::move(users); }

void ShellWorkspaceLists::reloadOutboxJournal() {
    state().journal.journal = listRecentOutboxEventsForJournal(services_.syncTransport.get().database());
}

// Adds unsent events and unsent photos into one figure: 3 events and 2 photos give 5.
std::int64_t ShellWorkspaceLists::countPendingDeliveries() {
    OutboxRepository& outbox = services_.outbox.get();
    return outbox.countPendingOutboxEvents() + outbox.countPendingClientPhotos();
}

// The two counts live in different places: pending ones in the journal state, dead letters in the
// list state itself.
void ShellWorkspaceLists::setDeliveryCounts(std::int64_t pending, std::int64_t deadLetter) {
    state().journal.pendingCount = pending;
    state().deadLetterCount = deadLetter;
}

void ShellWorkspaceLists::followSelections() {
    // The selected bike, rental, booking and repair followed their lists as
    // each was applied; the selected spare part is cleared, as its list was
    // replaced.
    listsApplied();
    shell_.selectedPart.reset();
}

// --- CashHistoryShell ---

CashHistoryState& ShellWorkspaceLists::cashHistory() { return state().cash; }

CashShiftPage ShellWorkspaceLists::fetchCashShiftHistoryPage(const std::optional<Instant>& from,
                                                             const std::optional<Instant>& to,
                                                             const std::optional<RentalPoint>& point,
                                                             const std::map<std::string, RentalPoint>& pointMap,
                                                             const CashPageCursor& cursor) {
    // A missing loader reaches the caller as an exception, not as an empty page that would look
    // like a history without shifts.
    if (!hooks.fetchCashShiftHistoryPage) throw std::runtime_error("загрузка страниц кассовых смен не подключена");
    return hooks.fetchCashShiftHistoryPage(from, to, point, pointMap, cursor);
}

CashOperationPage ShellWorkspaceLists::loadCashOperationHistoryPage(const std::optional<Instant>& from,
                                                                    const std::optional<Instant>& to,
                                                                    const std::optional<RentalPoint>& point,
                                                                    const std::map<std::string, RentalPoint>& pointMap,
                                                                    const CashPageCursor& cursor) {
    // Fails in the same way as the shift loader, so an unplugged loader differs from a page with
    // no operations.
    if (!hooks.loadCashOperationHistoryPage) throw std::runtime_error("загрузка страниц операций кассы не подключена");
    return hooks.loadCashOperationHistoryPage(from, to, point, pointMap, cursor);
}

}  // namespace nurv

/*
 * Runs the shift, team, encashment and deposit-return actions of the cash section and keeps the
 * cash view of the workspace point in memory. A flow that changes a shift checks role and point,
 * settles earlier money work, refreshes and reads the stored drawer, asks the person, reads the
 * drawer again, and then stages a command and confirms it. The guard flag transition_ keeps two
 * shift changes from overlapping, while pointCash_ is the shared view that the open shift, the
 * card and the notices are read from. That view is valid for one point, so the flows reload it
 * after a write and before they depend on the shift it names. The coroutines started from buttons
 * are not awaited, so the shift actions go through wrappers that catch and report their failures.
 */
#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cache/lists/report_cache_refresh.h"
#include "cache/store/open_cash_shifts.h"
#include "cash/shifts/checks/cash_command_outcome.h"
#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/confirm/confirm_business_operation.h"
#include "cash/shifts/history/cash_row_records.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "cash/shifts/intents/cash_command_run.h"
#include "cash/shifts/intents/cash_shift_close_command.h"
#include "cash/shifts/intents/cash_shift_membership.h"
#include "cash/shifts/intents/cash_shift_open_command.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "cash/shifts/intents/scheduled_colleagues.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/dialogs/deposit_return_dialog.h"
#include "cash/shifts/screens/dialogs/encashment_dialog.h"
#include "cash/shifts/screens/dialogs/shift_colleague_dialogs.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "cash/shifts/screens/shell_cash_commands.h"
#include "cash/shifts/writes/encashment_write.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/money_format.h"
#include "core/text/redaction.h"
#include "navigation/workspace/workspace_point.h"
#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "sync/pull/authoritative_snapshot.h"
#include "ui/status/floating_snack_bar.h"

#include <QApplication>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>
#include <utility>

namespace nurv {

namespace {

// Bounds the device registration and the push of a membership confirmation, and also the drawer
// fetch in bestEffortDrawerRefresh. These steps run while a person waits at the desk, and the
// stored data serve when the fetch does not succeed.
constexpr std::chrono::seconds kShortBudget{5};
constexpr const char* kShiftNotChangedTitle = "Смена не изменена";
constexpr const char* kLoadEmployeeFirst = "Сначала загрузите или создайте сотрудника";

// The confirmation of a membership command over the shell: the short push,
// the pull, the forced reconciliations and the reload, each best effort.
class ShellMembershipConfirmation final : public BusinessConfirmationShell {
public:
    explicit ShellMembershipConfirmation(AppShellRuntime& runtime) : runtime_(runtime) {}
    QCoro::Task<void> ensureSyncDeviceRegistration() override {
        co_await runtime_.sync.ensureSyncDeviceRegistration(NetworkBudget::withoutDeadline(kShortBudget, 1), false);
    }
    QCoro::Task<void> pushOutboxEvents() override {
        // The drawer is left out of this push because stageMembership reads the point's cash
        // itself once the change is applied.
        OutboxPushParameters parameters;
        parameters.force = true;
        parameters.cycles = 2;
        parameters.probesPerCycle = 0;
        parameters.refreshDrawer = false;
        parameters.budget = NetworkBudget::withoutDeadline(kShortBudget, 1);
        static_cast<void>(co_await runtime_.sync.pushOutboxEvents(parameters));
    }
    QCoro::Task<void> pullChanges() override {
        // The budget is built from the clock at the moment of this call and not once for the whole
        // confirmation, so time already spent on the push is not counted from an earlier start.
        // The reconciliation step below does the same.
        const NetworkBudget budget = shortNetworkBudget(runtime_.state.clock().now());
        static_cast<void>(co_await runtime_.sync.pullChanges(budget, 8));
    }
    QCoro::Task<void> deliverPendingReconciliations() override {
        const NetworkBudget budget = shortNetworkBudget(runtime_.state.clock().now());
        static_cast<void>(co_await runReconciliationSnapshot(&runtime_.services.syncTransport.get(), budget, true));
    }
    QCoro::Task<void> reloadWorkspaceData() override { co_await nurv::reloadWorkspaceData(&runtime_.state); }
    void postStatus(const std::string& text) override {
        // The status is posted inside applyChange, with the text captured by value, so the closure
        // does not depend on the caller's string.
        AppShellState* shell = &runtime_.state;
        shell->applyChange([shell, text] { shell->postStatus(text); });
    }
    void showOperationError(const std::string& title, const std::string& message) override {
        // The interface returns void, so the task cannot be awaited here. A QCoro task starts
        // running when it is called and goes on after its handle is dropped, so the message is
        // still shown.
        static_cast<void>(runtime_.state.showOperationError(title, std::make_exception_ptr(StateError(message))));
    }
    void appendDebugLog(const std::string& line) override { runtime_.state.appendDebugLog(line); }

private:
    AppShellRuntime& runtime_;
};

// Builds a reader that looks up the server's answer to one operation each time it is called, not
// once now. The reader is handed to the register sync and can be called after the opening or
// closing flow has ended, so it holds its own copy of the id and a pointer to the cache, which
// must outlive it.
CashOutcomeReader outcomeReader(EntityCacheStore& cache, const std::string& operationId) {
    EntityCacheStore* store = &cache;
    return [store, operationId] { return readCashCommandServerAnswer(*store, operationId); };
}

// The key by which a loaded view and the workspace point are compared: the external id when the
// point has one, otherwise the name, normalised either way. Compare two points through this
// function on both sides, or an id would be held against a name.
std::string pointKeyOf(const RentalPoint& point) { return normalizedKey(point.external_id.value_or(point.name)); }

// Wraps a value that is already known as a task, for a callback that must return one. The employee
// is a by-value parameter and so lives in the coroutine's own frame, not in the closure that
// called it.
QCoro::Task<std::optional<EmployeeRecord>> readyEmployee(std::optional<EmployeeRecord> employee) { co_return employee; }

}  // namespace

QCoro::Task<bool> confirmShellBusinessOperation(AppShellRuntime* runtime, std::string title, std::string operationId,
                                                std::string successText) {
    // The confirmation object sits in this coroutine's frame, so the pointer passed below stays
    // valid through the await. The runtime is dereferenced without a check and must outlive the
    // whole confirmation.
    ShellMembershipConfirmation confirmation(*runtime);
    co_return co_await confirmBusinessOperation(&runtime->services.syncTransport.get().database(), &confirmation,
                                                &runtime->state.clock(), std::move(title), std::move(operationId),
                                                std::move(successText));
}

// A missing login may not open a shift. Administrator role names are accepted first; after that
// the normalised role must equal one of the listed words, English or Russian. It is an exact
// comparison, so a role that merely contains such a word is refused.
bool canOpenCashShiftRole(const LoginRecord* login) {
    if (login == nullptr) return false;
    if (isAdministratorRoleName(login->role)) return true;
    const std::string role = normalizedKey(login->role);
    for (const char* word :
         {"admin", "employee", "manager", "staff", "owner", "сотрудник", "администратор", "менеджер", "владелец"})
        if (role == word) return true;
    return false;
}

// Formats the instant in the time zone of this computer. An instant of 09:05 UTC gives "12:05" on
// a machine set to UTC+3.
std::string localTimeHHMM(const Instant& at) {
    return QDateTime::fromMSecsSinceEpoch(at.millisSinceEpoch())
        .toLocalTime()
        .toString(QStringLiteral("HH:mm"))
        .toStdString();
}

ShellCashShiftFlows::ShellCashShiftFlows(CashShiftShellServices& services) : services_(services) {}

ShellCashShiftFlows::~ShellCashShiftFlows() = default;

// Scope guard of a shift change. It remembers the flag's earlier value before raising it, because
// guards nest: openCashShift holds one while the colleagues it offers are added through
// stageMembership, which makes another. The inner guard then puts back true, not false, and the
// outer flow stays protected.
ShellCashShiftFlows::Run::Run(bool& flag, AppShellRuntime& runtime) : flag_(flag), previous_(flag), runtime_(runtime) {
    flag_ = true;
    ++runtime_.state.flowsConfirmingTheirOwn;
}

// Runs on every way out of the flow, early co_return and exception included. The counter is
// lowered before the stored operations are sent, so that this flow no longer counts as confirming
// its own when the sending is requested.
ShellCashShiftFlows::Run::~Run() {
    flag_ = previous_;
    --runtime_.state.flowsConfirmingTheirOwn;
    runtime_.sendStoredOperationsSoon();
}

// Dialogs are parented to the window of the context widget, or to the active window when that
// widget is gone or was not set. The result can be null if no window is active, and the QPointer
// turns null by itself if the window is destroyed during a dialog.
QPointer<QWidget> ShellCashShiftFlows::dialogContext() const {
    if (!context_.isNull()) return QPointer<QWidget>(context_->window());
    return QPointer<QWidget>(QApplication::activeWindow());
}

// The store is created on first use and then kept, so the raw pointers the command builders
// capture stay valid as long as this object keeps it.
BusinessOperationStore& ShellCashShiftFlows::store() {
    if (!store_) {
        store_ = shellBusinessOperationStore(services_.runtime);
    }
    return *store_;
}

// Reads the flag that runAndConfirmShiftCommand raises while a command is being staged; shiftState
// uses it to disable the card's actions.
bool ShellCashShiftFlows::commandInFlight() const {
    return const_cast<CashShiftShellServices&>(services_).settlementView().cashCommandInFlight();
}

bool ShellCashShiftFlows::isSuperAdmin() const {
    const std::optional<LoginRecord> login = services_.runtime.state.loginRecord();
    return login && isSuperAdminLogin(&*login);
}

void ShellCashShiftFlows::postStatus(const std::string& text) {
    AppShellState* shell = &services_.runtime.state;
    shell->applyChange([shell, text] { shell->postStatus(text); });
}

// Wraps plain text in a StateError so that a refusal takes the same display path as a real
// exception. The task is started and not awaited, so the caller goes on at once.
void ShellCashShiftFlows::reportError(const std::string& title, const std::string& text) {
    static_cast<void>(services_.runtime.state.showOperationError(title, std::make_exception_ptr(StateError(text))));
}

// Turns an exception into the words a person sees. The log context and a sink into the debug log
// are passed along, so the technical side can be written there and not into the status line.
std::string ShellCashShiftFlows::shownFailure(const std::exception_ptr& failure, std::string_view logContext) {
    AppShellState* shell = &services_.runtime.state;
    return personRefusalShown(failure, logContext, [shell](const std::string& line) { shell->appendDebugLog(line); });
}

// The generation is raised before the empty applyChange, so whoever reacts to that change already
// finds the new number.
void ShellCashShiftFlows::rebuild() {
    AppShellState& shell = services_.runtime.state;
    ++shell.workspaceListsGeneration;
    shell.applyChange([] {});
}

std::optional<RentalPoint> ShellCashShiftFlows::workspacePoint() {
    return currentWorkspacePoint(services_.runtime.state.pointScope());
}

// Picks the point preselected in the encashment dialog. The workspace point wins; without one, a
// non-administrator gets the offered point whose name matches the open shift in the loaded cash
// view; failing that, the first offered point is taken. An empty list gives no point.
std::optional<RentalPoint> ShellCashShiftFlows::defaultEncashmentPoint(const std::vector<RentalPoint>& offered) {
    if (std::optional<RentalPoint> scoped = workspacePoint()) return scoped;
    const std::optional<LoginRecord>& login = services_.runtime.state.loginRecord();
    if (login && !isAdministratorRoleName(login->role) && pointCash_) {
        const std::optional<EmployeeShiftRecord> shift = findOpenShiftForPoint(
            pointCash_->cash.shifts, std::optional<std::string>(), pointCash_->cash.current_shift);
        // The shift carries a point name, so the full record is looked up among the offered
        // points. A shift at a point that is not offered falls through to the first entry.
        if (shift)
            for (const RentalPoint& point : offered)
                if (sameNormalisedName(point.name, shift->point_name)) return point;
    }
    if (offered.empty()) return std::nullopt;
    return offered.front();
}

std::optional<EmployeeRecord> ShellCashShiftFlows::currentEmployee() {
    const ShellPointScope scope = services_.runtime.state.pointScope();
    if (const EmployeeRecord* employee = findEmployeeForCurrentUser(scope)) return *employee;
    return std::nullopt;
}

// Finds the employee behind the login in up to three steps, each dearer than the last: the lists
// in memory, the lists read again from the stored rows, and the server's reference data. It stops
// at the first hit. A failed step is logged and gives no employee, not an exception, so the caller
// can refuse with its own text.
QCoro::Task<std::optional<EmployeeRecord>> ShellCashShiftFlows::resolveActingEmployee() {
    if (std::optional<EmployeeRecord> found = currentEmployee()) co_return found;
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Reading again can help only if the account names an employee at all; without an employee id,
    // or on another backend, there is nothing to look for.
    if (!login || !login->employeeId || shell.backend != BackendKind::next) co_return std::nullopt;
    // The account names an employee the workspace lists do not hold yet:
    // the lists are read again from the stored rows once.
    std::exception_ptr failure;
    try {
        co_await reloadWorkspaceData(&shell);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        shell.appendDebugLog("account_employee:reload skipped error=" + failureText(failure));
        co_return std::nullopt;
    }
    if (std::optional<EmployeeRecord> found = currentEmployee()) co_return found;
    // The last step needs the network, so it is skipped unless the API is known to be online.
    // Otherwise an offline desk would wait here before it hears the refusal.
    if (shell.apiStatus != ApiConnectionStatus::online) co_return std::nullopt;
    // Online, and the stored rows still lack the employee: the server's
    // reference data are loaded once and the lists read again.
    try {
        co_await services_.runtime.sync.fetchAndImportBootstrap();
        co_await reloadWorkspaceData(&shell);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        shell.appendDebugLog("account_employee:bootstrap_recovery skipped error=" + failureText(failure));
        co_return std::nullopt;
    }
    co_return currentEmployee();
}

// Tells two cases apart: the account names an employee whose card is not loaded yet, where waiting
// for the sync helps, and the account names none, where only a super administrator can help.
std::string ShellCashShiftFlows::bindingMissingMessage() {
    const std::optional<LoginRecord>& login = services_.runtime.state.loginRecord();
    if (login && login->employeeId)
        return "Аккаунт привязан к сотруднику, но его карточка ещё не загружена в локальный кэш. Дождитесь "
               "синхронизации и повторите действие.";
    return "Аккаунт не привязан к сотруднику. Обратитесь к суперадмину.";
}

// Answers from the loaded view without reading the cache or the server. If the person has switched
// to another point since the last load, the keys differ and there is no shift, even if the old
// point has one. Flows that need a current answer therefore await reloadPointCash first.
std::optional<EmployeeShiftRecord> ShellCashShiftFlows::openShiftOfWorkspacePoint() {
    const std::optional<RentalPoint> point = workspacePoint();
    if (!point || !pointCash_ || pointKeyOf(pointCash_->point) != pointKeyOf(*point)) return std::nullopt;
    return findOpenShiftForPoint(pointCash_->cash.shifts, point, pointCash_->cash.current_shift);
}

QCoro::Task<CashListBundle> ShellCashShiftFlows::loadCashOf(RentalPoint point, std::optional<std::int64_t> employeeId,
                                                            std::exception_ptr* drawerFailure) {
    // The range starts and ends on the same instant, the start of today, so the journals cover the
    // current day. The drawerFailure pointer receives a drawer error separately from the exception
    // of the whole load, and must stay valid until the task ends.
    ScopedCashDataOptions options;
    options.point = point;
    options.from = startOfToday(services_.runtime.state.clock());
    options.to = options.from;
    options.employeeId = employeeId;
    options.drawerFailure = drawerFailure;
    co_return co_await loadScopedCashData(services_.sources(), options);
}

bool ShellCashShiftFlows::needsPointCashReload() {
    // While a read is running the answer is no, otherwise each repaint could ask for one more
    // read.
    if (reloading_) return false;
    AppShellState& shell = services_.runtime.state;
    const std::optional<RentalPoint> point = workspacePoint();
    // With no workspace point a reload is wanted only to drop a view left from an earlier point;
    // once it has been dropped there is nothing more to do.
    if (!point) return pointCash_.has_value();
    // The view is stale if it is absent, belongs to another point, was read under another login,
    // or was read before the cash data version moved.
    return !pointCash_ || pointKeyOf(pointCash_->point) != pointKeyOf(*point) ||
           loadedLogin_ != shell.loginGeneration() || loadedCashVersion_ != shell.lists.cash.cashDataVersion;
}

QCoro::Task<void> ShellCashShiftFlows::reloadPointCash() {
    // One read at a time. A caller that comes while one runs waits for it
    // and for one more read: the running one may have started before what
    // the caller wrote (a flow reads the point's shift right after), and
    // returning at once would leave it the read from before.
    if (pointCashRead_) {
        pointCashReadAgain_ = true;
        // The completion is copied before the wait because the running reader clears
        // pointCashRead_ before it completes. The copy keeps the waiter attached to the same
        // completion.
        const Completion<void> running = *pointCashRead_;
        co_await running;
        co_return;
    }
    Completion<void> done;
    pointCashRead_ = done;
    // The request flag is cleared before each read, so a caller arriving during that read sets it
    // again and gets a later one. Callers share the extra round: if three arrive during the first
    // read, two reads run in all and the three resume together after the second.
    do {
        pointCashReadAgain_ = false;
        co_await readPointCash();
    } while (pointCashReadAgain_);
    // The member is cleared before the waiters are released. A resumed waiter that asks for
    // another reload then starts a new read and does not wait on one that has already ended.
    pointCashRead_.reset();
    done.setValue();
}

// Reads the workspace lists, then the point's cash, and posts the text last, so the message
// appears once the new figures are there. The text is taken by value because submitEncashment
// starts this task without awaiting it.
QCoro::Task<void> ShellCashShiftFlows::reloadAfterCashWrite(std::string doneText) {
    co_await reloadWorkspaceData(&services_.runtime.state);
    co_await reloadPointCash();
    postStatus(doneText);
}

QCoro::Task<void> ShellCashShiftFlows::readPointCash() {
    AppShellState& shell = services_.runtime.state;
    // The login generation and the cash version are noted before the read, not after it. If a
    // write moves the version from 7 to 8 while the read is under way, 7 stays noted here and
    // needsPointCashReload asks for another read; noting it afterwards would hide that write.
    loadedLogin_ = shell.loginGeneration();
    loadedCashVersion_ = shell.lists.cash.cashDataVersion;
    const std::optional<RentalPoint> point = workspacePoint();
    if (!point || !services_.runtime.services.entityCache.isSet()) {
        // Without a point or an entity cache there is nothing to read, so the old view is dropped
        // and cannot be taken for the present state.
        pointCash_.reset();
        co_return;
    }
    reloading_ = true;
    PointCashView view;
    view.point = *point;
    // The server's drawer failing (offline without a complete stored one,
    // refused) leaves the journals and the cached shifts to show.
    std::exception_ptr drawerFailure;
    std::exception_ptr failure;
    try {
        view.cash = co_await loadCashOf(*point, std::nullopt, &drawerFailure);
    } catch (...) {
        failure = std::current_exception();
    }
    reloading_ = false;
    std::optional<CashDrawerSnapshot> projected;
    try {
        projected = readServerDrawerForCommand(services_.runtime.services.entityCache.get(), *point);
    } catch (const std::exception& error) {
        // No stored server drawer or a broken chain: the read drawer is shown.
        shell.appendDebugLog(redactSecretText(std::string("cash screen drawer chain skipped: ") + error.what()));
    }
    if (drawerFailure) {
        shell.appendDebugLog(redactSecretText("cash screen drawer read failed: point=" + drawerPointServerId(*point) +
                                              " error=" + failureText(drawerFailure)));
    }
    if (failure) {
        shell.appendDebugLog(redactSecretText("cash screen data read failed: " + failureText(failure)));
    }
    // Three outcomes follow. If the load worked and the stored drawer could be projected, the
    // projection is shown, even when fetching the server's drawer failed. If there is no
    // projection but both reads were clean, the loaded drawer is shown. In the remaining cases the
    // sum is marked unknown and a text explains why.
    if (projected && !failure) {
        // One drawer for the whole section: the stored server drawer with
        // the undelivered cash operations, and the shift it names.
        view.drawer = *projected;
        view.cash.drawer = *projected;
        if (const std::optional<EmployeeShiftRecord> active =
                activeShiftFromDrawer(view.cash.shifts, std::nullopt, *projected)) {
            view.cash.current_shift = active;
            // The shifts list and every dialog that reads it expect the
            // same drawer.
            for (EmployeeShiftRecord& shift : view.cash.shifts) {
                if (shift.local_shift_id == active->local_shift_id) shift.cash_expected = active->cash_expected;
            }
        }
        if (projected->open_shift_id)
            view.discrepancy = pendingShiftDiscrepancy(services_.runtime.services.entityCache.get(),
                                                       normalizedKey(*projected->open_shift_id));
    } else if (!failure && !drawerFailure) {
        view.drawer = view.cash.drawer;
    } else {
        // An unknown drawer is marked as such so that its default amount is not shown as a real
        // balance.
        view.drawerKnown = false;
        view.failure = "Не удалось получить кассу точки «" + point->name +
                       "». Показаны данные этого компьютера; сумма в кассе появится после связи с сервером.";
    }
    // The finished view replaces the old one in a single step, after the awaits. Until then the
    // screen and openShiftOfWorkspacePoint go on with the previous view, so no half-filled state
    // is seen.
    pointCash_ = std::move(view);
    rebuild();
}

QCoro::Task<bool> ShellCashShiftFlows::askServerAboutTheShift() {
    AppShellRuntime& runtime = services_.runtime;
    // The result tells closeCashShift whether the server's rows were really fetched before the
    // close. Offline and a failed pull both give false; that does not stop the close, but it
    // decides whether the person is told later that the server's check is still pending.
    if (services_.commandView().isOffline()) co_return false;
    try {
        co_await services_.commandView().ensureSyncDeviceRegistration();
        static_cast<void>(co_await runtime.sync.pullChanges(shortNetworkBudget(runtime.state.clock().now()), 8));
        co_return true;
    } catch (const std::exception& error) {
        runtime.state.appendDebugLog(std::string("shift close: the server was not asked: ") + error.what());
        co_return false;
    }
}

QCoro::Task<void> ShellCashShiftFlows::bestEffortDrawerRefresh(RentalPoint point) {
    // The device is registered before the fetch, and a failure of either step ends the attempt
    // quietly. Nothing is returned, because callers read the drawer from the cache afterwards and
    // meet a missing one there.
    try {
        co_await services_.commandView().ensureSyncDeviceRegistration();
        co_await services_.commandView().fetchCashDrawer(point, kShortBudget);
    } catch (...) {
        // Offline or refused: the stored drawer serves.
    }
}

// --- the account menu and the section's actions ---

CashPrimaryActions ShellCashShiftFlows::primaryActions() {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    CashPrimaryActions actions;
    // Taken from the loaded view, so it is false until the cash of the current workspace point has
    // been read.
    actions.shiftOpen = openShiftOfWorkspacePoint().has_value();
    actions.superAdminLogin = login && isSuperAdminLogin(&*login);
    ShellCashShiftFlows* self = this;
    actions.canCreateCash = login && canCreateInSection(&*login, "cash");
    // Button handlers drop the task, so an exception from it would reach nobody. That is why
    // opening and closing go through the Reported variants, which catch it and show it.
    actions.openShift = [self] { static_cast<void>(self->openCashShiftReported()); };
    actions.closeShift = [self] { static_cast<void>(self->closeCashShiftReported()); };
    actions.encash = [self] { static_cast<void>(self->openEncashmentDialog()); };
    actions.addExpense = [self] { static_cast<void>(self->openExpenseDialog()); };
    // For other logins the handler stays empty, and the empty handler marks the action as not
    // offered.
    if (actions.superAdminLogin) actions.adjustDrawer = [self] { static_cast<void>(self->adjustCashDrawer()); };
    return actions;
}

std::optional<ShellShiftState> ShellCashShiftFlows::shiftState() {
    AppShellState& shell = services_.runtime.state;
    // Without a login or outside the new backend there is no shift card at all, which differs from
    // a card that shows a closed shift.
    if (!shell.loginRecord() || shell.backend != BackendKind::next) return std::nullopt;
    const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
    const std::optional<EmployeeRecord> employee = currentEmployee();
    const bool open = shift && normalizedKey(shift->status) == "active";
    const bool inShift = open && employee && isEmployeeInShift(*shift, *employee);
    // Joining is offered if the point has an active shift and the login has an employee who is not
    // yet in it. Without an employee the card keeps the ordinary toggle, and openShiftCloseFlow
    // decides what to say.
    const bool canJoin = open && employee && !inShift;
    // Nothing to press while another guarded action runs: its end would
    // refuse the press without a word.
    const bool disabled = transition_ || commandInFlight() || shell.busy;
    ShellShiftState state;
    state.open = open;
    if (open) {
        const std::vector<CashShiftMember> members = activeShiftMembers(*shift);
        // A shift without a member list still shows one row, built from the shift's own employee
        // name and start time, so the team is not empty while the shift is open.
        if (members.empty()) {
            ShellTeamMember row;
            row.name = shortEmployeeName(shift->employee_name);
            if (shift->started_at) {
                if (const std::optional<Instant> at = Instant::parseIso8601(*shift->started_at))
                    row.since = localTimeHHMM(*at);
            }
            row.isMe = inShift;
            state.team.push_back(row);
        }
        // Members are matched by the employee's normalised local reference. An employee without
        // one gives an empty key, and the check for emptiness below keeps it from matching a
        // member whose id is empty too.
        const std::string own = normalizedKey(employee ? employee->local_ref.value_or("") : "");
        for (const CashShiftMember& member : members) {
            ShellTeamMember row;
            row.name = shortEmployeeName(member.employee_name);
            if (member.joined_at) row.since = localTimeHHMM(*member.joined_at);
            row.isMe = !own.empty() && own == normalizedKey(member.employee_id);
            row.pending = member.pending;
            state.team.push_back(row);
        }
    }
    ShellCashShiftFlows* self = this;
    // The label is set apart from the handler: while another action runs the button keeps its
    // words but has no toggle, so it is disabled and does not change its meaning.
    if (canJoin) state.toggleLabel = "Присоединиться к смене";
    // Someone outside an open shift joins it directly. Everyone else goes through
    // openShiftCloseFlow, which reads the drawer and only then chooses between opening, joining
    // and closing.
    if (!disabled) {
        if (canJoin)
            state.toggle = [self] { static_cast<void>(self->addEmployeesToShift()); };
        else
            state.toggle = [self] { static_cast<void>(self->openShiftCloseFlow()); };
    }
    if (open) {
        const std::optional<LoginRecord>& login = shell.loginRecord();
        // A colleague can be added by someone in the shift or by an administrator, who need not be
        // in it.
        if (inShift || (login && isAdministratorLogin(&*login))) {
            ShellShiftAction add{"add", "Добавить коллегу", {}};
            if (!disabled) add.run = [self] { static_cast<void>(self->addColleagueToShift()); };
            state.actions.push_back(add);
        }
        // Leaving needs at least two active members, because someone must remain to close the
        // shift. With one member the action is absent and the way out is to close.
        if (inShift && activeMemberCount(*shift) >= 2) {
            ShellShiftAction leave{"leave", "Уйти со смены", {}};
            if (!disabled) leave.run = [self] { static_cast<void>(self->leaveCashShift()); };
            state.actions.push_back(leave);
        }
    }
    return state;
}

// --- opening ---

QCoro::Task<bool> ShellCashShiftFlows::runAndConfirmShiftCommand(CashCommandRequest request, CashCommandBuilder builder,
                                                                 std::string confirmedText, std::string pendingText) {
    // The point chooser and the shift panel wait while the command is staged.
    services_.settlementView().setCashCommandInFlight(true);
    CashCommandOutcome outcome;
    std::exception_ptr failure;
    // A failure is kept and rethrown further down, so the in-flight flag is lowered after success
    // and after an exception alike. Otherwise the card's buttons would stay disabled after one
    // failed command.
    try {
        outcome = co_await runCashCommand(std::move(request), std::move(builder));
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag covers staging and no more. It is down before the confirmation starts, so waiting
    // for the server does not hold the point chooser.
    services_.settlementView().setCashCommandInFlight(false);
    if (failure) std::rethrow_exception(failure);
    co_return co_await confirmCashCommand(&services_.runtime.services.entityCache.get(), &services_.commandView(),
                                          std::move(outcome), std::move(confirmedText), std::move(pendingText));
}

// Opens a shift at the given point or at the workspace point. The steps go from cheap refusals to
// the settlement, the drawer, the dialogs, a second look at the drawer, the command and the
// reloads. Nothing is written before the person has decided, so leaving a dialog needs no undoing.
QCoro::Task<void> ShellCashShiftFlows::openCashShift(std::optional<RentalPoint> pointArgument) {
    if (transition_) {
        postStatus(kShiftTransitionRunningMessage);
        co_return;
    }
    // The guard is taken after the check above, so a refused second press does not touch the flag
    // of the flow already running.
    Run run(transition_, services_.runtime);
    AppShellRuntime& runtime = services_.runtime;
    AppShellState& shell = runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (!canOpenCashShiftRole(login ? &*login : nullptr)) {
        postStatus("Открывать смену могут только сотрудники и администраторы");
        co_return;
    }
    const std::optional<EmployeeRecord> employee = currentEmployee();
    if (!employee) {
        postStatus(kLoadEmployeeFirst);
        co_return;
    }
    std::optional<RentalPoint> point = pointArgument;
    // A point handed in is not used as it came: it is looked up among the points this login may
    // work with, and the record found there replaces it. If none matches, the point becomes empty
    // and the flow ends with the request to choose one.
    if (point) {
        std::optional<RentalPoint> accessible;
        for (const RentalPoint& p : pointsInUserScope(shell.pointScope()))
            if (pointMatchesSelection(p, *point)) accessible = p;
        point = accessible;
    } else {
        point = workspacePoint();
    }
    if (!point) {
        postStatus("Выберите точку для открытия смены");
        co_return;
    }
    if (shell.backend != BackendKind::next) {
        postStatus("Открытие финансовой смены требует единого серверного API. Обновите приложение и повторите.");
        co_return;
    }
    // Work still unsettled at this point must be dealt with before the drawer is read, since it
    // can change the amount the person is about to confirm. A false answer ends the flow.
    if (!co_await services_.settlement().settleBeforeMoneyAction(*point)) co_return;
    co_await bestEffortDrawerRefresh(*point);
    EntityCacheStore& cache = runtime.services.entityCache.get();
    CashDrawerSnapshot drawer;
    try {
        // The refresh above may have failed without a word, so this read is where a missing or
        // unusable stored drawer shows itself. Without a drawer there is no amount to compare with
        // the till, and the shift is not opened.
        drawer = readServerDrawerForCommand(cache, *point);
    } catch (...) {
        postStatus("Не удалось получить серверную кассу точки «" + point->name +
                   "»: " + shownFailure(std::current_exception(), "cash shift open drawer read failed:"));
        co_return;
    }
    Money expected = drawer.current_amount;
    std::optional<Money> initial;
    // A drawer that was never initialised has no balance to expect, so the person counts it first.
    // If they enter 1500, that sum becomes the expected amount in the next dialog and goes into
    // the command as the counted amount. Cancelling ends the flow.
    if (!drawer.initialized) {
        initial =
            co_await askInitialDrawerAmount(dialogContext(), employee->name, QString::fromStdString(openingCashText_));
        if (!initial) co_return;
        expected = *initial;
    }
    const std::vector<std::string> scheduled = lookupScheduledColleagues(
        cache, shell.clock(), *point, *employee, [&shell](const std::string& line) { shell.appendDebugLog(line); });
    // The dialog reports a request to switch user through a callback, separate from its result.
    // The shared flag outlives both the callback and the dialog, and it is looked at first, so
    // signing out takes precedence over a decision.
    auto switchUser = std::make_shared<bool>(false);
    OpeningReconciliationContent content{employee->name, expected, point->name, scheduled, true};
    // Closures are named before an await: a closure made inside a co_await
    // expression is destroyed twice by this compiler.
    std::function<void()> onSwitchUser = [switchUser] { *switchUser = true; };
    const std::optional<bool> decision =
        co_await openingReconciliationDialog(dialogContext(), content, std::move(onSwitchUser));
    if (*switchUser) {
        co_await runtime.session.signOut(false);
        co_return;
    }
    if (!decision) co_return;
    // The person decided by the drawer shown in the dialog, and it may have changed meanwhile. The
    // second read is held against that drawer, and an empty result stops the flow before anything
    // is staged.
    const std::optional<CashDrawerSnapshot> reread =
        co_await rereadDrawerBeforeCommand(&cache, &services_.commandView(), &shell.clock(), *point, drawer);
    if (!reread) co_return;
    // The request is made after the dialogs, so its time is that of the decision and not that of
    // the button press. Its operation id also serves later to find the server's answer.
    const CashCommandRequest request = newShiftOpenRequest(shell.clock().now());
    const bool matches = *decision;
    BusinessOperationStore* operations = &store();
    const RentalPoint opened = *point;
    const EmployeeRecord opener = *employee;
    const CashDrawerSnapshot observed = *reread;
    std::string actor;
    if (login) actor = login->fullName;
    CashCommandBuilder builder = [operations, matches, observed, opener, initial, opened, actor](
                                     std::string operationId, Instant at,
                                     std::string shiftId) -> QCoro::Task<StagedCashCommand> {
        CashShiftOpenInput input;
        input.decision = matches ? "matches" : "discrepancy";
        input.drawer = observed;
        input.employee = opener;
        // The counted sum is sent only if the drawer is still uninitialised at the second read.
        // When it already has a balance, that balance stands and the sum typed earlier is not
        // sent.
        if (!observed.initialized) input.countedAmount = initial;
        input.at = at;
        input.operationId = operationId;
        input.point = opened;
        input.shiftId = shiftId;
        input.actorName = actor;
        co_return buildCashShiftOpenCommand(*operations, input);
    };
    // The texts are named before the await (no temporaries of a conditional
    // inside a co_await expression).
    std::string confirmedText = "Смена открыта";
    std::string pendingText = "Смена открыта";
    if (!matches) {
        confirmedText = "Расхождение при открытии смены зафиксировано сервером.";
        pendingText = "Расхождение при открытии смены сохранено и отправляется на сервер.";
    }
    const bool confirmed = co_await runAndConfirmShiftCommand(request, std::move(builder), std::move(confirmedText),
                                                              std::move(pendingText));
    // The register is informed for a match and for a discrepancy alike, with that difference
    // passed on. The launch comes before the dialog below, so it does not wait for the person to
    // close it.
    if (confirmed) {
        launchRegisterShiftSync(services_.registerShiftSync(), opened, matches,
                                outcomeReader(cache, request.operationId), request.operationId, true, expected);
    }
    // A discrepancy ends the flow whether or not it was confirmed: the person is told it was
    // recorded, and neither the reloads nor the colleague picker follow.
    if (!matches) {
        co_await discrepancyRecordedDialog(dialogContext());
        co_return;
    }
    if (!confirmed) co_return;
    co_await reloadWorkspaceData(&shell);
    // Kept as the text the initial-amount question starts with the next time an uninitialised
    // drawer is met.
    openingCashText_ = formatFieldAmount(expected);
    // This must come before the colleagues are offered, because offerColleaguesAfterOpening takes
    // the new shift from the loaded view and would find none in the old one.
    co_await reloadPointCash();
    co_await offerColleaguesAfterOpening(opened, opener);
    if (shell.mounted()) shell.applyChange([&shell] { shell.selectedSection = AppSection::cash; });
}

// --- team ---

std::vector<EmployeeRecord> ShellCashShiftFlows::listShiftColleagueCandidates(const RentalPoint& point,
                                                                              const EmployeeShiftRecord& shift) {
    std::vector<EmployeeRecord> candidates;
    for (const EmployeeRecord& employee : services_.runtime.state.employees) {
        // Membership is matched by the local reference, so an employee without one could not be
        // recognised as a member afterwards and is not offered.
        if (trimText(employee.local_ref.value_or("")).empty()) continue;
        if (!employeeWorksAtPoint(&employee, &point) || isEmployeeInShift(shift, employee)) continue;
        candidates.push_back(employee);
    }
    // Sorted by name so that the pickers have a fixed order; employees of the same name keep the
    // order of the workspace list.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const EmployeeRecord& a, const EmployeeRecord& b) { return a.name < b.name; });
    return candidates;
}

QCoro::Task<void> ShellCashShiftFlows::offerColleaguesAfterOpening(RentalPoint point, EmployeeRecord opener) {
    AppShellState& shell = services_.runtime.state;
    if (shell.backend != BackendKind::next || !shell.mounted()) co_return;
    const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
    // The shift just opened may not be visible yet, or the workspace point may have changed during
    // the awaits. In either case the offer is skipped without a message, since the opening itself
    // has succeeded.
    if (!shift || normalizedKey(shift->status) != "active") co_return;
    std::vector<EmployeeRecord> choices;
    for (const EmployeeRecord& employee : listShiftColleagueCandidates(point, *shift))
        if (employee.id != opener.id) choices.push_back(employee);
    if (choices.empty()) co_return;
    std::set<std::string> scheduled;
    for (const std::string& name :
         lookupScheduledColleagues(services_.runtime.services.entityCache.get(), shell.clock(), point, opener,
                                   [&shell](const std::string& line) { shell.appendDebugLog(line); }))
        scheduled.insert(normalizedKey(name));
    // Those on the schedule come first, and names decide within each group. With Анна not
    // scheduled and Борис scheduled, Борис is listed first. The comparison uses normalised names,
    // because the schedule lookup gives names and not ids.
    std::stable_sort(choices.begin(), choices.end(), [&scheduled](const EmployeeRecord& a, const EmployeeRecord& b) {
        const bool ya = scheduled.contains(normalizedKey(a.name));
        const bool yb = scheduled.contains(normalizedKey(b.name));
        if (ya != yb) return ya;
        return a.name < b.name;
    });
    std::vector<ShiftColleagueChoice> rows;
    for (const EmployeeRecord& employee : choices)
        rows.push_back({employee.id, employee.name, scheduled.contains(normalizedKey(employee.name))});
    const std::optional<std::vector<std::int64_t>> chosen = co_await showShiftColleaguePicker(dialogContext(), rows);
    if (!chosen) co_return;
    // Colleagues are added one after another. Each addition waits for its confirmation and reloads
    // the point's cash, so the next one starts from a shift that already holds the previous
    // member.
    for (const EmployeeRecord& employee : choices) {
        if (!shell.mounted()) co_return;
        if (std::find(chosen->begin(), chosen->end(), employee.id) != chosen->end())
            co_await addEmployeesToShift(employee);
    }
}

QCoro::Task<void> ShellCashShiftFlows::stageMembership(bool join, RentalPoint point, EmployeeShiftRecord shift,
                                                       EmployeeRecord employee, bool oneself) {
    // The card's buttons stay disabled until the change is confirmed and read back.
    Run run(transition_, services_.runtime);
    // An already raised transition_ is not refused here, because this method also runs inside
    // openCashShift, which holds the flag itself. The guard above nests in that case.
    AppShellState& shell = services_.runtime.state;
    // Carries the operation id out of the action. The busy runner handles a failure under the
    // title passed to it, so an id that is still empty afterwards is the sign that nothing was
    // written and there is nothing to confirm.
    auto staged = std::make_shared<std::optional<std::string>>();
    BusinessOperationStore* operations = &store();
    ShellCashShiftFlows* self = this;
    Clock* clock = &shell.clock();
    std::function<QCoro::Task<void>()> action = [staged, operations, self, join, employee, point, shift, oneself,
                                                 clock]() -> QCoro::Task<void> {
        ShiftMembershipInput input;
        input.kind = join ? ShiftMembershipKind::join : ShiftMembershipKind::leave;
        input.employee = employee;
        // The time and the operation id are taken when the action really runs, not when it was
        // prepared.
        input.at = clock->now();
        input.operationId = newBusinessOperationUuid();
        input.point = point;
        input.shift = shift;
        *staged = joinCashShift(*operations, input);
        if (!join)
            self->postStatus("Уход со смены сохранён, ждём подтверждение сервера");
        else if (oneself)
            self->postStatus("Вход в смену сохранён, ждём подтверждение сервера");
        else
            self->postStatus(employee.name + ": добавление в смену сохранено, ждём подтверждение сервера");
        co_return;
    };
    std::optional<std::string> failureTitle = std::string(kShiftNotChangedTitle);
    co_await shell.runExclusiveBusyAction(std::move(action), std::move(failureTitle));
    if (!*staged) co_return;
    ShellMembershipConfirmation confirmation(services_.runtime);
    std::string title = "Уход со смены";
    std::string success = "Вы ушли со смены. Её закроет тот, кто остаётся.";
    // The texts set above are those of leaving. Joining oneself and adding a colleague replace
    // them, so the confirmation names the right person.
    if (join && oneself) {
        title = "Вход в смену";
        success = "Вы в смене. Рабочий день отмечен в графике.";
    } else if (join) {
        title = "Добавление в смену";
        success = employee.name + " в смене. Рабочий день отмечен в графике.";
    }
    const bool applied = co_await confirmBusinessOperation(&services_.runtime.services.syncTransport.get().database(),
                                                           &confirmation, &shell.clock(), title, **staged, success);
    // The lists are read again only once the change has been applied; an unconfirmed change leaves
    // the shown team as it was.
    if (applied) {
        co_await reloadWorkspaceData(&shell);
        co_await reloadPointCash();
    }
}

// Adds the given employee, or the logged-in one when none is given. The shift comes from the
// loaded view, so that view must belong to the current workspace point.
QCoro::Task<void> ShellCashShiftFlows::addEmployeesToShift(std::optional<EmployeeRecord> employee) {
    if (services_.runtime.state.backend != BackendKind::next) co_return;
    const std::optional<RentalPoint> point = workspacePoint();
    const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
    // Noted before the empty argument is filled in on the next line. Taken later it would be false
    // in both cases, and someone joining would read the text meant for a colleague.
    const bool oneself = !employee;
    if (!employee) employee = currentEmployee();
    if (!point || !shift || normalizedKey(shift->status) != "active") {
        reportError(kShiftNotChangedTitle, "На точке нет открытой смены.");
        co_return;
    }
    if (!employee) {
        reportError(kShiftNotChangedTitle, kLoadEmployeeFirst);
        co_return;
    }
    co_await stageMembership(true, *point, *shift, *employee, oneself);
}

QCoro::Task<void> ShellCashShiftFlows::leaveCashShift() {
    const std::optional<RentalPoint> point = workspacePoint();
    const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
    const std::optional<EmployeeRecord> employee = currentEmployee();
    if (!point || !shift || normalizedKey(shift->status) != "active" || !employee) {
        reportError(kShiftNotChangedTitle, "На точке нет открытой смены с вами.");
        co_return;
    }
    if (!services_.runtime.state.mounted()) co_return;
    // Asked after the shift and the employee are known, so nobody confirms leaving a shift that is
    // not there. The last argument below marks the person as acting for themselves.
    if (!co_await confirmShiftLeave(dialogContext())) co_return;
    co_await stageMembership(false, *point, *shift, *employee, true);
}

QCoro::Task<void> ShellCashShiftFlows::addColleagueToShift() {
    const std::optional<RentalPoint> point = workspacePoint();
    const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
    if (!point || !shift || normalizedKey(shift->status) != "active") {
        reportError(kShiftNotChangedTitle, "На точке нет открытой смены.");
        co_return;
    }
    const std::vector<EmployeeRecord> candidates = listShiftColleagueCandidates(*point, *shift);
    // An empty list means nobody else of this point can be added, which is an ordinary state and
    // gets a status line instead of an error.
    if (candidates.empty()) {
        if (services_.runtime.state.mounted()) postStatus("Все сотрудники точки уже в смене.");
        co_return;
    }
    std::vector<ShiftColleagueChoice> rows;
    // The last field is the schedule mark, which this picker does not work out, unlike the offer
    // made after opening.
    for (const EmployeeRecord& employee : candidates) rows.push_back({employee.id, employee.name, false});
    const std::optional<std::int64_t> chosen = co_await pickShiftColleague(dialogContext(), rows);
    if (!chosen || !services_.runtime.state.mounted()) co_return;
    for (const EmployeeRecord& employee : candidates)
        if (employee.id == *chosen) co_await addEmployeesToShift(employee);
}

// --- closing ---

QCoro::Task<void> ShellCashShiftFlows::openShiftCloseFlow() {
    // Returns without a message, since the card has no toggle while a change is running.
    if (transition_) co_return;
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    const std::optional<RentalPoint> point = workspacePoint();
    if (!point) {
        postStatus("Выберите конкретную точку для смены.");
        reportError("Смена не открыта",
                    "Выберите конкретную точку. Режим «Все точки» подходит для просмотра, но финансовая смена всегда "
                    "относится к одной точке.");
        co_return;
    }
    const std::optional<EmployeeRecord> employee = currentEmployee();
    // A super administrator may go on without an employee card, as closing can be done in the
    // opener's name. Other logins need one, because they act as that employee.
    if (!employee && !(login && isSuperAdminLogin(&*login))) {
        postStatus(kLoadEmployeeFirst);
        reportError("Смена не открыта", kLoadEmployeeFirst);
        co_return;
    }
    co_await bestEffortDrawerRefresh(*point);
    std::exception_ptr failure;
    try {
        const CashDrawerSnapshot drawer =
            readServerDrawerForCommand(services_.runtime.services.entityCache.get(), *point);
        co_await reloadPointCash();
        // Whether to open or close is decided by the stored server drawer, not by the list of
        // shifts on the screen. An id made of blanks counts as no open shift.
        const bool hasOpenShift = !trimText(drawer.open_shift_id.value_or("")).empty();
        const WindowsWorkflowSettings& workflows = shell.workspace.workflowSettings;
        // Each direction has its own setting. With an open shift the setting for the closing
        // window is looked at, without one that for the opening window; if it is off, the person
        // is sent to the cash section and no dialog opens.
        if (hasOpenShift ? !workflows.cashShiftCloseDialogAutomatic : !workflows.cashShiftOpenDialogAutomatic) {
            showShiftWindowDisabledNotice(hasOpenShift);
            co_return;
        }
        const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
        // An employee who is not in the open shift joins it here and does not close it for others.
        // Administrators skip this branch. If the drawer names a shift that the loaded view lacks,
        // closeCashShift is called and says that none was found.
        if (hasOpenShift && !(login && isAdministratorLogin(&*login)) && shift && employee &&
            !isEmployeeInShift(*shift, *employee)) {
            co_await addEmployeesToShift();
        } else if (hasOpenShift) {
            co_await closeCashShift();
        } else {
            co_await openCashShift(*point);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // C++ does not allow co_await inside a catch handler, so the exception is carried out of the
    // block and reported here. The Reported wrappers follow the same pattern.
    if (failure) co_await reportShiftFailure(point, failure);
}

QCoro::Task<void> ShellCashShiftFlows::reportShiftFailure(std::optional<RentalPoint> point,
                                                          std::exception_ptr failure) {
    // Failures of opening and closing meet here. With the shell gone there is nowhere to show
    // anything, so only the log gets the text. Otherwise the status line names the point and the
    // next step, and the error dialog receives the original exception.
    AppShellState& shell = services_.runtime.state;
    if (!point) point = workspacePoint();
    if (!shell.mounted()) {
        shell.appendDebugLog("cash shift flow failed: " + failureText(failure));
        co_return;
    }
    const std::string place = point ? " на точке «" + point->name + "»" : std::string();
    postStatus("Не удалось проверить состояние смены" + place +
               ". Нажмите «Синх» и повторите: " + shownFailure(failure, "cash shift check failed:"));
    std::string title = kShiftNotChangedTitle;
    co_await shell.showOperationError(std::move(title), failure);
}

QCoro::Task<void> ShellCashShiftFlows::openCashShiftReported(std::optional<RentalPoint> point) {
    std::exception_ptr failure;
    try {
        co_await openCashShift(point);
    } catch (...) {
        failure = std::current_exception();
    }
    // The point asked for is passed on, so the message names it and not the workspace point, which
    // can differ when the call comes from the snack bar.
    if (failure) co_await reportShiftFailure(point, failure);
}

QCoro::Task<void> ShellCashShiftFlows::closeCashShiftReported() {
    std::exception_ptr failure;
    try {
        co_await closeCashShift();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_await reportShiftFailure(std::nullopt, failure);
}

// Closes the shift of the workspace point. The server is asked for news and the drawer refreshed
// before anything is shown; then the shift, the closer and a possible held discrepancy are
// checked, and only after that is the person asked to count the money.
QCoro::Task<void> ShellCashShiftFlows::closeCashShift() {
    if (transition_) {
        postStatus(kShiftTransitionRunningMessage);
        co_return;
    }
    Run run(transition_, services_.runtime);
    AppShellRuntime& runtime = services_.runtime;
    AppShellState& shell = runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (shell.backend != BackendKind::next) {
        postStatus("Закрытие финансовой смены требует единого серверного API. Обновите приложение и повторите.");
        co_return;
    }
    std::optional<RentalPoint> point = workspacePoint();
    if (!point) {
        postStatus("Выберите точку для закрытия смены");
        co_return;
    }
    const std::optional<EmployeeRecord> employee = currentEmployee();
    // An administrator may close without an employee card and without being in the shift. Everyone
    // else needs both, and the second is checked once the cash has been read again.
    const bool admin = login && isAdministratorLogin(&*login);
    if (!admin && !employee) {
        postStatus(kLoadEmployeeFirst);
        co_return;
    }
    if (!co_await services_.settlement().settleBeforeMoneyAction(*point)) co_return;
    // The server first: a hold another desk recorded reaches this one only
    // with the shift's row.
    const bool serverAsked = co_await askServerAboutTheShift();
    co_await bestEffortDrawerRefresh(*point);
    EntityCacheStore& cache = runtime.services.entityCache.get();
    // Read outside a try block on purpose of the caller's handling: without a usable drawer the
    // exception leaves this method and the wrapper or openShiftCloseFlow reports it.
    const CashDrawerSnapshot drawer = readServerDrawerForCommand(cache, *point);
    // The shift looked up next comes from this fresh read, so changes brought by the pull above
    // are taken into account.
    co_await reloadPointCash();
    const std::optional<EmployeeShiftRecord> shift = openShiftOfWorkspacePoint();
    if (!admin && shift && employee && !isEmployeeInShift(*shift, *employee)) {
        postStatus("Вы не в этой смене: сначала присоединитесь к ней.");
        co_return;
    }
    if (!shift) {
        postStatus("Открытая смена не найдена");
        co_return;
    }
    // An administrator closes in the opener's name.
    std::optional<EmployeeRecord> closer;
    // For an administrator this stays empty and the opener is searched by the shift's employee id
    // in the workspace lists. If the opener is not there either, no name is available to close
    // under and the flow stops.
    if (!admin) closer = employee;
    if (!closer) {
        for (const EmployeeRecord& e : shell.employees)
            if (shift->employee_id && e.id == *shift->employee_id) closer = e;
    }
    if (!closer) {
        postStatus("Закрытие финансовой смены требует единого серверного API. Обновите приложение и повторите.");
        co_return;
    }
    const std::string shiftId = normalizedKey(shift->local_shift_id.value_or(""));
    // The shift on the screen and the one the drawer names must be the same, and the drawer must
    // carry its revision. If the view shows shift A while the drawer already names B, the close is
    // refused by an exception, so one shift's money is not closed under another's id.
    if (normalizedKey(drawer.open_shift_id.value_or("")) != shiftId || !drawer.open_shift_revision)
        throw StateError("Серверная открытая смена не совпадает с показанной. Обновите данные и откройте историю.");
    // A recorded discrepancy holds the shift until a super administrator
    // has settled it.
    if (const std::optional<PendingShiftDiscrepancy> pending = pendingShiftDiscrepancy(cache, shiftId)) {
        // The hold is read from the cache, which is why the pull has to come earlier. The refusal
        // comes before the dialog, so nobody counts the till for a close that cannot go through.
        postStatus(kShiftDiscrepancyHoldsMessage);
        reportError("Смена не закрыта", pendingShiftDiscrepancyText(*pending) + " " + kShiftDiscrepancyHoldsMessage);
        co_return;
    }
    // The last argument tells the dialog whether an evening report can be run at all, so the
    // choice is tied to a handler being present.
    const std::optional<ShiftCloseDecision> decision = co_await showShiftCloseDialog(
        dialogContext(), shift->employee_name, drawer.current_amount, static_cast<bool>(runtime.runEveningReportOnce));
    if (!decision) co_return;
    // Counting the till takes time, and the drawer may move meanwhile. It is read again and held
    // against the drawer the dialog showed; an empty result ends the close before a command
    // exists.
    const std::optional<CashDrawerSnapshot> reread =
        co_await rereadDrawerBeforeCommand(&cache, &services_.commandView(), &shell.clock(), *point, drawer);
    if (!reread) co_return;
    const CashCommandRequest request = newShiftCloseRequest(shiftId, shell.clock().now());
    BusinessOperationStore* operations = &store();
    const ShiftCloseDecision chosen = *decision;
    const CashDrawerSnapshot observed = *reread;
    const EmployeeRecord who = *closer;
    const RentalPoint closedPoint = *point;
    CashCommandBuilder builder = [operations, chosen, observed, who, closedPoint](
                                     std::string operationId, Instant at,
                                     std::string shiftIdOfRequest) -> QCoro::Task<StagedCashCommand> {
        CashShiftCloseInput input;
        input.decision = chosen.matches ? "matches" : "discrepancy";
        input.drawer = observed;
        input.employee = who;
        input.at = at;
        input.operationId = operationId;
        // The sum the person counted is stored along with the decision, so a discrepancy keeps
        // both sides: the observed drawer and the count.
        input.countedAmount = chosen.countedAmount;
        input.point = closedPoint;
        input.shiftId = shiftIdOfRequest;
        co_return buildCashShiftCloseCommand(*operations, input);
    };
    std::string confirmedText = "Смена закрыта";
    std::string pendingText = "Смена закрыта";
    if (!chosen.matches) {
        confirmedText = "Расхождение при закрытии смены зафиксировано сервером.";
        pendingText = "Расхождение при закрытии смены сохранено и отправляется на сервер.";
    }
    const bool confirmed = co_await runAndConfirmShiftCommand(request, std::move(builder), std::move(confirmedText),
                                                              std::move(pendingText));
    // Not asked before and not answered yet: the close waits for the
    // server's check of a hold another desk may have recorded (said last,
    // after the evening report's own line).
    const bool waitsForTheCheck =
        confirmed && !serverAsked &&
        readCashCommandServerAnswer(cache, request.operationId) == CashOperationOutcome::waiting;
    // The register gets the counted amount, whereas opening passes the expected one. This comes
    // before the discrepancy dialog, so the launch does not wait for it.
    if (confirmed) {
        launchRegisterShiftSync(services_.registerShiftSync(), closedPoint, chosen.matches,
                                outcomeReader(cache, request.operationId), request.operationId, false,
                                chosen.countedAmount);
    }
    // As with opening, a discrepancy ends the flow after its dialog: no reload, no evening report
    // and no note about a pending check follow.
    if (!chosen.matches) {
        co_await discrepancyRecordedDialog(dialogContext());
        co_return;
    }
    if (!confirmed) co_return;
    co_await reloadWorkspaceData(&shell);
    co_await reloadPointCash();
    if (shell.mounted()) shell.applyChange([&shell] { shell.selectedSection = AppSection::cash; });
    // The handler is tested again because awaits lie between the dialog and this line, and calling
    // an empty function would throw.
    if (chosen.eveningReport && runtime.runEveningReportOnce) {
        postStatus("Смена закрыта, открыт вечерний отчёт");
        co_await runtime.runEveningReportOnce();
    }
    if (waitsForTheCheck) postStatus(kShiftCloseWaitsForTheCheckMessage);
}

void ShellCashShiftFlows::showShiftWindowDisabledNotice(bool hasOpenShift) {
    AppShellState& shell = services_.runtime.state;
    if (!shell.mounted()) return;
    const std::string text = hasOpenShift ? "Автоматическое окно отключено. Закройте смену вручную в кассе."
                                          : "Автоматическое окно отключено. Откройте смену вручную в кассе.";
    // The cash section is selected together with the notice, since the text tells the person to
    // act there by hand.
    shell.applyChange([&shell] { shell.selectedSection = AppSection::cash; });
    postStatus(text);
    if (FloatingSnackBar* bar = services_.snackBar()) {
        // The bar is dismissed first, so this notice replaces the one on display instead of
        // waiting behind it.
        bar->dismiss();
        bar->showMessage({"cash-shift-window-disabled", text, std::chrono::seconds(4), std::nullopt, false, {}});
    }
}

// --- the requirement before a money action ---

QCoro::Task<bool> ShellCashShiftFlows::requireOpenShiftForAction(std::optional<RentalPoint> point,
                                                                 std::string actionWords) {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    OpenShiftRequirementContext context;
    context.login = login ? &*login : nullptr;
    context.clock = &shell.clock();
    // Administrators and the early refusals need no cash state.
    if (login && isAdministratorLogin(&*login)) co_return true;
    // The employee is resolved once here, possibly by way of the server, and the shared rule
    // receives the finished answer through a callback, so the lookup is not repeated.
    const std::optional<EmployeeRecord> employee = co_await resolveActingEmployee();
    context.resolveActingEmployee = [employee] { return readyEmployee(employee); };
    context.employeeBindingMissingMessage = [this] { return bindingMissingMessage(); };
    ShellCashShiftFlows* self = this;
    context.showOperationError = [self](std::string title, std::string text) { self->reportError(title, text); };
    // With no employee or no point there are no shifts to read. The shared rule is still asked,
    // because it words the refusal, and workspaceShifts is left unset on this path.
    if (!employee || !point) co_return co_await nurv::requireOpenShiftForAction(&context, point, actionWords);
    std::exception_ptr failure;
    try {
        // Settling comes before the shifts are read, since it can change what the cache holds. A
        // false answer refuses the action without a further message from this method.
        if (!co_await services_.settlement().settleBeforeMoneyAction(*point)) co_return false;
        // Every open shift of the point, an earlier day's too: that one is
        // refused with the 23:59 text rather than as missing.
        EntityCacheStore& cache = services_.runtime.services.entityCache.get();
        // The shifts are read from the stored rows and not from the loaded view, because the
        // action may concern a point other than the workspace's.
        const std::map<std::string, RentalPoint> pointMap = loadRentalPointMap(cache);
        // A point is matched to shift rows by its trimmed external id. A point without one gives
        // an empty list, not a list with an empty string, so it is not matched by a blank id.
        const CashPointIdentifiers identifiers = [](const RentalPoint& p, const std::map<std::string, RentalPoint>&) {
            const std::string id = trimText(p.external_id.value_or(std::string()));
            return id.empty() ? std::vector<std::string>{} : std::vector<std::string>{id};
        };
        std::vector<EmployeeShiftRecord> shifts;
        for (const CachedEntityRecord& row : listOpenCashShifts(cache, *point, pointMap, identifiers))
            shifts.push_back(employeeShiftFromCashShiftRow(row, pointMap));
        context.workspaceShifts = [shifts] { return shifts; };
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string pointName = point->name;
    // A failed read is not treated as a missing shift: the action is refused with its own text,
    // and no offer to open a second shift is made.
    if (failure) {
        const std::string text = "Не удалось прочитать локальную смену точки «" + pointName +
                                 "». Перезапустите НУРВ и повторите действие. Данные не потеряны.";
        reportError(kOpenShiftRefusalTitle, text);
        if (FloatingSnackBar* bar = services_.snackBar()) {
            bar->dismiss();
            bar->showMessage({"cash-shift-unreadable", text, std::chrono::seconds(7), std::nullopt, false, {}});
        }
        co_return false;
    }
    // The refusal for a missing shift also offers to open one.
    const std::vector<EmployeeShiftRecord> shifts = context.workspaceShifts();
    // Notes whether the point has an open shift at all. If the rule refuses although there is one,
    // opening another would not help, so the snack bar with its button is kept for the case where
    // none was found.
    bool counted = false;
    for (const EmployeeShiftRecord& shift : shifts) counted = counted || isOpenShiftOfPoint(shift, *point);
    const bool passed = co_await nurv::requireOpenShiftForAction(&context, point, actionWords);
    if (!passed && !counted) {
        if (FloatingSnackBar* bar = services_.snackBar()) {
            // Copied because the button can be pressed long after this coroutine has ended, when
            // its parameters no longer exist.
            const RentalPoint target = *point;
            bar->dismiss();
            bar->showMessage(
                {"cash-shift-required",
                 "Сначала откройте смену на точке «" + pointName + "» — без смены нельзя " + actionWords + ".",
                 std::chrono::seconds(6), std::string("Открыть смену"), false,
                 [self, target] { static_cast<void>(self->openCashShiftReported(target)); }});
        }
    }
    co_return passed;
}

// --- the deposit hand-back ---

QCoro::Task<void> ShellCashShiftFlows::returnRentalDeposit() {
    // Lists the rentals of the workspace point whose deposit can be handed back and closes the
    // chosen one. The candidate passed on is the one that was shown, with the revisions it had at
    // that moment.
    const std::optional<RentalPoint> point = workspacePoint();
    if (!point) {
        postStatus("Выберите точку, чтобы закрыть прокат.");
        co_return;
    }
    const std::vector<DepositReturnCandidate> candidates =
        listDepositReturnCandidates(services_.runtime.services.entityCache.get(), *point);
    DepositPayoutDialogInput input;
    input.rows = candidates;
    const std::optional<std::string> chosen = co_await showDepositReturnDialog(dialogContext(), std::move(input));
    if (!chosen) co_return;
    for (const DepositReturnCandidate& candidate : candidates)
        if (candidate.rentalId == *chosen) co_await closeRentalReturningDeposit(*point, candidate);
}

QCoro::Task<void> ShellCashShiftFlows::closeRentalReturningDeposit(RentalPoint point,
                                                                   DepositReturnCandidate candidate) {
    AppShellState& shell = services_.runtime.state;
    std::string words = "закрыть прокат";
    // The open shift is required after the choice and right before the write, since the dialog may
    // have stood open for a while.
    if (!co_await requireOpenShiftForAction(point, std::move(words))) co_return;
    const std::optional<LoginRecord> login = shell.loginRecord();
    const std::optional<EmployeeRecord> employee = currentEmployee();
    if (!employee) {
        reportError(kOpenShiftRefusalTitle, bindingMissingMessage());
        co_return;
    }
    // The shift is attached if the loaded view belongs to this point. Otherwise it stays empty, as
    // it also does for an administrator who passed the requirement with no shift open.
    std::optional<EmployeeShiftRecord> shift;
    if (pointCash_ && pointKeyOf(pointCash_->point) == pointKeyOf(point))
        shift = findOpenShiftForPoint(pointCash_->cash.shifts, std::optional<RentalPoint>(point),
                                      pointCash_->cash.current_shift);
    BusinessOperationStore* operations = &store();
    ShellCashShiftFlows* self = this;
    std::function<QCoro::Task<void>()> action = [operations, self, login, employee, point, shift, candidate,
                                                 clock = &shell.clock()]() -> QCoro::Task<void> {
        RentalCloseInputs inputs;
        // The pointer leads to the login copy held by the closure, so the closure must live until
        // the write has ended.
        inputs.login = login ? &*login : nullptr;
        inputs.administrator = login && isAdministratorLogin(&*login);
        inputs.employee = *employee;
        inputs.point = point;
        inputs.shift = shift;
        inputs.rentalId = candidate.rentalId;
        // The revisions of the rental and of its bikes are those the person saw, so the write
        // carries what the decision was based on and not a state read later.
        inputs.expectedRevision = candidate.revision;
        for (const DepositReturnItem& item : candidate.items)
            inputs.items.push_back(
                {item.itemId, item.bikeId, item.price, item.bikeRevision, std::nullopt, std::nullopt});
        inputs.occurredAt = clock->now();
        // The whole deposit goes back in cash, with no amount withheld, which is why the middle
        // field is empty.
        inputs.depositResolution = RentalCloseDepositResolution{"return", std::nullopt, std::string("cash")};
        co_await buildRentalCloseOperation(operations, std::move(inputs));
        self->postStatus(depositRentalNumber(candidate.rentalId) + " закрыт, залог " +
                         formatRublesExact(candidate.deposit) + " возвращён наличными.");
    };
    std::optional<std::string> failureTitle = std::string("Прокат не закрыт");
    co_await shell.runExclusiveBusyAction(std::move(action), std::move(failureTitle));
    // Done whether the close went through or not: the busy runner deals with the failure itself,
    // and after one the lists should show what is really stored.
    co_await reloadWorkspaceData(&shell);
    co_await reloadPointCash();
}

// --- encashment ---

QCoro::Task<void> ShellCashShiftFlows::openEncashmentDialog() {
    AppShellState& shell = services_.runtime.state;
    if (shell.employees.empty()) {
        postStatus("Сначала загрузите список сотрудников");
        co_return;
    }
    const ShellPointScope scope = shell.pointScope();
    EncashmentDialogInputs inputs;
    // Someone with access to all points chooses from the full list, others from the points in
    // their scope.
    inputs.points = userHasAllPointsAccess(scope) ? shell.points : pointsInUserScope(scope);
    if (inputs.points.empty()) {
        postStatus("Нет доступной точки для инкассации");
        co_return;
    }
    inputs.point = defaultEncashmentPoint(inputs.points);
    // Starts a read of the preselected point's drawer as the dialog is being prepared, so the till
    // the dialog asks for can be more recent than the last load.
    readServerDrawerOnOpen(inputs.point);
    inputs.employees = shell.employees;
    if (const std::optional<EmployeeRecord> own = currentEmployee()) inputs.ownEmployeeId = own->id;
    ShellCashShiftFlows* self = this;
    // This text informs and does not decide. It looks at the loaded view, so for another point it
    // reports no shift; the binding check is requireOpenShiftForAction at submission, which reads
    // the stored rows.
    inputs.shiftNotice = [self](const RentalPoint& point) -> std::string {
        std::optional<EmployeeShiftRecord> shift;
        if (self->pointCash_ && pointKeyOf(self->pointCash_->point) == pointKeyOf(point))
            shift = findOpenShiftForPoint(self->pointCash_->cash.shifts, std::optional<RentalPoint>(point),
                                          self->pointCash_->cash.current_shift);
        if (!shift)
            return "Открытая смена на выбранной точке не найдена. Администратор может провести инкассацию без смены.";
        return "Открытая смена: " +
               joinNonEmptyTexts({shift->employee_name, "ожидается " + formatRublesExact(shift->cash_expected)}, " · ");
    };
    inputs.tillOf = [self](const RentalPoint& point) { return self->tillOf(point); };
    // A copy of the list the dialog shows, so the ids chosen there are looked up among the same
    // employees even if the workspace reloads while the dialog is open.
    const std::vector<EmployeeRecord> employees = shell.employees;
    EncashmentSubmit submit = [self, employees](EncashmentChoice choice) -> QCoro::Task<bool> {
        EmployeeRecord conductor;
        EmployeeRecord taker;
        for (const EmployeeRecord& employee : employees) {
            if (choice.conductorId && employee.id == *choice.conductorId) conductor = employee;
            if (choice.takerId && employee.id == *choice.takerId) taker = employee;
        }
        // The dialog submits only an amount it has read.
        const std::optional<Money> amount = encashmentAmount(choice.amountText);
        if (!amount) co_return false;
        co_return co_await self->runEncashmentWithShiftCheck(*choice.point, *amount, conductor, taker, choice.comment);
    };
    co_await showEncashmentDialog(dialogContext(), std::move(inputs), std::move(submit));
}

// The amount in the drawer, or nothing when it is unknown: no cache, no usable stored drawer, or
// one not initialised. Unknown must not be turned into zero, as a limit of zero would refuse every
// encashment at that point.
std::optional<Money> ShellCashShiftFlows::tillOf(const RentalPoint& point) {
    if (!services_.runtime.services.entityCache.isSet()) return std::nullopt;
    try {
        const CashDrawerSnapshot drawer =
            readServerDrawerForCommand(services_.runtime.services.entityCache.get(), point);
        if (!drawer.initialized) return std::nullopt;
        return drawer.current_amount;
    } catch (const std::exception& error) {
        // No stored drawer of the point: the server holds the bound.
        services_.runtime.state.appendDebugLog(std::string("encashment till unknown: ") + error.what());
        return std::nullopt;
    }
}

QCoro::Task<bool> ShellCashShiftFlows::runEncashmentWithShiftCheck(RentalPoint point, Money amount,
                                                                   EmployeeRecord conductor, EmployeeRecord taker,
                                                                   std::string comment) {
    // The cheapest check comes first: zero and negative sums are refused before the shift
    // requirement, which may go to the network.
    if (!amount.isPositive()) {
        postStatus("Укажите сумму инкассации");
        co_return false;
    }
    std::string words = "провести инкассацию";
    if (!co_await requireOpenShiftForAction(point, std::move(words))) co_return false;
    // No more than the till holds, as the drawer stands now.
    if (const std::optional<Money> till = tillOf(point)) {
        // The till is read after the shift requirement, whose settling may have changed it. With
        // 5000 in the till, taking 6000 is refused here; when the till is unknown this check is
        // skipped and the sum goes on to the write.
        if (const std::optional<std::string> refusal = encashmentAboveTillRefusal(amount, *till)) {
            postStatus(*refusal);
            reportError("Инкассация не проведена", *refusal);
            co_return false;
        }
    }
    co_return co_await submitEncashment(std::move(taker), std::move(comment), std::move(conductor), std::move(point),
                                        amount);
}

QCoro::Task<bool> ShellCashShiftFlows::submitEncashment(EmployeeRecord taker, std::string comment,
                                                        EmployeeRecord conductor, RentalPoint point, Money amount) {
    AppShellState& shell = services_.runtime.state;
    const bool next = shell.backend == BackendKind::next;
    // The new backend identifies a point by its external id, so one without it cannot take an
    // encashment there. The legacy path does not ask for it.
    if (next && trimText(point.external_id.value_or("")).empty()) {
        postStatus(kEncashmentPointWithoutIdMessage);
        co_return false;
    }
    // Receives the result text of the write from inside the action. Still empty after the busy
    // runner means nothing was recorded, and the method then returns false.
    auto recorded = std::make_shared<std::optional<std::string>>();
    const std::optional<LoginRecord> login = shell.loginRecord();
    EncashmentTarget target;
    // One of the two destinations is set, never both: the operation store for the new backend, or
    // the local database with the legacy device id.
    if (next) {
        target.next = &store();
    } else {
        target.legacy = &services_.runtime.services.syncTransport.get().database();
        target.deviceId = shell.legacyDeviceId;
    }
    Clock* clock = &shell.clock();
    std::function<QCoro::Task<void>()> action = [recorded, login, target, clock, point, amount, conductor, taker,
                                                 comment]() -> QCoro::Task<void> {
        EncashmentInput input;
        // Points into the closure's own copy of the login, which stays alive while the action
        // runs; the caller's variables are not touched.
        input.login = login ? &*login : nullptr;
        input.amount = amount;
        input.taker = taker;
        input.comment = comment;
        input.hander = conductor;
        input.point = point;
        *recorded = writeEncashment(target, *clock, input);
        co_return;
    };
    co_await shell.runExclusiveBusyAction(std::move(action));
    if (!*recorded) co_return false;
    if (shell.mounted()) shell.applyChange([&shell] { shell.selectedSection = AppSection::cash; });
    // The reload is started and not awaited, so the dialog learns at once that the encashment was
    // recorded. The text is copied into the task's frame and posted when the new figures have been
    // read.
    static_cast<void>(reloadAfterCashWrite(**recorded));
    co_return true;
}

}  // namespace nurv

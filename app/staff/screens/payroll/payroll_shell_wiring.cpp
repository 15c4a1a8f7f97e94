/*
 * Connects the payroll advance and salary payout flows to the running shell. Two adapter classes
 * answer the flows' questions and carry out their effects by forwarding to the shell state, the
 * cash services, the rules client and the operation store. The services object creates that client
 * and store on first use and keeps them, while a fresh adapter is made for each dialog or payout.
 * Installation wraps the cash section's action provider in a closure that also owns the services,
 * so the raw pointers handed to dialog callbacks depend on that closure staying in the runtime.
 * The services must exist before the payroll section is installed, because it receives them.
 */
#include "staff/screens/payroll/payroll_shell_wiring.h"

#include "cash/shifts/history/scoped_cash_data.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/cash_command_settlement.h"
#include "cash/shifts/screens/shell_cash_commands.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "navigation/workspace/section_rights.h"
#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"
#include "session/signin/sync_device_registrar.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "staff/screens/payroll/payroll_advance_dialog.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/salary_payout_dialogs.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {

// Shared by the drawer read behind the dialog's cash line and the one the advance flow makes, so
// both pass the same five seconds.
constexpr std::chrono::seconds kAdvanceDrawerFetch{5};

// The shell's one shared session refresh; its result is read from the store.
QCoro::Task<void> refreshThrough(SyncDeviceRegistrar* registrar) { co_await registrar->sharedSessionRefresh(); }

// The shell's side of the advance: its state, guard, settlement and drawer.
class ShellPayrollAdvance : public PayrollAdvanceShell {
public:
    // The adapter stores references and owns nothing: the services, and the runtime reached
    // through their cash part, must outlive it. The cash pointer is dereferenced here, so it must
    // already be set.
    explicit ShellPayrollAdvance(PayrollShellServices& services)
        : services_(services), runtime_(services.cash->runtime), shell_(runtime_.state) {}

    // Asked through the port so that a flow resuming after a wait can find out whether the shell
    // is still there.
    bool mounted() override { return shell_.mounted(); }
    bool guardedActionRunning() override { return shell_.busy; }
    bool nextBackend() override { return shell_.backend == BackendKind::next; }
    // The nurv:: prefix is required because this method hides the free function of the same name.
    // A signed-out shell gives false before the login pointer is passed on.
    bool canPaySalaryFromCash() override { return login() && nurv::canPaySalaryFromCash(login()); }
    bool mayCreateInSection(const std::string& section) override {
        return login() && canCreateInSection(login(), section);
    }
    bool pointInScope(const RentalPoint& point) override {
        return isPointInUserScope(shell_.pointScope(), std::optional<RentalPoint>(point));
    }
    bool superAdministrator() override { return login() && isSuperAdminRoleWord(login()->role); }
    // Gives a borrowed pointer into the shell's own record, or null when nobody is signed in. It
    // is not a copy, so ask again after a suspension instead of keeping it.
    const LoginRecord* login() override { return shell_.loginRecord() ? &*shell_.loginRecord() : nullptr; }
    std::optional<EmployeeRecord> employeeOfCurrentUser() override {
        // The found record points into the scope, so the scope is kept here.
        const ShellPointScope scope = shell_.pointScope();
        const EmployeeRecord* found = findEmployeeForCurrentUser(scope);
        // Copies the record out before the local scope is destroyed; returning the pointer would
        // leave it dangling.
        return found ? std::optional<EmployeeRecord>(*found) : std::nullopt;
    }
    void postStatus(const std::string& text) override {
        // The closure holds the state pointer and its own copy of the text, so it depends on
        // neither this adapter nor the caller's string.
        AppShellState* shell = &shell_;
        shell->applyChange([shell, text] { shell->postStatus(text); });
    }
    std::string statusText() override { return shell_.statusMessage(); }
    void appendDebugLog(const std::string& line) override { shell_.appendDebugLog(line); }
    Instant now() override { return shell_.clock().now(); }
    QCoro::Task<bool> settlePendingCashCommands(RentalPoint point) override {
        return services_.cash->settlement().settlePendingCashCommands(std::move(point));
    }
    QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string employeeServerId,
                                                           std::string monthKey) override {
        return services_.client().loadPayrollCalculation(std::move(employeeServerId), std::move(monthKey));
    }
    QCoro::Task<std::optional<std::string>> askAdvanceOverrideReason(std::string prompt) override {
        return nurv::askAdvanceOverrideReason(services_.view, std::move(prompt));
    }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> body) override {
        return shell_.runExclusiveBusyAction(std::move(body));
    }
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerState(RentalPoint point) override {
        return services_.cash->drawers().fetchCashDrawerState(std::move(point), 1, kAdvanceDrawerFetch);
    }
    StagedCashCommand stageAdvance(PayrollAdvanceStagingInput input) override {
        return stagePayrollAdvanceCommand(services_.store(), input);
    }
    QCoro::Task<void> syncCashOperationAndDrawer(RentalPoint point, std::string operationId) override {
        return services_.cash->settlement().syncCashOperationAndDrawer(std::move(point), std::move(operationId));
    }
    bool isCashCommandSettled(const std::string& operationId) override {
        return nurv::isCashCommandSettled(runtime_.services.entityCache.get(), operationId);
    }
    // The id is taken by value because the coroutine suspends before using it; a reference could
    // outlive the caller's string. The adapter must also stay alive across that wait, since
    // runtime_ is read afterwards.
    QCoro::Task<void> clearSettledCashCommandIntent(std::string operationId) override {
        co_await waitForNextFrame();
        nurv::clearSettledCashCommandIntent(runtime_.services.entityCache.get(), operationId);
    }
    // Builds the expense from the request and the current login and queues it in the sync
    // transport's database, without going through the operation store that stageAdvance uses.
    void queueLegacyAdvanceExpense(const PayrollAdvanceRequest& request, const std::string& comment) override {
        LegacyExpenseInput input;
        input.login = login();
        input.amount = request.amount;
        input.category = "Аванс";
        input.comment = comment;
        // The day is taken in local time, so an instant of 22:30 UTC on the 4th is recorded as the
        // 5th for a user at UTC+3.
        input.date = formatDateYmd(request.date.toLocal());
        input.employee = request.employee;
        input.paymentType = request.paymentType;
        input.point = request.point;
        input.deviceId = shell_.legacyDeviceId;
        queueExpenseRecord(runtime_.services.syncTransport.get().database(), shell_.clock(), input);
    }
    void bumpWorkspaceRefreshGeneration() override { runtime_.lists.bumpWorkspaceRefreshGeneration(); }
    void selectCashSection() override { static_cast<void>(openSection(&shell_, AppSection::cash)); }
    QCoro::Task<void> reloadWorkspaceData() override { co_await nurv::reloadWorkspaceData(&shell_); }

private:
    PayrollShellServices& services_;
    AppShellRuntime& runtime_;
    AppShellState& shell_;
};

// The shell's side of the salary payout.
class ShellSalaryPayout : public SalaryPayoutShell {
public:
    // Follows the same lifetime rule as the advance adapter: only references are stored, so the
    // services and runtime must outlive the payout that uses it.
    explicit ShellSalaryPayout(PayrollShellServices& services)
        : services_(services), runtime_(services.cash->runtime), shell_(runtime_.state) {}

    bool mounted() override { return shell_.mounted(); }
    bool nextBackend() override { return shell_.backend == BackendKind::next; }
    bool canManagePayroll() override { return login() && nurv::canManagePayroll(login()); }
    const LoginRecord* login() override { return shell_.loginRecord() ? &*shell_.loginRecord() : nullptr; }
    void postStatus(const std::string& text) override {
        AppShellState* shell = &shell_;
        shell->applyChange([shell, text] { shell->postStatus(text); });
    }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> body) override {
        return shell_.runExclusiveBusyAction(std::move(body));
    }
    QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string employeeServerId,
                                                           std::string monthKey) override {
        return services_.client().loadPayrollCalculation(std::move(employeeServerId), std::move(monthKey));
    }
    QCoro::Task<bool> showCalculationCheck(SalaryCalculationCheck check) override {
        return showSalaryCalculationCheckDialog(services_.view, std::move(check));
    }
    // Narrows the points in the user's scope to those offered for the current backend and picks a
    // default before opening the dialog. With no point left it posts a notice and yields no
    // choice, so the caller sees the same empty result type as for a missing selection.
    QCoro::Task<std::optional<SalaryPayoutChoice>> openSalaryPayoutDialog(EmployeeRecord employee, Money offered,
                                                                          std::vector<std::string> notes) override {
        // One scope copy serves the offered points, the employee's point and the current point, so
        // all three come from the same state.
        const ShellPointScope scope = shell_.pointScope();
        std::vector<RentalPoint> points = salaryPayoutOfferedPoints(pointsInUserScope(scope), nextBackend());
        if (points.empty()) {
            postStatus("Нет доступной точки для выплаты зарплаты");
            return noChoice();
        }
        // Must run before the dialog call below, which moves the employee record away.
        const std::optional<RentalPoint> preferred = defaultSalaryPayoutPoint(
            pointOfEmployeeRecord(scope, employee), pointsInUserScope(scope), currentScopedPoint(scope));
        return nurv::openSalaryPayoutDialog(services_.view, std::move(employee), offered, std::move(notes),
                                            std::move(points), preferred);
    }
    // Reads the point's cash data for the signed-in employee and keeps just the current shift.
    // Both drawer options are off because the drawer is not used here. Without a login or an
    // employee id, that option stays at its default.
    QCoro::Task<std::optional<EmployeeShiftRecord>> usableShiftAtPoint(RentalPoint point) override {
        ScopedCashDataOptions options;
        options.point = point;
        if (login() && login()->employeeId) options.employeeId = *login()->employeeId;
        options.serverDrawer = false;
        options.withDrawer = false;
        const CashListBundle bundle = co_await loadScopedCashData(services_.cash->sources(), options);
        co_return bundle.current_shift;
    }
    std::vector<std::string> recordSalaryPayouts(SalaryPayoutRecordingInput input) override {
        return nurv::recordSalaryPayouts(services_.store(), input);
    }
    // Salary is queued under the same category as an advance, and the comment text is what marks
    // it as salary. The date arrives already formatted, unlike the advance, which formats its own.
    void queueLegacySalaryExpense(const EmployeeRecord& employee, const RentalPoint& point, Money amount,
                                  const std::string& paymentType, const std::string& date) override {
        LegacyExpenseInput input;
        input.login = login();
        input.amount = amount;
        input.category = "Аванс";
        input.comment = "Зарплата";
        input.date = date;
        input.employee = employee;
        input.paymentType = paymentType;
        input.point = point;
        input.deviceId = shell_.legacyDeviceId;
        queueExpenseRecord(runtime_.services.syncTransport.get().database(), shell_.clock(), input);
    }
    void bumpWorkspaceRefreshGeneration() override { runtime_.lists.bumpWorkspaceRefreshGeneration(); }
    void selectPayrollSection() override { static_cast<void>(openSection(&shell_, AppSection::payroll)); }
    // Opens cash when the login may access it on the current backend, otherwise reports. A user
    // without cash access therefore lands in reports.
    void selectCashOrReportsSection() override {
        const bool cash = userCanAccessSection(login(), AppSection::cash, shell_.backend);
        static_cast<void>(openSection(&shell_, cash ? AppSection::cash : AppSection::reports));
    }
    QCoro::Task<void> reloadWorkspaceData() override { co_await nurv::reloadWorkspaceData(&shell_); }
    QCoro::Task<bool> confirmBusinessOperation(std::string title, std::string operationId,
                                               std::string successText) override {
        // The hook is optional, and calling an empty std::function would throw. An unbound hook
        // counts as not confirmed.
        if (!runtime_.confirmBusinessOperation) return falseTask();
        return runtime_.confirmBusinessOperation(std::move(title), std::move(operationId), std::move(successText));
    }

private:
    // The dialog method is a plain function returning a task, so its early exit needs a small
    // coroutine to produce an already finished empty result.
    static QCoro::Task<std::optional<SalaryPayoutChoice>> noChoice() { co_return std::nullopt; }
    static QCoro::Task<bool> falseTask() { co_return false; }

    PayrollShellServices& services_;
    AppShellRuntime& runtime_;
    AppShellState& shell_;
};

// The shared pointer lives in this coroutine's frame, which keeps the adapter alive while the
// payout flow works through a bare pointer to it.
QCoro::Task<void> payThroughShell(std::shared_ptr<ShellSalaryPayout> shell, EmployeeRecord employee, Money expected,
                                  Instant month) {
    co_await nurv::startSalaryPayout(shell.get(), std::move(employee), expected, month);
}

// Produces the dialog's payable text for the month containing the date. The month key is computed
// outside the try block because the fallback line needs it too. A std::exception from loading is
// logged and turned into a line without an amount, so the dialog still gets text.
QCoro::Task<std::string> payableLineOf(PayrollShellServices* services, EmployeeRecord employee, Instant date) {
    const std::string month = payrollMonthKey(date.toLocal());
    try {
        // The employee's local_ref serves as the id for the rules client; a missing one becomes an
        // empty string.
        const std::string employeeId = trimText(employee.local_ref.value_or(""));
        const PayrollCalculation calculation = co_await services->client().loadPayrollCalculation(employeeId, month);
        co_return advancePayableLine(
            std::make_pair(payrollAmount(calculation.remaining_amount), payrollCalculationNeedsReview(calculation)),
            month);
    } catch (const std::exception& error) {
        services->cash->runtime.state.appendDebugLog(std::string("payroll:payable_line error=") + error.what());
    }
    co_return advancePayableLine(std::nullopt, month);
}

// Produces the cash text for one point. A std::exception while reading is logged, then the line is
// built with no drawer and the second argument true, which separates a failed read from a
// successful one.
QCoro::Task<std::string> pointCashLineOf(PayrollShellServices* services, RentalPoint point) {
    try {
        // The point is copied here, not moved, because its name is still needed for either result
        // line.
        const CashDrawerSnapshot drawer =
            co_await services->cash->drawers().fetchCashDrawerState(point, 1, kAdvanceDrawerFetch);
        co_return advancePointCashLine(drawer, false, false, point.name);
    } catch (const std::exception& error) {
        services->cash->runtime.state.appendDebugLog(std::string("payroll_advance:drawer error=") + error.what());
    }
    co_return advancePointCashLine(std::nullopt, true, false, point.name);
}

// Owns the adapter for the whole check, even if the dialog's callback is destroyed while the check
// is suspended.
QCoro::Task<bool> confirmThroughShell(std::shared_ptr<ShellPayrollAdvance> shell, PayrollAdvanceRequest request) {
    co_return co_await checkAdvanceRequest(shell.get(), std::move(request));
}

}  // namespace

// Creates neither client nor store. The view is held in a QPointer, which becomes null if the
// widget is destroyed first.
PayrollShellServices::PayrollShellServices(std::shared_ptr<CashShiftShellServices> cashServices, QWidget* shown)
    : cash(std::move(cashServices)), view(shown) {}

// Builds the client on the first call and returns the same one afterwards. It is wired to the
// runtime's API, sessions, database and clock, so the runtime must outlive it.
PayrollRulesClient& PayrollShellServices::client() {
    if (!client_) {
        AppShellRuntime& runtime = cash->runtime;
        SyncDeviceRegistrar* registrar = &runtime.services.deviceRegistrar.get();
        // The lambda is not itself a coroutine. It passes the registrar to a named one, whose
        // frame copies the pointer; a coroutine lambda would read its capture from the closure,
        // which may be gone after a suspension.
        PayrollRulesClient::SessionRefresh refresh = [registrar]() -> QCoro::Task<void> {
            return refreshThrough(registrar);
        };
        client_ = std::make_unique<PayrollRulesClient>(
            runtime.services.mainApi.get(), runtime.services.authSessions.get(),
            runtime.services.syncTransport.get().database(), std::move(refresh), runtime.state.clock());
    }
    return *client_;
}

// Created on first use, then shared by staged advances and recorded payouts.
BusinessOperationStore& PayrollShellServices::store() {
    if (!store_) {
        store_ = shellBusinessOperationStore(cash->runtime);
    }
    return *store_;
}

// Collects what the dialog needs and stops with a status notice when no employee or no point can
// be offered. The shell's login, employees and points are read before the first suspension.
QCoro::Task<void> PayrollShellServices::openPayrollAdvanceDialog() {
    AppShellState& shell = cash->runtime.state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    const bool allowed = login && canPaySalaryFromCash(&*login);
    const std::vector<EmployeeRecord> employees = advanceEligibleEmployees(shell.employees, allowed);
    auto port = std::make_shared<ShellPayrollAdvance>(*this);
    if (employees.empty()) {
        // An empty list has two explanations: with the right, there is no active employee to
        // offer; without it, the user is told which rights are needed.
        port->postStatus(allowed ? "Сначала загрузите или создайте активного сотрудника"
                                 : "Для выдачи аванса нужны права создания кассы и зарплаты");
        co_return;
    }
    PayrollAdvanceDialogInputs inputs;
    inputs.employees = employees;
    inputs.points = pointsInUserScope(shell.pointScope());
    inputs.preselected = currentScopedPoint(shell.pointScope());
    // The current point wins; otherwise the first offered one is used. With no current point and
    // points A and B, A is preselected.
    if (!inputs.preselected && !inputs.points.empty()) inputs.preselected = inputs.points.front();
    if (inputs.points.empty() || !inputs.preselected) {
        port->postStatus("Нет доступной точки для выдачи аванса");
        co_return;
    }
    // Read once as the dialog opens, so a dialog left open past midnight keeps the earlier day.
    inputs.today = shell.clock().now().toLocal();
    inputs.nextBackend = shell.backend == BackendKind::next;
    PayrollShellServices* self = this;
    // The raw pointer is copied into the helper coroutine's frame. It relies on the services
    // outliving the dialog, which the installed shell action provides by owning them.
    inputs.payableLine = [self](EmployeeRecord employee, Instant date) {
        return payableLineOf(self, std::move(employee), date);
    };
    inputs.pointCashLine = [self](RentalPoint point) { return pointCashLineOf(self, std::move(point)); };
    // Capturing the shared adapter keeps it alive as long as the dialog holds this callback.
    inputs.confirm = [port](PayrollAdvanceRequest request) { return confirmThroughShell(port, std::move(request)); };
    AppShellState* state = &shell;
    // This and the next callback read the live state on each call, so the dialog sees changes made
    // after it opened.
    inputs.statusText = [state] { return state->statusMessage(); };
    inputs.guardedActionRunning = [state] { return state->busy; };
    co_await showPayrollAdvanceDialog(view, std::move(inputs));
}

// Makes a new adapter for this payout and hands its ownership to the wrapper coroutine. The
// expected amount is passed on unchanged for the flow to use.
QCoro::Task<void> PayrollShellServices::startSalaryPayout(EmployeeRecord employee, Money expectedAmount,
                                                          Instant month) {
    auto port = std::make_shared<ShellSalaryPayout>(*this);
    co_await payThroughShell(port, std::move(employee), expectedAmount, month);
}

// Extends the existing cash actions, then installs the payroll section with the same services. A
// second call would wrap the first provider, and an advance action already bound there would be
// kept.
std::shared_ptr<PayrollShellServices> installPayrollServices(std::shared_ptr<CashShiftShellServices> cash,
                                                             QWidget* view) {
    auto services = std::make_shared<PayrollShellServices>(cash, view);
    AppShellRuntime& runtime = cash->runtime;
    // The old provider must be copied before the assignment below. Reading it from the runtime
    // inside the new closure would make the closure call itself without end.
    std::function<CashPrimaryActions()> cashActions = runtime.cashPrimaryActions;
    // The shell's actions keep the services alive as long as the window.
    runtime.cashPrimaryActions = [cashActions, services] {
        // The advance action below captures this bare pointer, not a share of ownership, so it is
        // valid while the enclosing provider stays installed.
        PayrollShellServices* payroll = services.get();
        // The earlier provider may be empty, in which case default actions are the starting point.
        // This runs on every request, so the rights follow the current login.
        CashPrimaryActions actions = cashActions ? cashActions() : CashPrimaryActions();
        // The right is the login's: without it the entry is not offered.
        const std::optional<LoginRecord>& login = payroll->cash->runtime.state.loginRecord();
        // The right can only be added here: a true value from the earlier provider remains true
        // even without a login.
        actions.canPaySalaryFromCash = actions.canPaySalaryFromCash || (login && canPaySalaryFromCash(&*login));
        if (actions.canPaySalaryFromCash && !actions.payrollAdvance)
            actions.payrollAdvance = [payroll] { static_cast<void>(payroll->openPayrollAdvanceDialog()); };
        // An advance action supplied earlier is left in place. When bound here, its task is
        // discarded because QCoro tasks start at once and run on without an awaiting caller.
        return actions;
    };
    // The payroll section's data, its loads and the card's payout.
    installPayrollSection(runtime, services);
    // The caller gets a share of the services; the provider stored in the runtime already holds
    // another, so dropping this result does not destroy them.
    return services;
}

}  // namespace nurv

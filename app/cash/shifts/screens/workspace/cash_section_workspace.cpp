/*
 * Feeds the cash screen from the shell's state and places it, with the shift panel as its lead, in
 * the runtime's cash section. cashScreenPropsOf builds a full set of properties when the view is
 * created and again at each refresh, while the list data are copied only if a stamp of the shell's
 * cash state differs from the memo's. A period change goes through ShellCashPeriod, which lets the
 * period refresh read and change the shell's cash history. The install step wraps the runtime's
 * existing panel builder, so that builder must be set first.
 */
#include "cash/shifts/screens/workspace/cash_section_workspace.h"

#include "cache/lists/cached_rental_lists.h"
#include "cash/shifts/history/cash_period_refresh.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/shell_cash_income_entry.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "navigation/frame/section_screen_switch.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <QVBoxLayout>

#include <cstdint>
#include <utility>

namespace nurv {

namespace {

// The shell's side of the cash period: its cash history, its status line
// and the period load over the cash services.
class ShellCashPeriod final : public CashPeriodShell {
public:
    // Shares ownership, so the services stay alive as long as a running period load holds this
    // adapter.
    explicit ShellCashPeriod(std::shared_ptr<CashShiftShellServices> services) : services_(std::move(services)) {}

    CashHistoryState& cashHistory() override { return state().lists.cash; }
    bool usesNextBackend() override { return state().backend == BackendKind::next; }
    bool isShellOpen() override { return state().mounted(); }
    void applyChange(const std::function<void()>& change) override {
        AppShellState* shell = &state();
        // The section shows the cash history: a change of it is a change of
        // the workspace lists.
        const std::function<void()> counted = [shell, change] {
            // The change and the counter move together. The counter is part of cashDataStamp, so
            // the next refresh sees a different stamp and copies the lists again.
            change();
            ++shell->workspaceListsGeneration;
        };
        // A shell that is not mounted still takes the change and the count, just without going
        // through its own applyChange.
        if (shell->mounted())
            shell->applyChange(counted);
        else
            counted();
    }
    void showStatusNotice(const std::string& text) override {
        AppShellState* shell = &state();
        // The list counter stays put here: a notice alone gives no reason to copy the cash lists.
        // The text is captured by value.
        shell->applyChange([shell, text] { shell->postStatus(text); });
    }
    void appendDebugLog(const std::string& line) override { state().appendDebugLog(line); }
    std::optional<RentalPoint> scopedPointOfWorkspace() override {
        // The nurv:: prefix is needed, since the member of the same name hides the free function
        // inside this class; the two calls below need it for the same reason.
        return nurv::scopedPointOfWorkspace(state().pointScope());
    }
    std::map<std::string, RentalPoint> mapRentalsToPoints() override {
        return nurv::mapRentalsToPoints(services_->runtime.services.listReader.get());
    }
    std::optional<std::int64_t> employeeIdOfAdministrator() override {
        return nurv::employeeIdOfAdministrator(state().pointScope());
    }
    QCoro::Task<CashPeriodBundle> loadCashPeriod(std::optional<std::int64_t> employeeId, std::optional<Instant> from,
                                                 std::optional<Instant> to, std::optional<RentalPoint> point,
                                                 std::map<std::string, RentalPoint> pointMap) override {
        return loadCashPeriodBundle(services_->sources(), employeeId, from, to, std::move(point), std::move(pointMap));
    }

private:
    AppShellState& state() { return services_->runtime.state; }
    std::shared_ptr<CashShiftShellServices> services_;
};

// Everything that moves when the shell replaces or extends the cash lists:
// the generations and versions of their writers, the page cursors (a new
// page brings a new one), which list is shown and its sizes.
std::vector<std::int64_t> cashDataStamp(const AppShellState& shell, int source, const CashListBundle* data) {
    const CashHistoryState& cash = shell.lists.cash;
    // The source kind is part of the stamp so that switching between two lists of equal size still
    // counts as a change. The cursor addresses serve as identities only and are not followed.
    std::vector<std::int64_t> stamp = {
        source,
        shell.workspaceListsGeneration,
        cash.cashDataVersion,
        cash.cashListGeneration,
        cash.cashPeriodGeneration,
        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(cash.operationCursor.get())),
        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(cash.shiftCursor.get())),
        cash.hasMoreOperations ? 1 : 0,
        cash.hasMoreShifts ? 1 : 0};
    // Nine numbers without data, twelve with it. The sizes catch rows added or dropped; an edit
    // that keeps the counts shows only through the counters above, so code that changes a row in
    // place has to move one of them.
    if (data != nullptr) {
        stamp.push_back(static_cast<std::int64_t>(data->incomes.size()));
        stamp.push_back(static_cast<std::int64_t>(data->expenses.size()));
        stamp.push_back(static_cast<std::int64_t>(data->shifts.size()));
    }
    return stamp;
}

CashEmployeeNames employeeNamesOf(const std::vector<EmployeeRecord>& employees) {
    CashEmployeeNames names;
    names.reserve(employees.size());
    for (const EmployeeRecord& employee : employees) names.emplace_back(employee.id, employee.name);
    return names;
}

}  // namespace

CashJournalRights cashJournalRightsOf(const LoginRecord* login, bool nextBackend) {
    CashJournalRights rights;
    // Without a login the rights stay at their defaults.
    if (login == nullptr) return rights;
    const bool admin = isAdministratorLogin(login);
    const bool superAdmin = isSuperAdminLogin(login);
    // Editing needs the administrator role as well as the section's edit right, while deletion
    // goes by the section's delete right alone, for incomes and expenses alike.
    rights.canEditRows = admin && canEditInSection(login, "cash");
    rights.canDeleteIncome = canDeleteInSection(login, "cash");
    rights.canDeleteExpenses = rights.canDeleteIncome;
    rights.isSuperAdmin = superAdmin;
    // An advance also needs the edit right in payroll: an administrator on the next backend who
    // may edit only the cash section gets canEditRows but not canCorrectAdvance.
    rights.canCorrectAdvance =
        nextBackend && admin && canEditInSection(login, "cash") && canEditInSection(login, "payroll");
    rights.adminOnNext = nextBackend && admin;
    rights.superAdminOnNext = nextBackend && superAdmin;
    return rights;
}

// Apart from the period change, the callbacks hold plain pointers into the runtime and its flows,
// so both must outlive the screen that keeps these properties.
CashScreenProps cashScreenPropsOf(const std::shared_ptr<CashShiftShellServices>& services, QPointer<QWidget> context,
                                  CashScreenDataMemo* memo) {
    AppShellRuntime& runtime = services->runtime;
    AppShellState& shell = runtime.state;
    const CashHistoryState& cash = shell.lists.cash;
    CashScreenProps props;
    const bool next = shell.backend == BackendKind::next;
    const std::optional<CashListBundle>& scoped = shell.selectedPoint ? cash.today : cash.todayAllPoints;
    // A loaded period bundle wins over today's data. Today's data are those of the selected point,
    // or of all points when none is selected.
    const CashListBundle* source = cash.bundle ? &*cash.bundle : (scoped ? &*scoped : nullptr);
    // 1 is the period bundle, 2 today at the selected point, 3 today over all points, 0 no data.
    // The number goes into the stamp.
    const int sourceKind = cash.bundle ? 1 : (scoped ? (shell.selectedPoint ? 2 : 3) : 0);
    if (memo != nullptr) {
        std::vector<std::int64_t> stamp = cashDataStamp(shell, sourceKind, source);
        // A new memo has an empty stamp, which cannot equal one of nine or more numbers, so the
        // first call copies the data. With an equal stamp the old pointer is handed out again.
        if (stamp != memo->stamp || (source != nullptr) != (memo->data != nullptr)) {
            memo->stamp = std::move(stamp);
            memo->data = source != nullptr ? std::make_shared<const CashListBundle>(*source) : nullptr;
        }
        props.data = memo->data;
    } else if (source != nullptr) {
        props.data = std::make_shared<const CashListBundle>(*source);
    }
    // The point's drawer is the one the shift card shows (the stored server
    // drawer with the undelivered cash operations); all points: the sum the
    // scoped data carry.
    const std::optional<PointCashView>& pointCash = services->flows().pointCash();
    // Today's data of the point are the fallback and set only the amount; drawerKnown then keeps
    // its default, as both fields do when neither source is there.
    if (pointCash) {
        props.drawerKnown = pointCash->drawerKnown;
        props.drawerCash = pointCash->drawer.current_amount;
    } else if (cash.today) {
        props.drawerCash = cash.today->drawer.current_amount;
    }
    props.employees = employeeNamesOf(shell.employees);
    props.busy = shell.busy;
    props.periodFrom = cash.periodStart;
    props.periodTo = cash.periodEnd;
    // A period with just one bound still counts as a period.
    props.noPeriod = !cash.periodStart && !cash.periodEnd;
    props.operationsHaveMore = cash.hasMoreOperations;
    props.operationsLoadingMore = cash.loadingOperations;
    props.periodLoading = cash.loadingPeriod;
    props.shiftsHaveMore = cash.hasMoreShifts;
    props.shiftsLoadingMore = cash.loadingShifts;
    AppShellRuntime* owner = &runtime;
    AppShellState* state = &shell;
    props.onRefresh = [state] { static_cast<void>(reloadLocalWorkspaceData(state)); };
    const std::shared_ptr<CashShiftShellServices> held = services;
    // Each change gets a new adapter that shares the services, so a load still running does not
    // depend on the screen that started it.
    props.onPeriodChanged = [held](std::optional<Instant> from, std::optional<Instant> to) {
        static_cast<void>(refreshCashScreenPeriod(std::make_shared<ShellCashPeriod>(held), from, to));
    };
    props.loadMoreOperations = [owner] { owner->lists.loadMoreCashOperations(); };
    props.loadMoreShifts = [owner] { owner->lists.loadMoreCashShifts(); };
    ShellCashShiftFlows* flows = &services->flows();
    // The expense's own editor, or the audited correction for a super
    // administrator on the next backend (a row of another operation goes to
    // the router either way).
    const auto openExpense = [flows](const CashOperationRecord& row) {
        // Asked at the click, not when the properties are built, so the answer fits the login and
        // backend of that moment.
        if (flows->correctsThroughAudit())
            static_cast<void>(flows->openExpenseEditor(row));
        else
            static_cast<void>(flows->openExpenseDialog(row));
    };
    props.editExpense = openExpense;
    // A row another operation owns goes to its own correction: a salary
    // payout's method, an advance, else the expense's editor as above.
    props.correctExpense = [flows](const CashOperationRecord& row) {
        static_cast<void>(flows->openExpenseCorrection(row));
    };
    props.deleteExpense = [flows](const CashOperationRecord& row) { static_cast<void>(flows->deleteExpenseRow(row)); };
    // The task is dropped, not awaited: a QCoro task starts at once and runs on after its handle
    // is gone. The row is copied into the coroutine's parameter, so the reference may end with the
    // click.
    props.openIncome = [flows](const CashIncomeRecord& row) { static_cast<void>(flows->openIncomeRow(row)); };
    props.deleteIncome = [flows](const CashIncomeRecord& row) { static_cast<void>(flows->deleteIncomeRow(row)); };
    const std::optional<LoginRecord>& login = shell.loginRecord();
    props.rights = cashJournalRightsOf(login ? &*login : nullptr, next);
    // Does nothing until the sync transport is set. The database location, backend and time are
    // read at the click.
    props.showLocalChanges = [owner, state, context](std::string title, std::string record, std::string table) {
        if (!owner->services.syncTransport.isSet()) return;
        static_cast<void>(showRecordLocalChanges(context, owner->services.syncTransport.get().database().location(),
                                                 state->backend, std::move(title), std::move(record), std::move(table),
                                                 state->clock().now()));
    };
    return props;
}

// Meant to run once per runtime: a second call would wrap the first wrapper and put a whole cash
// view where the shift panel belongs.
void installCashSectionWorkspace(const std::shared_ptr<CashShiftShellServices>& services) {
    AppShellRuntime& runtime = services->runtime;
    const std::function<QWidget*()> panelOf = runtime.cashSectionScreen;
    // The function is stored in the runtime, so it holds the services weakly and does not prolong
    // their life. Once they are gone it returns null.
    std::weak_ptr<CashShiftShellServices> weak = services;
    runtime.cashSectionScreen = [weak, panelOf]() -> QWidget* {
        const std::shared_ptr<CashShiftShellServices> held = weak.lock();
        if (!held || !panelOf) return nullptr;
        // The panel is asked for before any widget is made, so a missing panel leaves no
        // half-built view behind.
        QWidget* panel = panelOf();
        if (panel == nullptr) return nullptr;
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("cash_section_view"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        AppShellState& shell = held->runtime.state;
        // Shared by the first properties and the refresh below, so the first refresh already
        // compares against what the screen was built with.
        auto memo = std::make_shared<CashScreenDataMemo>();
        // The view is the parent of the screen and the window its dialogs open over; it has no
        // parent itself, so the caller has to place it.
        auto* screen = new CashScreen(held->runtime.session.preferences, shell.clock(),
                                      cashScreenPropsOf(held, QPointer<QWidget>(view), memo.get()), view);
        // The shift panel scrolls with the journals, first in their body.
        screen->setLead(panel);
        column->addWidget(screen, 1);
        held->incomeEntry().setDialogContext(view);
        QPointer<CashScreen> shown(screen);
        QPointer<QWidget> context(view);
        // The refresh may be called after the services or widgets are gone, hence the weak and
        // guarded pointers and the check before any use.
        setSectionScreenRefresh(view, [weak, panelOf, shown, context, memo] {
            const std::shared_ptr<CashShiftShellServices> now = weak.lock();
            if (!now || shown.isNull() || context.isNull()) return;
            // The panel is built anew at each refresh; if the builder returns null, the old lead
            // stays and the properties are still renewed.
            if (QWidget* fresh = panelOf()) shown->setLead(fresh);
            shown->setProps(cashScreenPropsOf(now, context, memo.get()));
        });
        return view;
    };
}

}  // namespace nurv

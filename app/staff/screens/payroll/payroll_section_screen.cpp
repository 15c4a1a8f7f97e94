/*
 * Ties the payroll screen to the shell: a section object held per runtime keeps the loaded data
 * and answers the loader's questions about login, rights, backend and caches. A load fills the
 * section's data and then reports a change, which makes the live view read its inputs again; the
 * inputs are rebuilt from the section and the shell at that moment. Data belong to one login and
 * one selected point, so a change of either empties them before they are read or loaded. Services
 * arrive through the install step, and until then the screen builder gives no widget.
 */
#include "staff/screens/payroll/payroll_section_screen.h"

#include "cache/legacy/legacy_parts_cache.h"
#include "cache/legacy/repair_cache_repository.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cash/shifts/history/cash_history_readers.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/section_rights.h"
#include "navigation/workspace/user_employee_lists.h"
#include "session/access/section_access.h"
#include "session/records/role_words.h"
#include "session/signin/sync_device_registrar.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_reload.h"
#include "staff/payroll/payroll_cache_slices.h"
#include "staff/payroll/payroll_operations_refresh.h"
#include "staff/payroll/payroll_penalty_rules.h"
#include "staff/screens/payroll/payroll_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "staff/screens/shell_staff_editor.h"

#include <map>
#include <utility>

namespace nurv {

std::vector<EmployeeRecord> payrollEmployeesOfUser(const ShellPointScope& scope) {
    return payrollEmployeesForUser(scope);
}

namespace {

// Decides whether an employee list counts as changed. A difference in a field not compared here
// keeps the old list on show, so a new field that payroll rows depend on has to be added.
bool sameEmployeeFigures(const EmployeeRecord& a, const EmployeeRecord& b) {
    return a.id == b.id && a.name == b.name && a.local_ref == b.local_ref && a.salary_per_shift == b.salary_per_shift &&
           a.repair_percent == b.repair_percent && a.parts_percent == b.parts_percent && a.point_name == b.point_name &&
           a.point_id == b.point_id && a.phone == b.phone && a.local_state == b.local_state;
}

// Compares position by position, so the same employees in another order count as a change.
bool sameEmployeeList(const std::vector<EmployeeRecord>& a, const std::vector<EmployeeRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameEmployeeFigures(a[i], b[i])) return false;
    return true;
}

QCoro::Task<void> refreshPayrollSession(SyncDeviceRegistrar* registrar) { co_await registrar->sharedSessionRefresh(); }

}  // namespace

// The loader works through the overrides of this class and keeps a pointer to the object, so the
// section must stay at one address for its whole life.
class PayrollSection final : public PayrollSectionLoadShell {
public:
    // The loader's check turns false once the section is being destroyed, the user signs out,
    // another section is selected or the right to view payroll is lost. It reads turns, which is
    // constructed after the loader, so it must not be called from within the loader's constructor.
    explicit PayrollSection(AppShellRuntime& runtime)
        : runtime(runtime), editor(runtime), loader(this, [this] { return !turns.stopped() && payrollShown(); }) {}
    // A load still reading ends at once, before anything it would touch goes.
    ~PayrollSection() override { turns.stop(); }
    // A copy's loader would still point at the section it was copied from.
    PayrollSection(const PayrollSection&) = delete;
    PayrollSection& operator=(const PayrollSection&) = delete;

    AppShellRuntime& runtime;
    // Null until installPayrollSection sets it. While it is null no screen is built, and the
    // screen inputs leave out the payout, snapshot, penalty and rule handlers.
    std::shared_ptr<PayrollShellServices> services;
    ShellStaffEditor editor;
    PayrollSectionData sectionData;
    PayrollSectionLoader loader;
    // The login and point the data belong to. It starts empty while a computed key contains at
    // least the "|", so the first followScope call resets the data.
    std::string scopeKey;
    // The screen on show, refreshed when the data change.
    QPointer<PayrollScreenView> liveView;
    // Starts as an empty list, not as null, because employees() dereferences it on its first call.
    PayrollList<EmployeeRecord> employeesHeld = std::make_shared<const std::vector<EmployeeRecord>>();
    // The rows of the last screen, shown again while their inputs are the same.
    std::shared_ptr<PayrollComputationCache> rowCache = std::make_shared<PayrollComputationCache>();
    // The slices of the loads' cache reads.
    EventLoopTurns turns;

    AppShellState& shell() { return runtime.state; }
    // Points into the shell's own login record and is null when signed out. Ask again after a
    // co_await instead of keeping the pointer, since the login may have changed meanwhile.
    const LoginRecord* signedIn() { return shell().loginRecord() ? &*shell().loginRecord() : nullptr; }
    bool payrollShown() { return signedIn() && shell().selectedSection == AppSection::payroll && mayViewPayroll(); }

    // A sign-in change or a point switch resets the data.
    void followScope() {
        const std::string key = loginKey() + "|" + shell().selectedPointKey();
        if (key == scopeKey) return;
        scopeKey = key;
        sectionData.reset();
    }

    QCoro::Task<void> load(bool force) {
        // Comes before the loader runs, so that data loaded for another login or point are not
        // taken as already loaded for this one.
        followScope();
        co_await loader.loadPayrollSectionData(force);
    }

    // Hands out the same list object while the compared figures are equal, so holders of the
    // pointer see unchanged input as unchanged. A difference creates a new list and leaves the old
    // one intact for whoever still holds it.
    PayrollList<EmployeeRecord> employees() {
        const std::vector<EmployeeRecord> now = payrollEmployeesOfUser(shell().pointScope());
        if (!sameEmployeeList(now, *employeesHeld))
            employeesHeld = std::make_shared<const std::vector<EmployeeRecord>>(now);
        return employeesHeld;
    }

    PayrollLoadState loadState() {
        // Resets on a scope change first, so the state reported right after a point switch is not
        // that of the previous point.
        followScope();
        PayrollLoadState state;
        state.nextBackend = nextBackend();
        state.fullDataLoaded = sectionData.loaded;
        state.loadRunning = sectionData.loading;
        if (!sectionData.message.empty()) state.errorText = sectionData.message;
        return state;
    }

    // PayrollSectionLoadShell
    PayrollSectionData& data() override { return sectionData; }
    // User id and login generation, as in "42:3" for user 42 in generation 3. A new generation
    // changes the key even for the same user; signed out, the key is empty.
    std::string loginKey() override {
        if (!signedIn()) return {};
        return shell().actorUserId.value_or("") + ":" + std::to_string(shell().loginGeneration());
    }
    bool mayViewPayroll() override { return userCanAccessSection(signedIn(), AppSection::payroll, shell().backend); }
    bool nextBackend() override { return shell().backend == BackendKind::next; }
    void changed() override {
        // The new data already sit in sectionData, so the change handed to the shell is empty. The
        // view is refreshed separately, and it may be gone by now.
        shell().applyChange([] {});
        if (!liveView.isNull()) liveView->refresh();
    }
    void appendDebugLog(const std::string& line) override { shell().appendDebugLog(line); }
    void applyRejectedServerStateForScope() override { runtime.lists.applyRejectedServerStateForScope(); }
    QCoro::Task<void> refreshPayrollOperations() override {
        // The nurv:: prefix is needed: inside the class the plain name finds this override, which
        // takes no arguments. The same holds for the cash and shift readers below.
        co_await nurv::refreshPayrollOperations(runtime.services.mainApi.get(), runtime.services.authSessions.get(),
                                                runtime.services.entityCache.get());
    }
    QCoro::Task<void> refreshSessionShared() override {
        return refreshPayrollSession(&runtime.services.deviceRegistrar.get());
    }
    QCoro::Task<std::optional<std::vector<RepairRecord>>> listCachedRepairs() override {
        return listCachedRepairsInSlices(runtime.services.listReader.get(), turns);
    }
    std::vector<PartStockRecord> listCachedParts() override {
        return runtime.services.listReader.get().listCachedParts();
    }
    QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPoints() override {
        return mapRentalsToPointsInSlices(runtime.services.listReader.get(), turns);
    }
    QCoro::Task<std::optional<CashListBundle>> loadScopedCashData(
        std::optional<std::map<std::string, RentalPoint>> map) override {
        ScopedCashDataOptions options;
        options.point = currentScopedPoint(shell().pointScope());
        if (!options.point) {
            // Every point's operations: the season's journal, read in pages.
            options.operationRows = co_await readAllCashOperationRowsInPages(runtime.services.entityCache.get(), turns);
            // An empty optional means the rows were not obtained. It is passed on as no bundle at
            // all, so it cannot be mistaken for a journal without operations.
            if (!options.operationRows) co_return std::nullopt;
        }
        options.pointMap = std::move(map);
        // Stays unset for a signed-out shell or a login without an employee.
        if (const LoginRecord* login = signedIn(); login && login->employeeId) options.employeeId = *login->employeeId;
        options.serverDrawer = false;
        options.withDrawer = false;
        std::optional<CashListBundle> bundle =
            co_await nurv::loadScopedCashData(services->cash->sources(), std::move(options));
        co_return bundle;
    }
    std::vector<EmployeeShiftRecord> listCachedShiftsForPeriod(
        std::optional<std::map<std::string, RentalPoint>> map) override {
        return nurv::listCachedShiftsForPeriod(runtime.services.entityCache.get(),
                                               currentScopedPoint(shell().pointScope()), map, std::nullopt,
                                               std::nullopt);
    }
    bool administratorWorkingAtOwnPoint() override {
        const LoginRecord* login = signedIn();
        // Both conditions must hold: the administrator role by name, and a selected point within
        // the user's scope. Signed out counts as no.
        if (!login || !isAdministratorRoleName(login->role)) return false;
        const ShellPointScope scope = shell().pointScope();
        return isPointInUserScope(scope, shell().selectedPoint);
    }
    std::vector<RepairRecord> shellRepairs() override { return shell().repairs; }
    std::vector<PartStockRecord> shellParts() override { return shell().lists.workspace.parts; }
    std::vector<RepairRecord> listLegacyRepairsForPoint() override {
        return runtime.services.repairCache.get().listLegacyRepairsForPoint("", 10000);
    }
    std::vector<PartStockRecord> listLegacyPartsCache() override {
        return runtime.services.legacyParts.get().listLegacyPartsCache("", 10000);
    }
    // Gives an empty bundle, not a missing one, when the shell has no cash lists yet.
    CashListBundle legacyCashBundle() override { return shell().lists.cash.bundle.value_or(CashListBundle()); }
};

// The map holds weak pointers, so it does not keep a section alive. Once the last holder lets go,
// the next call for that runtime makes a fresh section without data or services. The map has no
// lock, so calls must come from one thread.
std::shared_ptr<PayrollSection> payrollSectionOf(AppShellRuntime& runtime) {
    // One section per runtime, held by its builder and its shell hooks.
    static std::map<AppShellRuntime*, std::weak_ptr<PayrollSection>> sections;
    std::shared_ptr<PayrollSection> held = sections[&runtime].lock();
    if (!held) {
        held = std::make_shared<PayrollSection>(runtime);
        sections[&runtime] = held;
    }
    return held;
}

namespace {

// A free coroutine, as are the four below, because its parameters are copied into the coroutine's
// frame. A lambda's captures live in the lambda object, which a screen refresh may replace while
// the request is still waiting.
QCoro::Task<PayrollCalculationsSnapshot> snapshotOf(std::shared_ptr<PayrollShellServices> services, std::string month,
                                                    bool allowCacheFallback) {
    PayrollCalculationsSnapshot snapshot =
        co_await services->client().loadPayrollSnapshot(std::move(month), allowCacheFallback);
    co_return snapshot;
}

QCoro::Task<void> chargeThrough(std::shared_ptr<PayrollSection> section, EmployeeRecord employee, Money amount,
                                std::string reason, Instant at) {
    // Copied before the wait, so the shell may replace its list of points while the charge is
    // running.
    const std::vector<RentalPoint> points = section->shell().points;
    co_await chargeEmployeePenalty(&section->services->client(), points, std::move(employee), amount, std::move(reason),
                                   at);
}

QCoro::Task<void> saveRuleThrough(std::shared_ptr<PayrollSection> section, RentalPoint point, bool enabled, int cutoff,
                                  int grace, Money amount, std::string reason) {
    co_await saveLateShiftRuleForPoint(&section->services->client(), std::move(point), enabled, cutoff, grace, amount,
                                       std::move(reason));
}

QCoro::Task<std::vector<Json>> rulesThrough(std::shared_ptr<PayrollSection> section) {
    std::vector<Json> rules = co_await loadLateShiftRules(&section->services->client());
    co_return rules;
}

QCoro::Task<void> payThrough(std::shared_ptr<PayrollSection> section, EmployeeRecord employee, Money amount,
                             Instant month) {
    co_await section->services->startSalaryPayout(std::move(employee), amount, month);
}

// Runs again on each refresh of the view, so plain values here are a picture of that moment, while
// the handlers look things up when they are called.
PayrollScreen payrollScreenInputs(const std::shared_ptr<PayrollSection>& section, QPointer<QWidget> view) {
    AppShellState& shell = section->shell();
    // Must precede the reading of sectionData, or the screen could show figures of the previous
    // login or point.
    section->followScope();
    const PayrollSectionData& data = section->sectionData;
    const LoginRecord* login = section->signedIn();
    const bool next = shell.backend == BackendKind::next;
    PayrollScreen screen;
    screen.employees = section->employees();
    screen.repairs = data.repairs;
    screen.partCatalogue = data.parts;
    screen.incomeRows = data.incomes;
    screen.expenseRows = data.expenses;
    screen.shiftRows = data.shifts;
    screen.rowCache = section->rowCache;
    screen.log = shellDebugLog(shell);
    // Takes the current record with the edited employee's id, not the editor's own copy. If that
    // employee is not in the user's list, the default stays unset and the card falls back to the
    // first row.
    if (const std::optional<EmployeeRecord>& chosen = section->editor.staffEditor().editedEmployee)
        for (const EmployeeRecord& e : *screen.employees)
            if (e.id == chosen->id) screen.defaultEmployee = e;
    // A running load makes the screen busy on the legacy backend alone. With loading true and the
    // shell idle, next gives false and legacy gives true.
    screen.busy = shell.busy || (!next && data.loading);
    screen.canManagePayroll = login && canManagePayroll(login);
    // A raw pointer is enough for handlers called from the view, because the view's input function
    // holds the section by shared pointer.
    PayrollSection* raw = section.get();
    // The view pointer is filled after the view's constructor returns, so it is null for inputs
    // read during construction; a later refresh sets it.
    section->editor.setDialogContext(view);
    screen.selectEmployeeIntoForm = [raw](EmployeeRecord employee) { raw->editor.selectEmployee(employee); };
    AppShellState* state = &shell;
    // The task is dropped: the reload goes on by itself and the caller does not learn when it
    // ends.
    screen.reloadLocalData = [state] { static_cast<void>(reloadLocalWorkspaceData(state)); };
    screen.points = pointsInUserScope(shell.pointScope());
    screen.lateRulesAllowed = next && isSuperAdminLogin(login);
    // Without services these functions stay empty, and calling an empty std::function throws, so
    // the screen has to test them first. The snapshot loader is also empty on the legacy backend.
    if (section->services) {
        const std::shared_ptr<PayrollShellServices> services = section->services;
        screen.openSalaryPayout = [section](EmployeeRecord employee, Money amount, Instant month) {
            return payThrough(section, std::move(employee), amount, month);
        };
        if (next)
            screen.loadServerSnapshot = [services](std::string month, bool allowCacheFallback) {
                return snapshotOf(services, std::move(month), allowCacheFallback);
            };
        screen.chargePenalty = [section](EmployeeRecord employee, Money amount, std::string reason, Instant at) {
            return chargeThrough(section, std::move(employee), amount, std::move(reason), at);
        };
        screen.listLateRules = [section] { return rulesThrough(section); };
        screen.saveLateRule = [section](RentalPoint point, bool enabled, int cutoff, int grace, Money amount,
                                        std::string reason) {
            return saveRuleThrough(section, std::move(point), enabled, cutoff, grace, amount, std::move(reason));
        };
    }
    // Reads the employees when called, not when the inputs were built. An employee without a
    // server reference yields an empty string: references "12" and none give "12" and "".
    screen.deviceEmployeeServerIds = [raw] {
        std::vector<std::string> ids;
        for (const EmployeeRecord& e : *raw->employees()) ids.push_back(trimText(e.local_ref.value_or("")));
        return ids;
    };
    return screen;
}

QWidget* buildPayrollSectionOver(const std::shared_ptr<PayrollSection>& section) {
    // The input function is needed to construct the view but also has to know the view, so both
    // share this pointer, which is filled in right after construction.
    auto holder = std::make_shared<QPointer<QWidget>>();
    std::function<PayrollScreen()> inputs = [section, holder] { return payrollScreenInputs(section, *holder); };
    auto* view = new PayrollScreenView(std::move(inputs), section->shell().clock());
    *holder = view;
    // The newest view replaces the former one as the target of changed().
    section->liveView = view;
    QPointer<PayrollScreenView> shown(view);
    // The refresh hook may outlast the widget, so it checks a guarded pointer before use.
    setSectionScreenRefresh(view, [shown] {
        if (!shown.isNull()) shown->refresh();
    });
    // A visit loads the data when nothing is loaded or the last load failed.
    static_cast<void>(section->load(false));
    return view;
}

}  // namespace

QWidget* buildPayrollSection(const std::shared_ptr<PayrollSection>& section) {
    return buildPayrollSectionOver(section);
}

void registerPayrollSectionScreen(SectionScreenRegistry& registry) {
    registry.add(AppSection::payroll, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        std::shared_ptr<PayrollSection> section = payrollSectionOf(runtime);
        return [section](const WindowsSectionFrame&) -> QWidget* {
            // Checked at each build and not at registration, so the services may be installed
            // after the screen is registered.
            if (!section->services || !section->signedIn()) return nullptr;
            return buildPayrollSection(section);
        };
    });
}

// The hooks set here hold the section by shared pointer, so it lives as long as they do. Two of
// them wrap the function already in place, so a second call for the same runtime would make one
// opening call load twice.
void installPayrollSection(AppShellRuntime& runtime, std::shared_ptr<PayrollShellServices> services) {
    std::shared_ptr<PayrollSection> section = payrollSectionOf(runtime);
    section->services = std::move(services);
    AppShellState& shell = runtime.state;
    std::function<void()> opened = shell.sectionHooks.loadPayrollSectionData;
    shell.sectionHooks.loadPayrollSectionData = [opened, section] {
        // The earlier hook runs first and may be empty.
        if (opened) opened();
        static_cast<void>(section->load(false));
    };
    shell.sectionHooks.payrollLoadState = [section] { return section->loadState(); };
    // A workspace reload forces the load, while opening the section and the session's own load
    // pass false and leave data already loaded in place.
    shell.reloadSteps.reloadPayrollSection = [section]() -> QCoro::Task<void> { return section->load(true); };
    std::function<void()> bump = shell.reloadSteps.bumpWorkspaceRefreshGeneration;
    shell.reloadSteps.bumpWorkspaceRefreshGeneration = [bump, section] {
        // Keeps the earlier step and then marks the payroll data stale, so a new workspace
        // generation does not go on treating them as fresh.
        if (bump) bump();
        section->sectionData.markStale();
    };
    shell.reloadSteps.markPayrollDataStale = [section] { section->sectionData.markStale(); };
    runtime.session.payrollSectionLoad = [section]() -> QCoro::Task<void> { return section->load(false); };
}

}  // namespace nurv

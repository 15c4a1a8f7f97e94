/*
 * Builds the cash shift services over one AppShellRuntime and hangs them into its callbacks.
 * installCashShiftServices makes the shared service object, files it under the runtime's address
 * and fills the runtime's hooks; a hook later calls a getter, which makes its part on the first
 * call together with the parts that one needs. Drawer fetches and drawer states come from the
 * runtime's cash repository when there is one, otherwise from objects kept here. The closures
 * refer to the runtime by pointer or reference, so the runtime has to outlive them. Full refresh
 * data are loaded first and published by a separate closure, so the refresh decides whether they
 * are applied.
 */
#include "cash/shifts/screens/cash_shift_wiring.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/store/pulled_changes.h"
#include "cash/shifts/drawer/cash_drawer_fetch.h"
#include "cash/shifts/drawer/cash_drawer_refresh.h"
#include "cash/shifts/drawer/cash_repository.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "cash/shifts/history/cash_period_bundle.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/scoped_cash_shell.h"
#include "cash/shifts/screens/shell_cash_income_entry.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "cash/shifts/screens/shell_expense_categories.h"
#include "core/text/redaction.h"
#include "navigation/workspace/section_rights.h"
#include "shell/state/app_shell_runtime.h"
#include "ui/status/floating_snack_bar.h"

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace nurv {

namespace {

// The first prefix marks a pass that publishes no cash data at all; the second one marks a pass
// whose drawer failed while the rest of the cash data is still published.
const std::string kFullRefreshCashSkipped = "full refresh cash data skipped: ";
const std::string kFullRefreshDrawerSkipped = "full refresh cash drawer skipped: ";

// The scoped background refresh of the cash screens.
QCoro::Task<void> refreshScopedCashOf(std::shared_ptr<CashShiftShellServices> services, EntityQueryMemo* memo) {
    // The services come by value, so the coroutine frame keeps them, and with them the sources'
    // targets, alive across the await. The memo is only a pointer and has to live until the task
    // ends.
    ShellScopedCash shell(services->runtime, memo);
    co_await scopedCashRefresh(shell, services->sources(), services->runtime.state.clock());
}

// The full refresh's cash data; applied by the refresh only while its pass
// and cash generation are still current.
QCoro::Task<std::function<void()>> loadFullRefreshCashOf(std::shared_ptr<CashShiftShellServices> services,
                                                         std::optional<RentalPoint> point, bool allPointsToo,
                                                         std::optional<std::int64_t> employeeId) {
    // This reference stays usable after the await only while the runtime itself lives; the shared
    // services keep their own parts alive, not the runtime.
    AppShellRuntime& runtime = services->runtime;
    // An empty function is the answer for "nothing to apply"; here it is given before any cash
    // data is read.
    if (!runtime.lists.usesNextBackend()) co_return std::function<void()>();
    WorkspaceCashQuery query;
    query.point = std::move(point);
    query.allPointsToo = allPointsToo;
    query.employeeId = employeeId;
    // The period is taken from the list state before the await, so a period chosen while the load
    // runs does not change this query.
    query.period = ScopedCashPeriod{runtime.state.lists.cash.periodStart, runtime.state.lists.cash.periodEnd};
    query.pointMap = mapRentalsToPoints(runtime.services.listReader.get());
    // The cash data cannot be read (no device yet, no drawer offline): the
    // rest of the refresh goes on and the shell keeps its cash data.
    std::shared_ptr<ScopedCashResult> result;
    // The exception is kept and handled after the try block; a result exists only if the load came
    // back without throwing.
    std::exception_ptr failure;
    try {
        result = std::make_shared<ScopedCashResult>(
            co_await loadWorkspaceCash(services->sources(), runtime.state.clock(), std::move(query)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        runtime.state.appendDebugLog(redactSecretText(kFullRefreshCashSkipped + failureText(failure)));
        co_return std::function<void()>();
    }
    // A drawer failure arrives inside the result instead of being thrown. It is logged and the
    // flow goes on to publishing, unlike a thrown failure, which ends with the empty function.
    if (result->drawerFailure) {
        runtime.state.appendDebugLog(redactSecretText(kFullRefreshDrawerSkipped + failureText(result->drawerFailure)));
    }
    // The closure shares the result but moves its content out when run, so it is meant to run
    // once; a second run would publish a moved-from result. It holds a raw pointer to the
    // runtime's lists and must not run after the runtime is gone.
    ShellListState* lists = &runtime.state.lists;
    co_return [lists, result] { publishWorkspaceCash(*lists, std::move(*result), false); };
}

}  // namespace

// Only the references are stored here, nothing is read from the runtime yet. The view is held
// through a QPointer, which turns null when the widget is destroyed, so later uses have to test
// it.
CashShiftShellServices::CashShiftShellServices(AppShellRuntime& runtime, QWidget* view)
    : runtime(runtime), view_(view) {}

// The snack bar is the view's child and goes with it.
CashShiftShellServices::~CashShiftShellServices() = default;

// The repository is looked for on each call, not remembered: a call before the service set is
// built gives the fallback fetcher, a call afterwards gives the repository's. Code that must
// follow this change calls fetcher() again instead of keeping the reference.
CashDrawerFetcher& CashShiftShellServices::fetcher() {
    // The service set's cash repository holds the one drawer fetch.
    if (runtime.services.cashRepository) return runtime.services.cashRepository->drawerFetcher();
    if (!fetcher_) {
        // The lambda keeps the session store and loads the device session whenever it is called,
        // so the fetcher is not tied to the session that existed when it was made.
        AuthSessionStore* sessions = &runtime.services.authSessions.get();
        fetcher_ =
            std::make_unique<CashDrawerFetcher>(runtime.services.entityCache.get(), runtime.services.mainApi.get(),
                                                [sessions] { return sessions->loadDeviceSession(); });
    }
    return *fetcher_;
}

// Made once, but its inputs are closures that ask the runtime at call time, so a changed point,
// session or backend choice is seen without building the refresh again.
CashDrawerRefresh& CashShiftShellServices::refresh() {
    if (refresh_) return *refresh_;
    AppShellRuntime* owner = &runtime;
    CashShiftShellServices* self = this;
    CashDrawerRefreshInputs inputs;
    inputs.usesNextBackend = [owner] { return owner->lists.usesNextBackend(); };
    // This is a pointer to the flag in the shell's state, not its present value: the refresh and
    // the shell work on the same flag.
    inputs.refreshNeeded = &owner->state.refreshState.drawerRefreshNeeded;
    inputs.readMarkers = [owner] { return readCashDrawerRefreshMarkers(owner->services.entityCache.get()); };
    inputs.clearMarker = [owner](const std::string& value, const std::string& point) {
        return clearCashDrawerRefreshMarker(owner->services.entityCache.get(), value, point);
    };
    inputs.deviceScope = [owner]() -> std::optional<DrawerDeviceScope> {
        const std::optional<DeviceSession> session = owner->services.authSessions.get().loadDeviceSession();
        // Without a device session there is no scope to give. The empty optional keeps that apart
        // from a scope whose session has no wide access.
        if (!session) return std::nullopt;
        return DrawerDeviceScope{session->pointId, session->scopeAll};
    };
    inputs.cachedPoints = [owner] { return owner->services.listReader.get().listCachedRentalPoints(); };
    inputs.loadedPoints = [owner] { return owner->state.pointScope().points; };
    inputs.currentPoint = [owner] { return owner->lists.scopedPointOfWorkspace(); };
    // The fetcher is resolved inside the closure, so a refresh made before the repository still
    // fetches through the repository once that exists. The force option is set for each fetch
    // started from here.
    inputs.fetchDrawer = [self](RentalPoint point) {
        CashDrawerFetchOptions options;
        options.force = true;
        return self->fetcher().fetchCashDrawerSnapshot(std::move(point), options);
    };
    inputs.log = [owner](const std::string& line) { owner->state.appendDebugLog(line); };
    refresh_ = std::make_unique<CashDrawerRefresh>(std::move(inputs));
    return *refresh_;
}

// Follows the same choice as fetcher(), so states and fetches come from the same side. The
// fallback reader is given the fallback fetcher, which is declared before it in the class and is
// therefore destroyed after it.
CashDrawerStateReader& CashShiftShellServices::drawers() {
    if (runtime.services.cashRepository) return runtime.services.cashRepository->drawerStates();
    if (!drawers_) {
        AuthSessionStore* sessions = &runtime.services.authSessions.get();
        drawers_ = std::make_unique<CashDrawerStateReader>(
            runtime.services.entityCache.get(), runtime.state.clock(), fetcher(),
            [sessions]() -> std::optional<DrawerDeviceScope> {
                const std::optional<DeviceSession> session = sessions->loadDeviceSession();
                if (!session) return std::nullopt;
                return DrawerDeviceScope{session->pointId, session->scopeAll};
            });
    }
    return *drawers_;
}

// Put together anew on each call, so drawers() is decided again and a repository built in the
// meantime is used. The closure reconciles rejected events through the runtime's lists.
ScopedCashSources CashShiftShellServices::sources() {
    AppShellRuntime* owner = &runtime;
    return ScopedCashSources{runtime.services.entityCache.get(), drawers(),
                             [owner] { owner->lists.applyRejectedServerStateForScope(); }};
}

ShellCashSettlementView& CashShiftShellServices::settlementView() {
    if (!settlementView_) {
        // The closure has its own QPointer copy and asks for the window when a dialog needs it. A
        // view that was moved to another window gives the new one, and a destroyed view gives
        // null.
        QPointer<QWidget> view = view_;
        settlementView_ = std::make_unique<ShellCashSettlementView>(
            runtime, [view]() -> QWidget* { return view ? view->window() : nullptr; });
    }
    return *settlementView_;
}

CashCommandSettlement& CashShiftShellServices::settlement() {
    if (!settlement_) {
        CashShiftShellServices* self = this;
        // The steps come first because the settlement is built over a reference to them. Their
        // member is also declared before the settlement's, so they are destroyed after it.
        steps_ = std::make_unique<ShellCashCommandSteps>(runtime,
                                                         [self]() -> CashDrawerFetcher& { return self->fetcher(); });
        settlement_ = std::make_unique<CashCommandSettlement>(runtime.services.entityCache.get(), settlementView(),
                                                              *steps_, runtime.state.clock());
    }
    return *settlement_;
}

CashCommandShell& CashShiftShellServices::commandView() {
    if (!commandView_) {
        CashShiftShellServices* self = this;
        commandView_ =
            std::make_unique<ShellCashCommandView>(runtime, [self]() -> CashDrawerFetcher& { return self->fetcher(); });
        // flows() is called only when a reread is asked for, so making the command view does not
        // make the flows. The reread is started and not awaited; its outcome is not seen here.
        commandView_->setDrawerReread([self] { static_cast<void>(self->flows().reloadPointCash()); });
    }
    return *commandView_;
}

KassaBindingLookup& CashShiftShellServices::kassaBindings() {
    if (!kassaBindings_) kassaBindings_ = std::make_unique<ShellKassaBindingLookup>(runtime);
    return *kassaBindings_;
}

FloatingSnackBar* CashShiftShellServices::snackBar() {
    // The snack bar is owned by the view through Qt's parent link. When the view goes, both
    // pointers turn null and callers get null; if only the snack bar was deleted, the next call
    // makes a new one.
    if (!snackBar_ && view_) snackBar_ = new FloatingSnackBar(runtime.state.clock(), view_);
    return snackBar_;
}

ShellCashShiftFlows& CashShiftShellServices::flows() {
    if (!flows_) flows_ = std::make_unique<ShellCashShiftFlows>(*this);
    return *flows_;
}

ShellCashIncomeEntry& CashShiftShellServices::incomeEntry() {
    // flows() runs as an argument, so the flows exist before the entry that refers to them; the
    // member order destroys them after it.
    if (!incomeEntry_) incomeEntry_ = std::make_unique<ShellCashIncomeEntry>(*this, flows());
    return *incomeEntry_;
}

RegisterShiftSync CashShiftShellServices::registerShiftSync() {
    if (!registerView_) {
        CashShiftShellServices* self = this;
        registerView_ = std::make_unique<ShellRegisterShiftView>(runtime, [self] { return self->snackBar(); });
    }
    // The returned value points into these services and must not outlive them. The request is
    // taken as it stands at this call: a sync made before the shell fills kassaShiftRequest keeps
    // the empty one, so take a new sync for each command.
    RegisterShiftSync sync;
    sync.lookup = &kassaBindings();
    sync.shell = registerView_.get();
    sync.clock = &runtime.state.clock();
    sync.request = kassaShiftRequest;
    return sync;
}

namespace {

// The weak pointers let the services be found by runtime without keeping them alive. Installing
// again for the same runtime replaces the entry.
std::map<const AppShellRuntime*, std::weak_ptr<CashShiftShellServices>>& installedCashShiftServices() {
    static std::map<const AppShellRuntime*, std::weak_ptr<CashShiftShellServices>> installed;
    return installed;
}

}  // namespace

std::shared_ptr<CashShiftShellServices> cashShiftServicesOf(const AppShellRuntime* runtime) {
    // Both an unknown runtime and an entry whose services are already gone give null, so callers
    // need one test.
    const auto found = installedCashShiftServices().find(runtime);
    return found == installedCashShiftServices().end() ? nullptr : found->second.lock();
}

std::function<std::shared_ptr<CashRepository>(const WorkspaceServiceCollaborators&)> cashRepositoryBuilder(
    AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    return [owner](const WorkspaceServiceCollaborators& shared) {
        // The collaborators are dereferenced here, so the entity cache, outbox, API client and
        // session store must be set before the builder is called. The rejected-state hook is
        // filled before the repository is handed out.
        auto repository =
            std::make_shared<CashRepository>(*shared.entityCache, *shared.outbox, *shared.mainApi, *shared.sessions,
                                             shared.currentUserIdText, owner->state.clock());
        repository->applyRejectedServerStateForScope = [owner] { owner->lists.applyRejectedServerStateForScope(); };
        return repository;
    };
}

std::shared_ptr<CashShiftShellServices> installCashShiftServices(AppShellRuntime& runtime, QWidget* view) {
    auto services = std::make_shared<CashShiftShellServices>(runtime, view);
    // A builder that is already in the runtime wins, so a caller with its own repository sets it
    // before installing.
    if (!runtime.workspaceBuilders.cashRepository)
        runtime.workspaceBuilders.cashRepository = cashRepositoryBuilder(runtime);
    installedCashShiftServices()[&runtime] = services;
    // The snack bar is the one part made at installation, and only with a view; the others wait
    // for their first use.
    if (view != nullptr) services->snackBar();
    // This closure and the list hooks below hold the shared pointer, which keeps the services
    // alive as long as the runtime holds them, even if the caller drops the returned pointer.
    runtime.sync.cashDrawerRefresh = [services](int maxPoints) {
        return services->refresh().refreshCashDrawerState(maxPoints);
    };
    // The entity cache is asked for inside the hook, when a page is loaded, because it may not be
    // set yet at installation.
    runtime.lists.hooks.fetchCashShiftHistoryPage =
        [services](const std::optional<Instant>& from, const std::optional<Instant>& to,
                   const std::optional<RentalPoint>& point, const std::map<std::string, RentalPoint>& pointMap,
                   const CashPageCursor& cursor) {
            return loadCashShiftPage(services->runtime.services.entityCache.get(), from, to, point, pointMap, cursor);
        };
    runtime.lists.hooks.loadCashOperationHistoryPage = [services](const std::optional<Instant>& from,
                                                                  const std::optional<Instant>& to,
                                                                  const std::optional<RentalPoint>& point,
                                                                  const std::map<std::string, RentalPoint>& pointMap,
                                                                  const CashPageCursor& cursor) {
        return loadCashOperationPage(services->runtime.services.entityCache.get(), from, to, point, pointMap, cursor)
            .page;
    };
    runtime.lists.hooks.listRentalIncomeOperations = [services](const std::set<std::string>& rentalIds,
                                                                const std::map<std::string, RentalPoint>& pointMap) {
        return listRentalIncomeOperations(services->runtime.services.entityCache.get(), rentalIds, pointMap);
    };
    // Only the memo's address goes into the coroutine, so the caller keeps the memo alive until
    // the returned task has finished.
    runtime.lists.hooks.refreshCashAndReportsScope = [services](EntityQueryMemo& memo) {
        return refreshScopedCashOf(services, &memo);
    };
    runtime.lists.hooks.loadCashData = [services](std::optional<RentalPoint> point, bool allPointsToo,
                                                  std::optional<std::int64_t> employeeId) {
        return loadFullRefreshCashOf(services, std::move(point), allPointsToo, employeeId);
    };
    AppShellRuntime* owner = &runtime;
    runtime.confirmBusinessOperation = [owner](std::string title, std::string operationId, std::string successText) {
        return confirmShellBusinessOperation(owner, std::move(title), std::move(operationId), std::move(successText));
    };
    // The closures below take a raw pointer and do not own the services. They rely on the hooks
    // above, or the caller, holding the shared pointer; whoever clears those hooks has to clear
    // these as well.
    CashShiftShellServices* cash = services.get();
    runtime.requireOpenShiftForAction = [cash](std::optional<RentalPoint> point, std::string actionWords) {
        return cash->flows().requireOpenShiftForAction(std::move(point), std::move(actionWords));
    };
    // Guards the three providers below: without an entity cache or a login they give an empty
    // answer, and the flows are not even made.
    const auto ready = [cash] {
        return cash->runtime.services.entityCache.isSet() && cash->runtime.state.loginRecord().has_value();
    };
    runtime.cashPrimaryActions = [cash, ready] {
        if (!ready()) return CashPrimaryActions();
        CashPrimaryActions actions = cash->flows().primaryActions();
        AppShellState& shell = cash->runtime.state;
        const std::optional<LoginRecord>& login = shell.loginRecord();
        // The login's right is added to what the flows allow and never takes it away. Example: the
        // flows say false and the login may manage payroll, so the result is true and, with no
        // payout action from the flows, the entry's own is filled in below.
        actions.canManagePayroll = actions.canManagePayroll || (login && canManagePayroll(&*login));
        ShellCashIncomeEntry* entry = &cash->incomeEntry();
        actions.addIncome = [entry] { static_cast<void>(entry->openIncomeEntry()); };
        actions.depositCash = [entry] { static_cast<void>(entry->openCashDepositEntry()); };
        if (actions.canManagePayroll && !actions.salaryPayout)
            actions.salaryPayout = [entry] { static_cast<void>(entry->openSalaryPayoutEntry()); };
        return actions;
    };
    runtime.shiftCard = [cash, ready]() -> std::optional<ShellShiftState> {
        if (!ready()) return std::nullopt;
        ShellCashShiftFlows& flows = cash->flows();
        // The card reads the point's cash, which only the cash section read
        // before: the point's open shift showed as none until then. Missing
        // or stale data are read now; the shell then builds the card again.
        if (flows.needsPointCashReload()) static_cast<void>(flows.reloadPointCash());
        return flows.shiftState();
    };
    runtime.cashSectionScreen = [cash, ready]() -> QWidget* {
        if (!ready()) return nullptr;
        ShellCashShiftFlows& flows = cash->flows();
        // Made without a parent, so the caller takes the screen over. It becomes the dialog
        // context before the reload starts, so that flows already have this screen to open a
        // dialog over.
        auto* screen = new CashSectionScreen(flows);
        flows.setDialogContext(screen);
        // Missing or stale data are read after the screen is shown; the
        // shell then builds the section again with them. Online, the
        // server's drawer is read now and followed while the section shows.
        if (flows.needsPointCashReload()) static_cast<void>(flows.reloadPointCash());
        flows.followServerDrawerWhileShown(screen);
        return screen;
    };
    AppShellRuntime* shell = &runtime;
    runtime.saveExpenseCategories = [shell](std::vector<std::string> categories) {
        return saveShellExpenseCategories(shell, std::move(categories));
    };
    return services;
}

}  // namespace nurv

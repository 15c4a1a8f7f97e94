/*
 * Lets the shop sale flows run against the shell by answering their questions from the runtime's
 * state and passing their actions on to it. Installation creates the host, records it under its
 * runtime and stores callbacks in the runtime that own it; those callbacks start a goods sale or
 * the check of saved sales. A running flow then comes back through the host for points, shifts,
 * the operation store, payment and dialogs. Shift and point lookups read the current state at each
 * call, while the operation store is created once and kept.
 */
#include "shop/screens/shell_shop_sale_host.h"

#include "core/base/errors.h"
#include "rentals/operations/scope/point_open_shifts.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"
#include "repairs/operations/catalog/catalog_card_repository.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "shop/screens/bike_sale_dialog.h"
#include "shop/screens/quick_shop_sale_dialog.h"
#include "shop/screens/saved_sale_dialogs.h"
#include "stock/catalog/part_card.h"
#include "sync/triggers/business_auto_confirmation.h"

#include <QTimer>

#include <QCoroTimer>

#include <chrono>
#include <map>
#include <utility>

namespace nurv {

// The runtime is held by reference and must outlive the host. The widget is held through a
// QPointer, which turns null by itself when the widget is destroyed.
ShellShopSaleHost::ShellShopSaleHost(AppShellRuntime& runtime, QWidget* context)
    : runtime_(runtime), context_(context) {}

ShellShopSaleHost::~ShellShopSaleHost() = default;

// Dropping the task means this returns without waiting for the sale to end. The flow works through
// a bare pointer to this host, so the host has to stay alive until the flow is over.
void ShellShopSaleHost::startGoodsSale() { static_cast<void>(startShopSaleFlow(this, ShopSaleFlowArgs{})); }

BackendKind ShellShopSaleHost::backendKind() { return runtime_.state.backend; }

// Both halves are needed: the state can still count as mounted after the widget is gone, and the
// widget can outlast the state's mounted flag. Flows should ask again after each wait, as either
// may change meanwhile.
bool ShellShopSaleHost::viewMounted() { return runtime_.state.mounted() && !context_.isNull(); }

Clock& ShellShopSaleHost::clock() { return runtime_.state.clock(); }

// Gives a pointer to the record rather than a copy, null when the state holds no login. Read it at
// once instead of keeping it across a wait.
const LoginRecord* ShellShopSaleHost::login() {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return login ? &*login : nullptr;
}

BusinessOperationStore* ShellShopSaleHost::operations() {
    // The store is made on first use and then reused. If creation gives null, nothing is
    // remembered and the next call tries again, so callers must check for null each time. The host
    // keeps ownership of what is returned.
    if (!store_) {
        store_ = shellBusinessOperationStore(runtime_);
    }
    return store_.get();
}

MainDatabase& ShellShopSaleHost::database() { return runtime_.services.syncTransport.get().database(); }

std::string ShellShopSaleHost::legacyDeviceId() { return runtime_.state.legacyDeviceId; }

QCoro::Task<bool> ShellShopSaleHost::featureAvailable(std::string) { co_return true; }

bool ShellShopSaleHost::busy() { return runtime_.state.busy; }

std::optional<RentalPoint> ShellShopSaleHost::defaultSalePoint() {
    const ShellPointScope scope = runtime_.state.pointScope();
    // The currently selected point wins; the first point in the user's scope is only the fallback,
    // and the result is empty when neither exists.
    if (std::optional<RentalPoint> point = currentScopedPoint(scope)) return point;
    return firstPointInUserScope(scope);
}

std::optional<RentalPoint> ShellShopSaleHost::usableRecordPoint(std::optional<std::int64_t> pointId,
                                                                std::string pointName) {
    const ShellPointScope scope = runtime_.state.pointScope();
    std::optional<RentalPoint> point = findRecordRentalPoint(scope, pointId, pointName);
    // Finding the record's point is not enough: one outside the user's scope is answered as
    // nullopt, the same as one not found. Both steps use the same scope snapshot, so they cannot
    // disagree about it.
    if (point && isPointInUserScope(scope, point)) return point;
    return std::nullopt;
}

std::optional<EmployeeRecord> ShellShopSaleHost::findEmployeeForCurrentUser() {
    const ShellPointScope scope = runtime_.state.pointScope();
    if (const EmployeeRecord* employee = nurv::findEmployeeForCurrentUser(scope)) return *employee;
    return std::nullopt;
}

std::vector<EmployeeShiftRecord> ShellShopSaleHost::openShiftsAt(const RentalPoint& point) {
    AppShellState& state = runtime_.state;
    // Backends other than legacy need the entity cache for shifts; until it is set, the point
    // simply counts as having no open shifts.
    if (state.backend != BackendKind::legacy && !runtime_.services.entityCache.isSet()) return {};
    return openCashShiftsOf(state.backend, state.legacyLists.shifts, runtime_.services.entityCache.get(), state.points,
                            point);
}

// The shift the sale takes by the rule every money operation at a point
// follows; the legacy backend's shifts carry no server id, so there the
// point's first open shift still within its day serves as it is.
std::optional<EmployeeShiftRecord> ShellShopSaleHost::usableShiftAtPoint(const RentalPoint& point) {
    const std::vector<EmployeeShiftRecord> shifts = openShiftsAt(point);
    if (runtime_.state.backend == BackendKind::legacy) {
        // List order decides: with three shifts of which the first is past its day, the second is
        // returned and the third is never looked at.
        for (const EmployeeShiftRecord& shift : shifts)
            if (openShiftStillUsable(shift, clock())) return shift;
        return std::nullopt;
    }
    // The callbacks capture this host and the context is a local, so it serves only for the
    // duration of the call below.
    RentalResponsibleContext context;
    context.login = login();
    context.findEmployeeForCurrentUser = [this] { return findEmployeeForCurrentUser(); };
    context.isPointInUserScope = [this](const RentalPoint& p) {
        return nurv::isPointInUserScope(runtime_.state.pointScope(), std::optional<RentalPoint>(p));
    };
    context.clock = &clock();
    return usableShiftOfPoint(context, shifts, point);
}

QCoro::Task<bool> ShellShopSaleHost::requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) {
    // The runtime's own check is used only on the next backend and only when one is set; every
    // other case goes through the context built below.
    if (runtime_.requireOpenShiftForAction && runtime_.state.backend == BackendKind::next) {
        co_return co_await runtime_.requireOpenShiftForAction(std::move(point), std::move(action));
    }
    OpenShiftRequirementContext context;
    context.login = login();
    // The employee is looked up once here and the callback returns that copy, so a change of user
    // during the wait does not alter who is acting.
    std::optional<EmployeeRecord> acting = findEmployeeForCurrentUser();
    context.resolveActingEmployee = [acting]() -> QCoro::Task<std::optional<EmployeeRecord>> { co_return acting; };
    context.employeeBindingMissingMessage = [] {
        return std::string("Аккаунт не привязан к сотруднику. Обратитесь к администратору.");
    };
    // Copied before point is moved into the call at the end, because the shift callback may run
    // after that move. Without a point it reports no shifts.
    const std::optional<RentalPoint> at = point;
    context.workspaceShifts = [this, at] { return at ? openShiftsAt(*at) : std::vector<EmployeeShiftRecord>{}; };
    context.showOperationError = [this](std::string title, std::string text) {
        static_cast<void>(showOperationError(std::move(title), std::move(text)));
    };
    context.clock = &clock();
    // Awaiting here, rather than handing back the inner task, keeps the local context alive while
    // the check uses its address.
    co_return co_await nurv::requireOpenShiftForAction(&context, std::move(point), std::move(action));
}

std::string ShellShopSaleHost::lastPaymentLabel() { return std::string(); }

// The list is returned by value, so entries added to or removed from the workspace later do not
// appear in what a flow already holds.
std::vector<PartStockRecord> ShellShopSaleHost::parts() { return runtime_.state.lists.workspace.parts; }

std::vector<ClientRecord> ShellShopSaleHost::clients() { return runtime_.state.lists.clients; }

std::vector<InventoryItemRecord> ShellShopSaleHost::bikes() { return runtime_.state.lists.workspace.bikes; }

std::vector<EmployeeRecord> ShellShopSaleHost::employees() { return runtime_.state.employees; }

PointScopeState<RentalPoint, EmployeeRecord> ShellShopSaleHost::pointScope() { return runtime_.state.pointScope(); }

QCoro::Task<void> ShellShopSaleHost::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                            std::optional<std::string> errorTitle) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::move(errorTitle));
}

QCoro::Task<void> ShellShopSaleHost::showOperationError(std::string title, std::string text) {
    // The state's error display takes an exception, so the plain text is wrapped in a StateError
    // that is never thrown.
    co_await runtime_.state.showOperationError(std::move(title), std::make_exception_ptr(StateError(text)));
}

QCoro::Task<void> ShellShopSaleHost::reloadWorkspaceData() { co_await nurv::reloadWorkspaceData(&runtime_.state); }

void ShellShopSaleHost::setStatus(std::string message) {
    AppShellState* state = &runtime_.state;
    state->applyChange([state, &message] { state->postStatus(message); });
}

std::string ShellShopSaleHost::statusMessage() { return runtime_.state.statusMessage(); }

// The number of seconds is ignored: the notice becomes the status message.
void ShellShopSaleHost::showNotice(std::string text, int) { setStatus(std::move(text)); }

void ShellShopSaleHost::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

void ShellShopSaleHost::runOnNextBackend(const std::string& operationId) {
    static_cast<void>(runBusinessAutoConfirmation(runtime_.sync, operationId));
}

QCoro::Task<void> ShellShopSaleHost::afterNextFrame() {
    QTimer frame;
    frame.setSingleShot(true);
    // The timer must be started before it is awaited, since QCoro does not suspend on an inactive
    // timer. A zero interval resumes on a later pass of the event loop.
    frame.start(std::chrono::milliseconds(0));
    co_await frame;
}

QCoro::Task<void> ShellShopSaleHost::payShopSaleByCard(ShopSalePayment sale, std::optional<RentalPoint> point) {
    // The card step needs both a handler and a point; if either is missing, the sale is saved
    // directly.
    if (cardStep && point) {
        co_await cardStep(std::move(sale), std::move(*point));
        // Once the step has run, the save is its responsibility. Falling through would call save
        // on a sale already moved away.
        co_return;
    }
    co_await sale.save();
}

QCoro::Task<void> ShellShopSaleHost::showShopSaleDialog(std::shared_ptr<QuickShopSaleState> session) {
    co_await showQuickShopSaleDialog(context_, std::move(session));
}

QCoro::Task<void> ShellShopSaleHost::showBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> session) {
    co_await nurv::showBikeSaleDialog(context_, std::move(session));
}

QCoro::Task<std::optional<std::string>> ShellShopSaleHost::showSavedSaleRecovery(
    std::vector<UnacknowledgedShopSale> intents) {
    co_return co_await PreviousSaleAcknowledgementDialog::show(context_, std::move(intents));
}

QCoro::Task<void> ShellShopSaleHost::showSavedShopSaleHistory(std::vector<UnacknowledgedShopSale> intents) {
    co_await SavedSaleHistoryDialog::show(context_, std::move(intents));
}

namespace {

// Taking the host by value keeps it, and the signInChecks it owns, alive in the coroutine until
// the check finishes.
QCoro::Task<void> checkSavedSalesAfterSignIn(std::shared_ptr<ShellShopSaleHost> host, std::string role) {
    co_await scheduleIntentChecksAfterSignIn(host.get(), &host->signInChecks, std::move(role), nullptr);
}

// A new bike model's shop card, written with its outbox event like every
// part card; answers the card's entity id.
QCoro::Task<std::string> saveNewBikeShopCard(ShellShopSaleHost* host, ShopPartCard card) {
    BusinessOperationStore* store = host->operations();
    if (store == nullptr) throw StateError("Карточка товара не сохранена: нет связи с базой операций.");
    CatalogCardRepository repository(*store);
    co_return saveShopPartCard(repository, card.category, card.name, card.sku, card.point, card.purchasePrice,
                               card.sellingPrice, std::string());
}

// Weak pointers let a host be found by its runtime's address without this registry keeping it
// alive.
std::map<const AppShellRuntime*, std::weak_ptr<ShellShopSaleHost>>& installedShopSaleHosts() {
    static std::map<const AppShellRuntime*, std::weak_ptr<ShellShopSaleHost>> installed;
    return installed;
}

}  // namespace

std::shared_ptr<ShellShopSaleHost> shellShopSaleHostOf(const AppShellRuntime* runtime) {
    const auto found = installedShopSaleHosts().find(runtime);
    // An entry may outlive its host, in which case lock gives null, the same answer as for a
    // runtime never installed.
    return found == installedShopSaleHosts().end() ? nullptr : found->second.lock();
}

std::shared_ptr<ShellShopSaleHost> installShopSaleRoads(AppShellRuntime& runtime, QWidget* view,
                                                        ShopSaleCardStep cardStep) {
    auto host = std::make_shared<ShellShopSaleHost>(runtime, view);
    // Installing again over the same runtime replaces this entry, and the callbacks below are
    // replaced too.
    installedShopSaleHosts()[&runtime] = host;
    host->cardStep = std::move(cardStep);
    ShellShopSaleHost* raw = host.get();
    // Captures the bare pointer because the host stores this function itself; a shared pointer
    // here would make the host own itself and never be freed.
    host->saveShopPartCard = [raw](ShopPartCard card) { return saveNewBikeShopCard(raw, std::move(card)); };
    // This callback and the two below hold shared pointers, which is what keeps the host alive
    // after the caller drops the returned one. True is returned as soon as the sale has started,
    // whatever its outcome.
    runtime.shopSaleRoad = [host] {
        host->startGoodsSale();
        return true;
    };
    AppShellState* state = &runtime.state;
    runtime.session.unfinishedShopSales = [host, state]() -> QCoro::Task<void> {
        const std::optional<LoginRecord>& login = state->loginRecord();
        // The role is read when the check is requested, not at installation, and is empty if
        // nobody is signed in.
        return checkSavedSalesAfterSignIn(host, login ? login->role : std::string());
    };
    runtime.session.shopSaleRecoveryOpen = [host] { return host->intentRecoveryOpen(); };
    return host;
}

}  // namespace nurv

#include "shop/screens/shop_section_screen.h"

#include "cash/shifts/corrections/shop_sales_journal.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/words/payment_method_catalog.h"
#include "fiscal/screens/shell_rental_register_hooks.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/workspace_state.h"
#include "session/records/role_words.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/found_record_opening.h"
#include "shell/state/workspace_reload.h"
#include "shop/sale/bike_sale_flow.h"
#include "shop/screens/new_bikes_receipt_dialog.h"
#include "shop/screens/new_shop_bike_dialog.h"
#include "shop/screens/shell_shop_sale_host.h"
#include "shop/screens/shop_screen.h"

#include <QPointer>

#include <memory>
#include <utility>

namespace nurv {

std::optional<std::set<std::string>> shopSalesPointsInScope(const ShellPointScope& scope) {
    if (userHasAllPointsAccess(scope)) return std::nullopt;
    std::set<std::string> ids;
    for (const RentalPoint& point : pointsInUserScope(scope)) {
        std::string key = toLowerText(trimText(point.external_id.value_or("")));
        if (!key.empty()) ids.insert(std::move(key));
    }
    return ids;
}

namespace {

// The page reads the shell's lists where the shell keeps them (the runtime
// outlives its section screens); a list change reaches it as a refresh.
ShopScreenInputs shopInputsOf(AppShellRuntime& runtime) {
    AppShellState& shell = runtime.state;
    ShopScreenInputs inputs;
    inputs.workspace.points = ShopList<RentalPoint>::borrowed(shell.points);
    inputs.workspace.employees = ShopList<EmployeeRecord>::borrowed(shell.employees);
    inputs.workspace.clients = ShopList<ClientRecord>::borrowed(shell.lists.clients);
    inputs.workspace.bikes = ShopList<InventoryItemRecord>::borrowed(shell.lists.workspace.bikes);
    inputs.workspace.parts = ShopList<PartStockRecord>::borrowed(shell.lists.workspace.parts);
    inputs.busy = shell.busy;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    inputs.administrator = isAdministratorLogin(login ? &*login : nullptr);
    inputs.paymentMethods = currentPaymentMethodCatalog();
    inputs.pointKey =
        shell.selectedPoint ? toLowerText(trimText(shell.selectedPoint->external_id.value_or(""))) : std::string();
    return inputs;
}

// The sales of the user's points in the period.
QCoro::Task<std::vector<ShopSaleHistoryEntry>> loadShopSalesOfPeriod(std::weak_ptr<ShellShopSaleHost> weakHost,
                                                                     std::optional<std::set<std::string>> pointIds,
                                                                     Instant from, Instant to) {
    std::vector<ShopSaleHistoryEntry> entries;
    const std::shared_ptr<ShellShopSaleHost> host = weakHost.lock();
    if (!host || host->operations() == nullptr) co_return entries;
    ShopSalesJournalFilter filter;
    filter.pointIds = std::move(pointIds);
    filter.from = from;
    filter.to = to;
    entries = shopSalesHistoryOf(loadShopSalesJournal(*host->operations(), filter));
    co_return entries;
}

QCoro::Task<void> correctSaleThroughCash(AppShellRuntime* runtime, ShopSaleJournalEntry sale,
                                         ShopSaleCorrectionResult result) {
    const std::shared_ptr<CashShiftShellServices> cash = cashShiftServicesOf(runtime);
    if (!cash) throw StateError("Корректировка продаж недоступна: касса не подключена.");
    co_await cash->flows().correctShopSale(std::move(sale), std::move(result.seller), std::move(result.lines),
                                           std::move(result.paymentMethod), result.amount, std::move(result.reason),
                                           result.isCancel);
}

// The part card of a catalogue part; a card that cannot open says why on
// the status line.
QCoro::Task<void> openPartCardOfShop(AppShellRuntime* runtime, PartStockRecord part) {
    FoundRecord record;
    record.kind = "part";
    record.source = "legacy";
    record.id = std::to_string(part.id);
    std::string failure;
    try {
        QCoro::Task<void> open = runtime->foundPartEditor(std::move(record));
        co_await std::move(open);
    } catch (...) {
        failure = personRefusalShown(std::current_exception(), "shop: part editor failed:",
                                     [runtime](const std::string& line) { runtime->state.appendDebugLog(line); });
    }
    if (!failure.empty()) runtime->state.postStatus(failure);
}

QCoro::Task<bool> sellCartThroughHost(std::weak_ptr<ShellShopSaleHost> weakHost, AccessoryCart cart) {
    const std::shared_ptr<ShellShopSaleHost> host = weakHost.lock();
    if (!host) co_return false;
    co_return co_await sellShopCart(host.get(), std::move(cart));
}

QCoro::Task<void> addNewBikeThroughHost(std::weak_ptr<ShellShopSaleHost> weakHost, QPointer<QWidget> view) {
    const std::shared_ptr<ShellShopSaleHost> host = weakHost.lock();
    if (!host) co_return;
    std::function<QCoro::Task<void>(std::shared_ptr<NewShopBikeDialogState>)> show =
        [view](std::shared_ptr<NewShopBikeDialogState> state) { return showNewShopBikeDialog(view, std::move(state)); };
    co_await openNewShopBikeDialog(host.get(), host->saveShopPartCard, std::move(show));
}

// The receipt's send under the shell's busy guard; a refusal is shown there.
QCoro::Task<void> receiveNewBikesSaving(std::weak_ptr<ShellShopSaleHost> weakHost,
                                        std::map<std::string, std::int64_t> quantities, std::shared_ptr<bool> saved) {
    const std::shared_ptr<ShellShopSaleHost> host = weakHost.lock();
    if (!host) co_return;
    *saved = co_await receiveNewBikesIntoStock(host.get(), std::move(quantities));
}

QCoro::Task<bool> receiveNewBikesGuarded(std::weak_ptr<ShellShopSaleHost> weakHost,
                                         std::map<std::string, std::int64_t> quantities) {
    const std::shared_ptr<ShellShopSaleHost> host = weakHost.lock();
    if (!host) co_return false;
    auto saved = std::make_shared<bool>(false);
    std::function<QCoro::Task<void>()> action = [weakHost, quantities, saved] {
        return receiveNewBikesSaving(weakHost, quantities, saved);
    };
    std::optional<std::string> title = std::string("Поступление не оформлено");
    co_await host->runExclusiveBusyAction(std::move(action), std::move(title));
    co_return *saved;
}

QCoro::Task<void> receiveNewBikesThroughHost(std::weak_ptr<ShellShopSaleHost> weakHost, QPointer<QWidget> view) {
    const std::shared_ptr<ShellShopSaleHost> host = weakHost.lock();
    if (!host || !host->viewMounted()) co_return;
    auto state = std::make_shared<NewBikesReceiptState>();
    state->save = [weakHost](std::map<std::string, std::int64_t> quantities) {
        return receiveNewBikesGuarded(weakHost, std::move(quantities));
    };
    state->notice = [weakHost](const std::string& text, int seconds) {
        if (const std::shared_ptr<ShellShopSaleHost> shown = weakHost.lock()) shown->showNotice(text, seconds);
    };
    std::vector<PartStockRecord> bikes = newBikesForReceipt(host->parts());
    co_await showNewBikesReceiptForm(view, std::move(state), std::move(bikes));
}

ShopScreenServices shopServicesOf(AppShellRuntime& runtime, std::shared_ptr<QPointer<QWidget>> view) {
    AppShellRuntime* owner = &runtime;
    const std::weak_ptr<ShellShopSaleHost> host = shellShopSaleHostOf(&runtime);
    ShopScreenServices services;
    services.clock = &runtime.state.clock();
    services.preferences = runtime.session.preferences;
    services.startBikeSale = [host](std::optional<std::string> mode, std::optional<PartStockRecord> newBike,
                                    std::optional<InventoryItemRecord> usedBike) {
        const std::shared_ptr<ShellShopSaleHost> shown = host.lock();
        if (shown)
            static_cast<void>(startBikeSaleFlow(
                shown.get(), BikeSaleFlowArgs{std::move(mode), std::move(newBike), std::move(usedBike)}));
    };
    services.sellGoods = [host] {
        if (const std::shared_ptr<ShellShopSaleHost> shown = host.lock()) shown->startGoodsSale();
    };
    services.sellCart = [host](AccessoryCart cart) { return sellCartThroughHost(host, std::move(cart)); };
    services.addNewBike = [host, view] { static_cast<void>(addNewBikeThroughHost(host, *view)); };
    services.receiveNewBikes = [host, view] { static_cast<void>(receiveNewBikesThroughHost(host, *view)); };
    services.refresh = [owner] { static_cast<void>(reloadLocalWorkspaceData(&owner->state)); };
    services.reloadLocalData = [owner] { return reloadLocalWorkspaceData(&owner->state); };
    // «Указать цену»: the part card editor the stock actions bound, when they are there.
    if (runtime.foundPartEditor) {
        services.editPartCard = [owner](const PartStockRecord& part) {
            if (!owner->foundPartEditor) return;
            static_cast<void>(openPartCardOfShop(owner, part));
        };
    }
    services.historyLoader = [host, owner](Instant from, Instant to) {
        return loadShopSalesOfPeriod(host, shopSalesPointsInScope(owner->state.pointScope()), from, to);
    };
    services.correctSale = [owner](ShopSaleJournalEntry sale, ShopSaleCorrectionResult result) {
        return correctSaleThroughCash(owner, std::move(sale), std::move(result));
    };
    const RentalRegisterHooks registers = shellRentalRegisterHooks(runtime);
    services.reprintApplies = [owner, registers](const ShopSaleJournalEntry& sale) {
        for (const RentalPoint& point : owner->state.points)
            if (toLowerText(trimText(point.external_id.value_or(""))) == sale.pointId)
                return registers.pointHasRegisterDevice && registers.pointHasRegisterDevice(point);
        return false;
    };
    services.reprint = [registers](const ShopSaleJournalEntry& sale) {
        if (registers.printRecordReceipt) static_cast<void>(registers.printRecordReceipt(sale.id, "sale"));
    };
    return services;
}

}  // namespace

void registerShopSectionScreens(SectionScreenRegistry& registry) {
    registry.add(AppSection::shop, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* owner = &runtime;
        // The screen on display: a frame rebuilt while the section stays
        // shown makes the new screen before it lets the old one go.
        auto current = std::make_shared<QPointer<ShopScreen>>();
        return [owner, current](const WindowsSectionFrame&) -> QWidget* {
            auto view = std::make_shared<QPointer<QWidget>>();
            ShopScreenServices services = shopServicesOf(*owner, view);
            services.reloadShownHistory = [current] { return reloadHistoryOf(*current); };
            auto* screen = new ShopScreen(shopInputsOf(*owner), std::move(services), nullptr);
            *view = screen;
            if (!current->isNull()) screen->adoptStateFrom(**current);
            *current = screen;
            QPointer<ShopScreen> shown(screen);
            setSectionScreenRefresh(screen, [shown, owner] {
                if (!shown.isNull()) shown->setInputs(shopInputsOf(*owner));
            });
            return screen;
        };
    });
}

}  // namespace nurv

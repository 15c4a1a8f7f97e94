/*
 * Carries a bike sale from opening the dialog to the stored result. The dialog state is filled
 * once, its confirmation is checked, and the sale then goes to the new or used bike path, which
 * splits again by backend. On the next backend the record is written from inside the card payment
 * step, and the result comes back through a shared outcome object. On the legacy backend one local
 * transaction writes everything and no outcome is returned. Both paths require an open shift
 * before anything is written.
 */
#include "shop/sale/bike_sale_flow.h"

#include "cache/goods/shop_item_kinds.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "inventory/fleet/legacy_bike_writes.h"
#include "shop/legacy/legacy_part_rows.h"
#include "shop/sale/bike_sale_rules.h"
#include "shop/sale/shop_sale_flow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kNewBikesCategory = "Новые велосипеды";

// The texts and price that differ between a new and a used bike, so the code after this point can
// treat both alike.
struct BikeLine {
    std::string category;
    std::string comment;
    Money price;
    std::string statusHead;
};

// The price is a parameter because a used bike is sold at the price typed in the dialog, not at
// the one in its fleet record.
BikeLine usedBikeLine(const InventoryItemRecord& bike, Money price) {
    return {"Магазин: старый велосипед", "Продажа старого велосипеда: " + bike.name + ". Бонус сотрудника 10%.", price,
            "Продан старый велосипед: "};
}

BikeLine newBikeLine(const PartStockRecord& bike) {
    return {"Магазин: новый велосипед", "Продажа нового велосипеда: " + bike.name + ". Бонус сотрудника 5%.",
            bike.selling_price, "Продан новый велосипед: "};
}

// With accessories of 1500 roubles the text ends in ", аксессуары" and that sum; at zero the tail
// is left out.
std::string soldText(const BikeLine& line, const std::string& bikeName, Money accessoriesTotal) {
    std::string text = line.statusHead + bikeName;
    if (accessoriesTotal.isPositive()) text += ", аксессуары " + formatRublesExact(accessoriesTotal);
    return text;
}

// The next backend's sale of a bike: the card step over both payment parts,
// one shop_sale operation with the debt payment it records, and the status.
QCoro::Task<ShopSaleOutcome> sellBikeOnNext(ShopSaleHost* host, BikeSale sale, BikeLine bike, std::string bikeName,
                                            std::optional<PartStockRecord> newBike,
                                            std::optional<InventoryItemRecord> usedBike) {
    if (!sale.point) throw StateError("Выберите точку продажи");
    const Money accessories = sumQuickSaleLines(sale.accessories);
    const Money balance = sale.client ? sale.client->bonus_balance : Money();
    // The bonus is cut to the smallest of the request, the client's balance and the accessories'
    // total, so it never pays for the bike. A request of 500 with a balance of 300 and accessories
    // of 450 gives 300; without a client the balance counts as zero.
    const Money bonusApplied = std::min({std::max(Money(), sale.bonus), balance, accessories});

    BikeSaleCommitInputs inputs;
    inputs.actor = host->login();
    inputs.extras = sale.accessories;
    inputs.client = sale.client;
    inputs.employee = sale.employee;
    inputs.bikePrice = bike.price;
    inputs.extrasTotal = accessories;
    inputs.bonus = bonusApplied;
    inputs.paymentLabel = sale.paymentLabel;
    inputs.point = *sale.point;
    inputs.shift = host->usableShiftAtPoint(*sale.point);
    inputs.debtPayment = purchaseDebtPayment(host, sale.client, sale.employee, sale.paymentLabel, *sale.point);

    // Shared with the save callback below, which fills it during the payment; this coroutine reads
    // it only after the payment has returned.
    auto outcome = std::make_shared<ShopSaleOutcome>();
    ShopSalePayment payment;
    payment.saleId = sale.identity.operationId;
    // The bonus lowers only the goods part. A bike at 20000 with accessories of 1500 and a bonus
    // of 300 gives parts of 20000 and 1200.
    payment.parts = withPurchaseDebt({{"bike_sale", bike.price}, {"goods", accessories - bonusApplied}}, sale.client);
    payment.methodText = sale.paymentLabel;
    const ShopSaleIntent identity = sale.identity;
    // Callers pass exactly one of the two bikes. The other branch dereferences usedBike without a
    // test, so that rule has to hold.
    if (newBike) {
        payment.save = [host, identity, inputs, bikeRecord = *newBike, outcome] {
            return saveNewBikeSale(host, identity, inputs, bikeRecord, outcome);
        };
    } else {
        payment.save = [host, identity, inputs, bikeRecord = *usedBike, outcome] {
            return saveUsedBikeSale(host, identity, inputs, bikeRecord, outcome);
        };
    }
    // The record is saved inside this call through payment.save. If it throws, the two lines below
    // are skipped and no sale is reported.
    co_await host->payShopSaleByCard(std::move(payment), sale.point);
    reportShopSaleOutcome(host, *outcome, soldText(bike, bikeName, accessories));
    co_return *outcome;
}

// The record of a bike sale: the bike's income line first, then the paid
// part of the extras; the extras' stock lines, each bonus eligible when it
// is an accessory.
ShopSaleRecordInputs bikeSaleRecord(const BikeSaleCommitInputs& sale, const BikeLine& bike, const std::string& bikeName,
                                    std::string operationId) {
    ShopSaleRecordInputs in;
    in.actor = sale.actor;
    in.client = sale.client;
    in.incomeLines = {SaleIncomeLine{bike.category, sale.bikePrice, bike.comment}};
    // When bonuses cover the extras in full, such as 400 of 400, there is no paid part and so no
    // second income line. The extras still leave stock through the lines below.
    if ((sale.extrasTotal - sale.bonus).isPositive()) {
        in.incomeLines.push_back(SaleIncomeLine{"Магазин: аксессуары", sale.extrasTotal - sale.bonus,
                                                "Аксессуары к велосипеду \"" + bikeName + "\"."});
    }
    for (const QuickSaleLine& line : sale.extras) {
        in.stockLines.push_back(SaleStockLine{line.item, line.quantity, isAccessoryShopItem(line.item)});
    }
    in.employee = sale.employee;
    in.operationId = std::move(operationId);
    in.bonusAmount = sale.bonus;
    in.paymentLabel = sale.paymentLabel;
    in.point = sale.point;
    in.shift = sale.shift;
    in.debtPayment = sale.debtPayment;
    return in;
}

// Everything is taken by value because the coroutine suspends and may outlive the caller's locals.
// The outcome is assigned only when the commit returns, so after an exception it keeps its initial
// value.
QCoro::Task<void> keepCommitOutcome(ShopSaleHost* host, ShopSaleIntent identity, ShopSaleRecorder recorder,
                                    std::shared_ptr<ShopSaleOutcome> outcome) {
    ShopSaleReload reload = [host] { return host->reloadWorkspaceData(); };
    *outcome = co_await runShopSaleCommit(identity, recorder, reload);
}

// The legacy accessories of a bike: checked first, then written inside the
// caller's transaction.
void writeLegacyAccessories(ShopSaleHost* host, const BikeSale& sale, const std::string& bikeName) {
    const Money total = sumQuickSaleLines(sale.accessories);
    // With no accessories or a zero total nothing is written here, and the transaction holds the
    // bike alone.
    if (sale.accessories.empty() || !total.isPositive()) return;
    writeLegacyShopSale(host, sale.accessories, shopSaleComment(sale.accessories, bikeName, false), total,
                        sale.employee, sale.paymentLabel, sale.point);
}

// Called after the transaction has ended. The reload comes before the status, so the message
// appears over refreshed data.
QCoro::Task<void> finishLegacyBikeSale(ShopSaleHost* host, BikeLine bike, std::string bikeName, Money accessories) {
    co_await host->reloadWorkspaceData();
    host->setStatus(soldText(bike, bikeName, accessories));
}

// Turns the dialog's state into a sale. The client, employee, payment and point are read from the
// session when the commit runs, while the lines, bonus and price are those fixed at confirmation.
QCoro::Task<std::optional<ShopSaleOutcome>> sellFromBikeDialog(std::shared_ptr<BikeSaleDialogState> session,
                                                               std::vector<QuickSaleLine> accessories, Money bonus,
                                                               Money salePrice, ShopSaleIntent identity) {
    BikeSale sale;
    sale.accessories = std::move(accessories);
    sale.client = session->client;
    sale.employee = session->employee;
    sale.identity = identity;
    sale.bonus = bonus;
    sale.paymentLabel = session->paymentLabel;
    sale.point = session->point;
    // The dereferences rely on submitBikeSaleDialog having refused a missing bike of the chosen
    // kind. A new bike takes its price from its own record, so salePrice is used only for a used
    // one.
    if (session->kind == "new") co_return co_await sellNewShopBike(session->host, std::move(sale), *session->newBike);
    co_return co_await sellUsedBike(session->host, std::move(sale), *session->usedBike, salePrice);
}

}  // namespace

QCoro::Task<ShopSaleSaveResult> commitNewBikeSale(BusinessOperationStore* store, BikeSaleCommitInputs sale,
                                                  PartStockRecord bike, std::string operationId) {
    ShopSaleRecordInputs in = bikeSaleRecord(sale, newBikeLine(bike), bike.name, std::move(operationId));
    // bikeSaleRecord has filled the stock lines with the extras alone, so inserting at the front
    // puts the bike ahead of them, as a single unit.
    in.stockLines.insert(in.stockLines.begin(), SaleStockLine{bike, 1, false});
    co_return co_await recordShopSaleOperation(store, std::move(in));
}

QCoro::Task<ShopSaleSaveResult> commitUsedBikeSale(BusinessOperationStore* store, BikeSaleCommitInputs sale,
                                                   InventoryItemRecord bike, std::string operationId) {
    ShopSaleRecordInputs in =
        bikeSaleRecord(sale, usedBikeLine(bike, sale.bikePrice), bike.name, std::move(operationId));
    // A fleet bike is not shop stock: it travels in its own field, and the stock lines hold just
    // the extras.
    in.usedBike = bike;
    co_return co_await recordShopSaleOperation(store, std::move(in));
}

QCoro::Task<void> saveNewBikeSale(ShopSaleHost* host, ShopSaleIntent identity, BikeSaleCommitInputs sale,
                                  PartStockRecord bike, std::shared_ptr<ShopSaleOutcome> outcome) {
    BusinessOperationStore* store = host->operations();
    // The recorder keeps its own copies and copies them again on each call, so it can run more
    // than once and depends on the caller only for the operation id.
    ShopSaleRecorder recorder = [store, sale, bike](std::string operationId) {
        return commitNewBikeSale(store, sale, bike, std::move(operationId));
    };
    co_await keepCommitOutcome(host, identity, recorder, outcome);
}

QCoro::Task<void> saveUsedBikeSale(ShopSaleHost* host, ShopSaleIntent identity, BikeSaleCommitInputs sale,
                                   InventoryItemRecord bike, std::shared_ptr<ShopSaleOutcome> outcome) {
    BusinessOperationStore* store = host->operations();
    ShopSaleRecorder recorder = [store, sale, bike](std::string operationId) {
        return commitUsedBikeSale(store, sale, bike, std::move(operationId));
    };
    co_await keepCommitOutcome(host, identity, recorder, outcome);
}

// Checks the shift, then branches by backend. An outcome is returned only for the next backend;
// the legacy path returns nothing once its transaction and the reload are done.
QCoro::Task<std::optional<ShopSaleOutcome>> sellUsedBike(ShopSaleHost* host, BikeSale sale,
                                                         InventoryItemRecord usedBike, Money salePrice) {
    const bool shiftOpen = co_await host->requireOpenShiftForAction(sale.point, "продать товар");
    if (!shiftOpen) throw StateError("Для продажи требуется открытая смена.");
    const BikeLine bike = usedBikeLine(usedBike, salePrice);
    const std::string name = usedBike.name;
    if (host->backendKind() == BackendKind::next) {
        // The sale is moved away here, which is fine only because this branch returns at once; the
        // legacy code below still needs it intact.
        ShopSaleOutcome outcome = co_await sellBikeOnNext(host, std::move(sale), bike, name, std::nullopt, usedBike);
        co_return outcome;
    }
    // Stands ahead of the transaction so that a refusal over the accessories' stock comes before
    // any row of the bike is queued.
    requireCartStock(foldCartLines(sale.accessories));
    SqliteDatabase& db = *host->database().open();
    // The bike's status, its income and the accessories commit together.
    db.transaction([&] {
        LegacyFleetWrites writes{host->database(), host->clock(), host->legacyDeviceId()};
        queueLegacyBikeStatus(writes, usedBike, "sold");
        recordShopIncomeLegacy(host, bike.category, bike.comment, salePrice, sale.point, sale.paymentLabel,
                               sale.employee);
        writeLegacyAccessories(host, sale, name);
    });
    co_await finishLegacyBikeSale(host, bike, name, sumQuickSaleLines(sale.accessories));
    co_return std::nullopt;
}

QCoro::Task<std::optional<ShopSaleOutcome>> sellNewShopBike(ShopSaleHost* host, BikeSale sale,
                                                            PartStockRecord newBike) {
    // Tested before the shift question, so a bike without stock is refused without asking the user
    // anything. It also guarantees that the subtraction further down starts from at least 1.
    if (newBike.quantity < 1) {
        throw StateError("Продажа невозможна: у товара \"" + newBike.name + "\" нет остатка.");
    }
    const bool shiftOpen = co_await host->requireOpenShiftForAction(sale.point, "продать товар");
    if (!shiftOpen) throw StateError("Для продажи требуется открытая смена.");
    const BikeLine bike = newBikeLine(newBike);
    const std::string name = newBike.name;
    if (host->backendKind() == BackendKind::next) {
        ShopSaleOutcome outcome = co_await sellBikeOnNext(host, std::move(sale), bike, name, newBike, std::nullopt);
        co_return outcome;
    }
    requireCartStock(foldCartLines(sale.accessories));
    SqliteDatabase& db = *host->database().open();
    // The lowered stock, the bike's income and the accessories belong to one transaction, so a
    // failure in one of them must not leave the others behind.
    db.transaction([&] {
        LegacyPartStock change;
        change.category = kNewBikesCategory;
        change.deviceId = host->legacyDeviceId();
        change.name = newBike.name;
        change.point = legacyRecordPoint(host, newBike.point_id, newBike.point_name, sale.point);
        change.purchasePrice = newBike.purchase_price;
        change.sellingPrice = newBike.selling_price;
        // The stock is written as a resulting quantity, not as a difference: a record with 3 bikes
        // is saved with 2, and one with 1 is saved with 0.
        change.quantity = std::max<std::int64_t>(0, newBike.quantity - 1);
        change.part = newBike;
        change.sku = newBike.sku;
        setPartStockQuantity(host->database(), host->clock(), change);
        recordShopIncomeLegacy(host, bike.category, bike.comment, bike.price, sale.point, sale.paymentLabel,
                               sale.employee);
        writeLegacyAccessories(host, sale, name);
    });
    co_await finishLegacyBikeSale(host, bike, name, sumQuickSaleLines(sale.accessories));
    co_return std::nullopt;
}

// Checks the form in a fixed order and shows the first refusal only. Nothing is sold until all
// checks pass; each refusal redraws the dialog, if it has a redraw handler, and leaves it open for
// correction.
QCoro::Task<void> submitBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> session,
                                       std::vector<QuickSaleLine> accessories, Money bonusEligible, Money salePrice) {
    BikeSaleDialogState& s = *session;
    // A second press while a commit is running is ignored.
    if (s.submitting) co_return;
    std::string refusal;
    if (!s.point) {
        refusal = "Выберите точку продажи";
    } else if (!s.employee) {
        refusal = "Выберите сотрудника";
    } else if (s.kind == "new" && !s.newBike) {
        refusal = "Нет нового велосипеда на остатке";
    } else if (s.kind != "new" && !s.usedBike) {
        refusal = "Нет свободного старого велосипеда";
    } else if (bikeSalePriceRefusal(s)) {
        // Told under the field from now on.
        s.priceRefusalTold = true;
        if (s.redraw) s.redraw();
        co_return;
    } else if (!salePrice.isPositive()) {
        refusal = "Укажите цену продажи";
    }
    // An unreadable bonus counts as zero for the arithmetic; its own refusal is picked up just
    // below, unless an earlier one already stands.
    const Money bonus = readBonusField(s.bonusText).value_or(Money());
    // With a balance of 800 and eligible accessories of 500 the limit is 500. Without a client it
    // is zero, so any positive bonus is refused.
    const Money limit = std::min(s.client ? s.client->bonus_balance : Money(), bonusEligible);
    if (const std::optional<std::string> bonusRefusal = bonusFieldRefusal(s.bonusText); refusal.empty() && bonusRefusal)
        refusal = *bonusRefusal;
    if (refusal.empty() && (bonus.isNegative() || bonus > limit)) {
        refusal = "Бонусами можно оплатить только аксессуары, максимум " + formatRublesExact(limit) + ".";
    }
    if (!refusal.empty()) {
        s.error = refusal;
        if (s.redraw) s.redraw();
        co_return;
    }
    // Created once per confirmation and captured by the commit, so however often the commit is
    // called, the sale keeps the same identity.
    const ShopSaleIntent identity = newShopSaleIntent();
    SaleDialogCommit commit = [session, accessories, bonus, salePrice, identity] {
        return sellFromBikeDialog(session, accessories, bonus, salePrice, identity);
    };
    co_await runSaleDialogCommit(session, commit, nullptr);
}

QCoro::Task<void> startBikeSaleFlow(ShopSaleHost* host, BikeSaleFlowArgs args) {
    const bool available = co_await host->featureAvailable(kSaleUnavailableText);
    if (!available) co_return;
    // Checked after the wait above, during which the view may have closed or another sale may have
    // begun. There is no suspension between this test and raising the flag, so keep the two
    // together.
    if (!host->viewMounted() || host->saleFlowRunning()) co_return;
    // Holds the flag until the dialog call below has finished, on an exception too.
    ScopedSaleFlag flow(host->saleFlowRunning());
    co_await openBikeSaleDialog(host, std::move(args));
}

QCoro::Task<void> openBikeSaleDialog(ShopSaleHost* host, BikeSaleFlowArgs args) {
    const bool mayStart = co_await ensurePreviousShopSaleAcknowledged(host, true);
    if (!mayStart) co_return;
    std::string kind;
    // Any other kind counts as not given. The dialog then opens on new bikes if at least one is in
    // stock, else on used ones.
    if (args.kind && (*args.kind == "new" || *args.kind == "old")) {
        kind = *args.kind;
    } else {
        const std::vector<PartStockRecord> parts = host->parts();
        const bool anyNew = std::any_of(parts.begin(), parts.end(), hasNewBikeInStock);
        kind = anyNew ? "new" : "old";
    }
    // The user's default point is only the starting value: the point of the bike the sale was
    // opened from replaces it when usable. If both bikes are given, the used bike's answer
    // decides.
    std::optional<RentalPoint> point = host->defaultSalePoint();
    std::optional<RentalPoint> own;
    if (args.newBike) own = host->usableRecordPoint(args.newBike->point_id, args.newBike->point_name);
    if (args.usedBike) own = host->usableRecordPoint(args.usedBike->point_id, args.usedBike->point_name);
    if (own) point = own;
    const bool shiftOpen = co_await host->requireOpenShiftForAction(point, "продать товар");
    // The view is tested again because it may have closed while the shift was being settled.
    if (!shiftOpen || !host->viewMounted()) co_return;

    auto session = std::make_shared<BikeSaleDialogState>();
    session->host = host;
    session->kind = kind;
    session->newBike = args.newBike;
    session->usedBike = args.usedBike;
    session->point = point;
    session->employee = host->findEmployeeForCurrentUser();
    session->paymentLabel = initialSalePaymentLabel(host->lastPaymentLabel());
    const Money usedPrice = args.usedBike ? args.usedBike->price : Money();
    // Without a positive price the field opens at "0", which cannot be sold at until the user
    // types a price.
    session->priceText = usedPrice.isPositive() ? wholeRoublesText(usedPrice) : "0";
    session->clients = sortedSaleClients(host->clients());
    // The lists are taken at opening, and the dialog's choices are later worked out from these
    // rather than from the host.
    session->parts = host->parts();
    session->bikes = host->bikes();
    session->scope = host->pointScope();
    co_await host->showBikeSaleDialog(session);
}

}  // namespace nurv

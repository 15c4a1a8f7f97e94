/*
 * Turns the confirmed lines of a sale into stored records by one of two routes, picked from the
 * host's backend kind. sellShopGoods checks stock, shift and total first. It then either writes
 * stock changes and an income row in one local transaction, or assembles the inputs of an
 * operation and hands them to the card payment as a step to run. The result of that step comes
 * back through a shared ShopSaleOutcome, which the final report reads. The debt helpers take their
 * sum from one function, so the amount charged and the amount booked agree.
 */
#include "shop/sale/shop_sale_commit.h"

#include "cache/goods/shop_item_kinds.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money_format.h"
#include "fiscal/sale/accessory_sale.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "shop/goods/sale_line_rules.h"
#include "shop/legacy/legacy_part_rows.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace nurv {

namespace {
std::string lineLabels(const std::vector<QuickSaleLine>& lines) {
    std::string labels;
    for (const QuickSaleLine& line : lines) {
        if (!labels.empty()) labels += ", ";
        labels += saleLineSummary(line);
    }
    return labels;
}

}  // namespace

// Searches the folded list anew for each line, which suits the short lists of a cart. Two lines of
// one part with quantities 2 and 3 become a single line of 5, and an empty input gives an empty
// result.
std::vector<QuickSaleLine> foldCartLines(const std::vector<QuickSaleLine>& lines) {
    std::vector<QuickSaleLine> folded;
    for (const QuickSaleLine& line : lines) {
        auto same = std::find_if(folded.begin(), folded.end(),
                                 [&](const QuickSaleLine& f) { return f.item.id == line.item.id; });
        if (same == folded.end()) {
            folded.push_back(line);
        } else {
            same->quantity += line.quantity;
            // The later record replaces the earlier one, so the stock check compares the summed
            // quantity with the stock figure of the last line.
            same->item = line.item;
        }
    }
    return folded;
}

void writeLegacyShopSale(ShopSaleHost* host, const std::vector<QuickSaleLine>& lines, const std::string& comment,
                         Money total, const std::optional<EmployeeRecord>& employee, const std::string& paymentLabel,
                         const std::optional<RentalPoint>& point) {
    const std::string deviceId = host->legacyDeviceId();
    SqliteDatabase& db = *host->database().open();
    // Every stock change and the income row commit together: a failure in
    // the middle must not leave stock lowered without its income.
    db.transaction([&] {
        for (const QuickSaleLine& line : lines) {
            LegacyPartStock change;
            change.category = line.item.category;
            change.deviceId = deviceId;
            change.name = line.item.name;
            change.point = legacyRecordPoint(host, line.item.point_id, line.item.point_name, point);
            change.purchasePrice = line.item.purchase_price;
            change.sellingPrice = line.item.selling_price;
            // The change carries the stock that remains, not the difference: a record with 10 in
            // stock and a line of 3 gives 7. It is calculated from the record the line carries.
            change.quantity = line.item.quantity - line.quantity;
            change.part = line.item;
            change.sku = line.item.sku;
            setPartStockQuantity(host->database(), host->clock(), change);
        }
        recordShopIncomeLegacy(host, "Магазин: аксессуары", comment, total, point, paymentLabel, employee);
    });
}

std::optional<RentalPoint> legacyRecordPoint(ShopSaleHost* host, std::optional<std::int64_t> pointId,
                                             const std::string& pointName,
                                             const std::optional<RentalPoint>& salePoint) {
    std::optional<RentalPoint> own = host->usableRecordPoint(pointId, pointName);
    if (own) return own;
    const std::optional<RentalPoint> current = host->defaultSalePoint();
    // The result is still empty when neither the record, the host nor the sale supplies a point.
    return current ? current : salePoint;
}

// Expects lines already folded by part. With 4 in stock, separate lines of 2 and 3 would each
// pass, while the folded 5 is refused. The first failing line throws, so its text names one
// product even if several are short.
void requireCartStock(const std::vector<QuickSaleLine>& folded) {
    for (const QuickSaleLine& line : folded) {
        if (line.quantity <= 0 || line.item.quantity < line.quantity) {
            throw StateError("Продажа невозможна: \"" + line.item.name + "\" — остаток " +
                             std::to_string(line.item.quantity) + ", требуется " + std::to_string(line.quantity) + ".");
        }
    }
}

std::string shopSaleComment(const std::vector<QuickSaleLine>& lines, const std::string& bikeNameOrReason,
                            bool shopSale) {
    const std::string labels = lineLabels(lines);
    return shopSale ? "Продажа магазина: " + labels + "."
                    : "Аксессуары к велосипеду \"" + bikeNameOrReason + "\": " + labels + ".";
}

// Two pieces at 150 and one at 90 give 390. No lines give a zero total, which sellShopGoods treats
// as nothing to sell.
Money sumQuickSaleLines(const std::vector<QuickSaleLine>& lines) {
    Money total;
    for (const QuickSaleLine& line : lines) total += line.item.selling_price.times(line.quantity);
    return total;
}

void recordShopIncomeLegacy(ShopSaleHost* host, const std::string& category, const std::string& comment, Money amount,
                            const std::optional<RentalPoint>& point, const std::string& paymentLabel,
                            const std::optional<EmployeeRecord>& employee) {
    LegacyIncomeInput income;
    income.login = host->login();
    income.amount = amount;
    income.category = category;
    income.comment = comment;
    income.deviceId = host->legacyDeviceId();
    income.employee = employee;
    income.paymentType = paymentLabel;
    income.point = point;
    recordLegacyIncomeRow(host->database(), host->clock(), income);
}

// The card step returns no value, so the result is written through the shared pointer that
// sellShopGoods also holds. The recorder and the reload are passed separately, which lets a sale
// count as recorded even when the reload afterwards fails.
QCoro::Task<void> recordShopSaleInCardStep(ShopSaleHost* host, ShopSaleIntent identity, ShopSaleRecordInputs inputs,
                                           std::shared_ptr<ShopSaleOutcome> outcome) {
    BusinessOperationStore* store = host->operations();
    ShopSaleRecorder recorder = [store, inputs](std::string operationId) {
        // The captured inputs are copied before the operation id is set and the copy is moved on,
        // so the recorder can be called again with its inputs intact.
        ShopSaleRecordInputs in = inputs;
        in.operationId = std::move(operationId);
        return recordShopSaleOperation(store, std::move(in));
    };
    ShopSaleReload reload = [host] { return host->reloadWorkspaceData(); };
    *outcome = co_await runShopSaleCommit(identity, recorder, reload);
}

QCoro::Task<std::optional<ShopSaleOutcome>> sellShopGoods(ShopSaleHost* host, std::vector<QuickSaleLine> lines,
                                                          std::string bikeNameOrReason,
                                                          std::optional<EmployeeRecord> employee,
                                                          std::string paymentLabel, std::optional<RentalPoint> point,
                                                          ShopSaleCommitOptions options) {
    if (lines.empty()) co_return std::nullopt;
    // Folding serves this check alone; the lines are written as they were given. It runs before
    // the shift question and before any payment, so an impossible cart ends here with nothing
    // charged or stored.
    requireCartStock(foldCartLines(lines));
    const bool shiftOpen = co_await host->requireOpenShiftForAction(point, "продать товар");
    if (!shiftOpen) throw StateError("Для продажи требуется открытая смена.");
    const Money total = sumQuickSaleLines(lines);
    // A total of zero or below ends the sale quietly, without a stock change, on both backends.
    if (!total.isPositive()) co_return std::nullopt;
    const std::string comment = shopSaleComment(lines, bikeNameOrReason, options.shopSale);

    // The legacy route needs neither an operation id nor a point, so both are demanded only after
    // this branch. It yields no outcome, and callers must not take the empty result for a failure.
    if (host->backendKind() == BackendKind::legacy) {
        writeLegacyShopSale(host, lines, comment, total, employee, paymentLabel, point);
        co_return std::nullopt;
    }
    if (!options.identity) throw StateError("Подтверждение продажи не содержит operation id.");
    if (!point) throw StateError("Выберите точку продажи");

    Money eligible;
    std::vector<SaleStockLine> stockLines;
    // Each line is classed once, and the same flag both adds its sum to what bonuses may cover and
    // travels with the stock line.
    for (const QuickSaleLine& line : lines) {
        const bool accessory = isAccessoryShopItem(line.item);
        if (accessory) eligible += line.item.selling_price.times(line.quantity);
        stockLines.push_back(SaleStockLine{line.item, line.quantity, accessory});
    }
    Money bonus;
    if (options.client && options.client->has_card) {
        // The bonus is held between zero and the lower of the balance and the accessories' sum. A
        // request of 400 with a balance of 500 and accessories worth 300 gives 300, so a sale of
        // 1000 leaves 700 to pay. Without a club card it stays zero.
        bonus = std::min({std::max(Money(), options.bonus), options.client->bonus_balance, eligible});
    }

    ShopSaleRecordInputs inputs;
    inputs.actor = host->login();
    inputs.client = options.client;
    inputs.incomeLines = {SaleIncomeLine{"Магазин: аксессуары", total - bonus, comment}};
    inputs.employee = employee;
    inputs.bonusAmount = bonus;
    inputs.paymentLabel = paymentLabel;
    inputs.point = *point;
    inputs.shift = host->usableShiftAtPoint(*point);
    inputs.stockLines = std::move(stockLines);
    // Built from the same client as the payment parts below, so the debt recorded equals the debt
    // charged.
    inputs.debtPayment = purchaseDebtPayment(host, options.client, employee, paymentLabel, *point);

    // Shared ownership keeps the outcome alive for the save step, whose coroutine holds its own
    // pointer to it.
    auto outcome = std::make_shared<ShopSaleOutcome>();
    ShopSalePayment payment;
    payment.saleId = options.identity->operationId;
    payment.parts = withPurchaseDebt({{"goods", total - bonus}}, options.client);
    payment.methodText = paymentLabel;
    const ShopSaleIntent identity = *options.identity;
    // The lambda captures values and is not a coroutine itself: it passes copies to
    // recordShopSaleInCardStep, whose frame then owns them across suspensions.
    payment.save = [host, identity, inputs, outcome] {
        return recordShopSaleInCardStep(host, identity, inputs, outcome);
    };
    // If the payment or its save step throws, the exception leaves from here, and neither the
    // report nor the returned outcome is reached.
    co_await host->payShopSaleByCard(std::move(payment), point);
    reportShopSaleOutcome(host, *outcome, "Продажа магазина: " + formatRublesExact(total));
    co_return *outcome;
}

// An id made only of spaces counts as missing, because a debt payment must name its client. A
// negative balance gives zero, so it never reduces the sum to pay.
Money purchaseDebtToCollect(const std::optional<ClientRecord>& client) {
    if (!client || trimText(client->local_client_id.value_or("")).empty()) return Money();
    const Money debt = client->debt_balance;
    return debt.isPositive() ? debt : Money();
}

// Goods of 700 and a debt of 150 give two parts, "goods" 700 and "client_debt" 150. Without a debt
// the list comes back unchanged.
std::vector<std::pair<std::string, Money>> withPurchaseDebt(std::vector<std::pair<std::string, Money>> parts,
                                                            const std::optional<ClientRecord>& client) {
    const Money debt = purchaseDebtToCollect(client);
    if (debt.isPositive()) parts.emplace_back("client_debt", debt);
    return parts;
}

std::optional<ClientDebtPaymentInputs> purchaseDebtPayment(ShopSaleHost* host,
                                                           const std::optional<ClientRecord>& client,
                                                           const std::optional<EmployeeRecord>& employee,
                                                           const std::string& paymentLabel, const RentalPoint& point) {
    const Money amount = purchaseDebtToCollect(client);
    if (!amount.isPositive()) return std::nullopt;
    // Reading the client is valid here because a positive amount implies that one is present with
    // an id that is not blank.
    const std::string clientId = trimText(client->local_client_id.value_or(""));
    ClientDebtPaymentInputs in;
    in.login = host->login();
    in.lines = {CashEntryDraft{std::nullopt, amount, paymentLabel, "Погашение долга клиента",
                               "Погашение долга при покупке в магазине"}};
    in.clientId = clientId;
    in.comment = "Погашение долга при покупке в магазине";
    in.employee = employee.value_or(EmployeeRecord{});
    in.occurredAt = host->clock().now();
    in.point = point;
    in.shift = host->usableShiftAtPoint(point);
    return in;
}

// Reaching this function means the sale is recorded, so a failed reload changes the wording and
// adds a log line but is not raised as an error.
void reportShopSaleOutcome(ShopSaleHost* host, const ShopSaleOutcome& outcome, const std::string& successText) {
    if (host->backendKind() == BackendKind::next) host->runOnNextBackend(outcome.record.operationId);
    if (outcome.reloaded) {
        host->setStatus(successText);
        return;
    }
    host->appendDebugLog("shop_sale:queued operation_id=" + outcome.record.operationId +
                         " already_queued=" + (outcome.record.alreadyRecorded ? "true" : "false") +
                         " sync_error=" + outcome.reloadError.value_or(""));
    host->setStatus("Продажа сохранена на компьютере и будет отправлена при синхронизации.");
}

}  // namespace nurv

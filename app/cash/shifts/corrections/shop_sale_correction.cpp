/*
 * Corrects or cancels a shop sale: it turns the edited lines, total and payment method into a
 * settlement, writes the effects to the local cache and stages the command.
 * applyShopSaleCorrection checks the input, fills a CorrectionPlan and the payload, and then opens
 * one transaction for writeShopSaleCorrection. That function compares the plan with the cached
 * sale and its earlier corrections before SaleCorrectionWriter changes stock, cash rows and
 * balances. The business operation is staged last, in the same transaction. Input and plan are
 * held by reference in the writer, so both must outlive it.
 */
#include "cash/shifts/corrections/shop_sale_correction.h"

#include "cache/records/part_stock_record.h"
#include "cache/store/entity_cache_schema.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "core/words/payment_type.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_id.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace nurv {

namespace {

// An absent key and a non-object both read as empty, so a comparison with a real id or word simply
// fails instead of throwing.
std::string saleKey(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::string();
    return toLowerText(trimText(jsonTextForm(object.at(key))));
}

Json salePayload(const Json& row) {
    Json payload = decodeEntityPayload(row);
    if (!payload.is_object()) throw FormatError("Invalid entity payload");
    return payload;
}

// No login means no right. Only these two words pass, after trimming and lower-casing; any other
// spelling of a role is refused.
bool exactAdminRole(const LoginRecord* login) {
    if (!login) return false;
    const std::string role = toLowerText(trimText(login->role));
    return role == "admin" || role == "super_admin";
}

// A quantity as a JSON integer when whole, else as a real.
Json stockQuantityJson(double value) {
    // The bound lies just under 2^53, up to which a double holds every whole number exactly, so
    // the cast loses nothing. 5.0 becomes 5 and 2.5 stays a real. NaN and infinity must not reach
    // the cast, whose result would be undefined for them.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        return Json(static_cast<std::int64_t>(value));
    return Json(value);
}

// A quantity as an integer when whole, else in its shortest form.
std::string saleQuantityText(double value) { return jsonTextForm(stockQuantityJson(value)); }

// The larger of the column's and the payload's revision, so that the next one passes both: 4 and 6
// give 6, and bumpRow then writes 7.
std::int64_t saleRowRevision(const Json& row, const Json& payload) {
    return std::max(toIntLenient(row.value("revision", Json())), toIntLenient(payload.value("revision", Json())));
}

// The wanted state of one part after equal parts of the input are merged. The expected stock
// revision is the one in the part record the input carries; stock() compares it with the cache
// when more pieces are taken.
struct TargetLine {
    std::string partId;
    std::int64_t quantity = 0;
    Money unitPrice;
    std::string name;
    std::int64_t expectedStockRevision = 0;
};

// The totals include the bonuses spent and the money amounts exclude them. A sale of 1000 with 200
// in bonuses that is changed to 700 gives newTotal 700, newMoney 500, oldMoney 800 and delta -300.
struct SaleAmounts {
    Money newTotal;
    Money newMoney;
    Money oldMoney;
    Money delta;
};

// Filled completely before the transaction starts and only read inside it. The settlement method
// can differ from the chosen one: it is empty when no money moves, and a refund to "balance"
// becomes "client_balance".
struct CorrectionPlan {
    SaleAmounts amounts;
    std::string method;  // normalised
    std::string direction;
    std::string settlementMethod;  // empty for none
    std::vector<TargetLine> lines;
    std::string reason;
    std::string operationId;
    std::string saleId;
    std::string pointId;
    std::string sellerId;
    std::string occurredAt;
};

// The per-method net of the sale's live cash rows, in the order met.
std::vector<std::pair<std::string, Money>> saleCashNet(SqliteDatabase& tx, const std::string& saleId, bool bonus) {
    std::vector<std::pair<std::string, Money>> net;
    for (const Json& row : tx.query("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                    "'cash_operations' AND operation <> 'delete'")) {
        const Json payload = salePayload(row);
        // Rows written by earlier corrections count too, because cashRow stores the sale's id as
        // their entity id. The net is therefore the state after all previous corrections.
        if (saleKey(payload, "entity_id") != saleId) continue;
        const std::string method = normaliseSalePaymentMethod(jsonTextForm(payload.value("payment_method", Json())));
        // The flag splits the rows into two disjoint groups: bonus rows only, or everything except
        // them.
        if ((method == "bonus") != bonus) continue;
        Money amount = parseExactMoney(payload.value("amount", Json())).value_or(Money());
        // Amounts are stored unsigned with the direction in type, so an expense is negated here: a
        // cash income of 1000 and a later cash refund of 300 leave a net of 700.
        if (saleKey(payload, "type") == "expense") amount = -amount;
        auto found = std::find_if(net.begin(), net.end(), [&](const auto& entry) { return entry.first == method; });
        if (found == net.end()) {
            net.emplace_back(method, amount);
        } else {
            found->second += amount;
        }
    }
    return net;
}

// Applies the plan to the cache inside the caller's open transaction. The methods check and write
// by turns, so a refusal can come after some rows are already written; the exception must
// therefore leave the transaction and not be swallowed on the way.
class SaleCorrectionWriter {
public:
    SaleCorrectionWriter(BusinessOperationStore& store, SqliteDatabase& tx, const ShopSaleCorrectionInput& input,
                         const CorrectionPlan& plan)
        : store_(store), tx_(tx), input_(input), plan_(plan) {}

    void cashRow(const std::string& uuidName, const std::string& type, Money amount, const std::string& method,
                 const std::string& kind, const std::string& comment) {
        IncomeCacheRowFields fields;
        // The id is derived from the operation id and the name, so the same command gives the same
        // row ids. Within one command each row needs a name of its own, which is why the reversals
        // append the method.
        fields.id = deriveNameBasedUuid(plan_.operationId, uuidName);
        fields.shiftId = Json();
        fields.pointId = plan_.pointId;
        fields.category = type == "income" ? "Продажа магазина" : "Возврат магазина";
        fields.amount = amount;
        // A refund to the client's balance is stored under the method "balance", while the display
        // field keeps "client_balance".
        fields.paymentMethod = method == "client_balance" ? "balance" : method;
        fields.paymentTypeDisplay = method;
        fields.comment = comment;
        fields.entityType = kind;
        fields.entityId = plan_.saleId;
        fields.at = plan_.occurredAt;
        // The business day of the sale's clock, as the rental cash rows
        // take it: a correction after midnight lands in its own day.
        fields.date = formatDateYmd(Instant::parseIso8601(plan_.occurredAt)->toLocal());
        fields.employeeId = plan_.sellerId;
        fields.employee = &input_.seller;
        fields.actor = input_.login;
        Json row = buildIncomeCacheRow(fields);
        // The type is set over what the income builder made, so the same path serves refunds. The
        // amount is positive for both directions; only the type tells them apart.
        row["type"] = type;
        row["amount"] = moneyJsonNumber(amount);
        row["original_amount"] = moneyJsonNumber(input_.sale.totalAmount);
        row["final_amount"] = moneyJsonNumber(plan_.amounts.newTotal);
        row["optimistic_operation_id"] = plan_.operationId;
        // A new cash row starts at revision 1, whereas bumpRow continues from the revision of an
        // existing row.
        upsertProjectedEntityRow(store_.entityCache(), tx_, fields.id, "cash_operations", plan_.occurredAt, row,
                                 plan_.pointId, 1);
    }

    // The row with the changed keys, the next revision and the optimistic
    // mark.
    void bumpRow(const std::string& type, const Json& row, Json payload, const std::string& pointId) {
        const std::int64_t revision = saleRowRevision(row, payload) + 1;
        payload["revision"] = revision;
        payload["updated_at"] = plan_.occurredAt;
        payload["optimistic_operation_id"] = plan_.operationId;
        upsertProjectedEntityRow(store_.entityCache(), tx_, saleKey(row, "entity_id"), type, plan_.occurredAt, payload,
                                 pointId, revision);
    }

    // Visits each part of the old sale first and then the parts that are new in the target, each
    // once. A part that was removed from the sale is thus visited too and gets its quantity back.
    void stock() {
        std::vector<std::string> order;
        std::map<std::string, std::int64_t> oldQty;
        for (const ShopSaleLine& line : input_.sale.stockLines) {
            if (!oldQty.count(line.partId)) order.push_back(line.partId);
            oldQty[line.partId] = line.quantity;
        }
        std::map<std::string, const TargetLine*> target;
        for (const TargetLine& line : plan_.lines) {
            if (!oldQty.count(line.partId) && !target.count(line.partId)) order.push_back(line.partId);
            target[line.partId] = &line;
        }
        for (const std::string& partId : order) {
            const Json row = requireLiveEntityCacheRow(tx_, "parts", partId);
            Json payload = salePayload(row);
            const std::string partPoint = saleKey(payload, "point_id");
            if (!partPoint.empty() && partPoint != plan_.pointId) throw StateError("Товар относится к другой точке.");
            const std::string name = trimText(jsonTextForm(payload.value("name", Json())));
            const std::string shown = name.empty() ? partId : name;
            const double current = toDoubleLenient(partStockValue(payload));
            // A part missing on one side counts as 0 there: an added part has 0 before, a removed
            // one 0 after. On a cancellation the plan has no lines, so every part has 0 after.
            const std::int64_t before = oldQty.count(partId) ? oldQty.at(partId) : 0;
            const std::int64_t after = target.count(partId) ? target.at(partId)->quantity : 0;
            const std::int64_t stockRevision = toIntLenient(payload.value("stock_revision", Json()));
            // The stock revision matters only when more pieces are taken than before. Returning
            // pieces adds to whatever stock there is now, so a change in the meantime does not
            // stand in its way.
            if (after > before && stockRevision != target.at(partId)->expectedStockRevision)
                throw StateError("Остаток товара \"" + shown + "\" изменился. Обновите данные и повторите.");
            // The old quantity goes back and the new one is taken from the current stock. With 2
            // sold before, 5 wanted and 4 in stock, 2 - 5 + 4 leaves 1; with 2 in stock it would
            // be -1, which is refused.
            const double stockAfter = static_cast<double>(before) - static_cast<double>(after) + current;
            // The small tolerance keeps floating-point noise around zero from being taken for a
            // shortage.
            if (stockAfter < -0.0001)
                throw StateError("Недостаточно товара \"" + shown + "\": остаток " + saleQuantityText(current) + ".");
            // An unchanged part has passed the checks above but is not written, so its revisions
            // stay as they are.
            if (before == after) continue;
            setPartStock(payload, stockQuantityJson(stockAfter));
            // The stock has a revision of its own beside the row's. Both rise by one here, this
            // one directly and the row's through bumpRow.
            payload["stock_revision"] = stockRevision + 1;
            bumpRow("parts", row, std::move(payload), partPoint.empty() ? plan_.pointId : partPoint);
        }
    }

    void cash() {
        const SaleAmounts& a = plan_.amounts;
        const std::string& reason = plan_.reason;
        const Money amount = input_.cancel ? a.oldMoney : std::max(a.delta, -a.delta);
        if (plan_.direction == "reallocate") {
            // The net is collected in full before the first row is written, so the reversals added
            // in this loop do not enter it. With 700 in cash and 300 by card moved to card, the
            // loop writes expenses of 700 and 300, and the income below books 1000 by card.
            for (const auto& [method, net] : saleCashNet(tx_, plan_.saleId, false)) {
                if (net.isZero()) continue;
                cashRow("shop-sale-correction-v2:reallocation-reversal:" + method,
                        net.isPositive() ? "expense" : "income", std::max(net, -net), method,
                        "shop_sale_correction_reallocation_reversal", "Перенос способа оплаты: " + reason);
            }
            if (a.newMoney.isPositive()) {
                cashRow("shop-sale-correction-v2:reallocated-payment", "income", a.newMoney, plan_.settlementMethod,
                        "shop_sale_correction_reallocated_payment", "Новый способ оплаты продажи: " + reason);
            }
        } else if (plan_.direction == "refund" && amount.isPositive()) {
            // A refund to the client's balance gets this expense row as well; the balance itself
            // is raised separately by writeShopSaleCorrection.
            cashRow("shop-sale-correction-v2:refund:" + plan_.settlementMethod, "expense", amount,
                    plan_.settlementMethod, "shop_sale_correction_refund", "Возврат по продаже: " + reason);
        } else if (plan_.direction == "top_up" && amount.isPositive()) {
            cashRow("shop-sale-correction-v2:top_up:" + plan_.settlementMethod, "income", amount,
                    plan_.settlementMethod, "shop_sale_correction_top_up", "Доплата по продаже: " + reason);
        }
        // The money amounts exclude bonuses, so a cancellation needs a row of its own to reverse
        // them. Its amount comes from the bonus rows' net, and no row is written when that is not
        // above 0.
        if (input_.cancel && input_.sale.bonusAmount.isPositive()) {
            Money bonusNet;
            for (const auto& [method, net] : saleCashNet(tx_, plan_.saleId, true)) bonusNet += net;
            if (bonusNet.isPositive()) {
                cashRow("shop-sale-correction-v2:bonus-reversal", "expense", bonusNet, "bonus",
                        "shop_sale_correction_bonus_reversal", "Возврат бонусов по отменённой продаже: " + reason);
            }
        }
    }

    void clientBalance(const std::string& clientKey, const char* field, Money amount) {
        const std::string clientId = requireServerId(std::optional<std::string>(clientKey), "клиента");
        const Json row = requireLiveEntityCacheRow(tx_, "clients", clientId);
        Json payload = salePayload(row);
        // The row is read afresh on each call, so a cancellation that changes both the balance and
        // the bonus balance of one client keeps both changes. A missing field counts as 0 before
        // the amount is added.
        payload[field] = moneyJsonNumber(parseExactMoney(payload.value(field, Json())).value_or(Money()) + amount);
        bumpRow("clients", row, std::move(payload), "");
    }

private:
    BusinessOperationStore& store_;
    SqliteDatabase& tx_;
    const ShopSaleCorrectionInput& input_;
    const CorrectionPlan& plan_;
};

void writeShopSaleCorrection(BusinessOperationStore& store, SqliteDatabase& tx, const ShopSaleCorrectionInput& input,
                             const CorrectionPlan& plan, const Json& payload) {
    // Looked up before the revision check, because a correction stored under this id would itself
    // be counted among the corrections below.
    if (const std::optional<Json> stored = findLiveEntityCacheRow(tx, "business_operations", plan.operationId)) {
        if (sha256HexOfText(encodeJsonTextCanonical(entityPayloadOrRowFields(salePayload(*stored)))) ==
            sha256HexOfText(encodeJsonTextCanonical(payload))) {
            return;
        }
        throw StateError("Shop sale correction operation id is already used by another command.");
    }
    const Json saleRow = requireLiveEntityCacheRow(tx, "business_operations", plan.saleId);
    const Json sale = entityPayloadOrRowFields(salePayload(saleRow));
    if (trimText(jsonTextForm(sale.value("kind", Json()))) != "shop_sale")
        throw StateError("Исходная продажа не найдена.");
    std::vector<Json> corrections;
    for (const Json& row : tx.query("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                    "'business_operations' AND operation <> 'delete'")) {
        Json view = entityPayloadOrRowFields(salePayload(row));
        if (saleKey(view, "kind") == "shop_sale_correction" && saleKey(view, "sale_id") == plan.saleId)
            corrections.push_back(std::move(view));
    }
    // The times are compared as text, which follows the order of time as long as they are ISO 8601
    // strings in UTC of one format. The stable sort leaves equal times in the order of the query.
    std::stable_sort(corrections.begin(), corrections.end(), [](const Json& a, const Json& b) {
        return trimText(jsonTextForm(a.value("occurred_at", Json()))) <
               trimText(jsonTextForm(b.value("occurred_at", Json())));
    });
    // A sale's revision is one more than the number of its corrections: 1 when untouched, 3 after
    // two of them. An input still at revision 2 while the cache holds two corrections is refused
    // as stale.
    if (static_cast<std::int64_t>(corrections.size()) + 1 != input.sale.revision)
        throw StateError(kShopSaleStaleMessage);
    // Looking at the latest correction is enough, since this same check refuses anything that
    // would follow a cancellation.
    if (!corrections.empty() && saleKey(corrections.back(), "action") == "cancel")
        throw StateError(kShopSaleAlreadyCancelledMessage);

    SaleCorrectionWriter writer(store, tx, input, plan);
    writer.stock();
    writer.cash();
    if (plan.direction == "refund" && plan.settlementMethod == "client_balance") {
        // The client gets back the fall in the money part: from 800 to 500 adds 300. On a
        // cancellation the new money is 0, so the whole old amount goes to the balance.
        writer.clientBalance(input.sale.clientId, "balance", plan.amounts.oldMoney - plan.amounts.newMoney);
    }
    if (input.cancel) {
        if (sale.contains("inventory_sale") && sale.at("inventory_sale").is_object()) {
            const std::string bikeId = toLowerText(requireServerId(
                std::optional<std::string>(jsonTextForm(sale.at("inventory_sale").value("bike_id", Json()))),
                "велосипеда"));
            const Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
            Json bike = salePayload(bikeRow);
            // The bike returns to sale only if the cache still shows it as sold at this point;
            // otherwise its later state would be overwritten with "available".
            if (saleKey(bike, "status") != "sold" || saleKey(bike, "point_id") != plan.pointId)
                throw StateError("Состояние проданного велосипеда изменилось. Синхронизируйте данные.");
            bike["status"] = "available";
            writer.bumpRow("bikes", bikeRow, std::move(bike), plan.pointId);
        }
        // The bonuses go to the client named in the stored sale, and to the bonus balance, which
        // is a separate field from the money balance used above.
        if (input.sale.bonusAmount.isPositive())
            writer.clientBalance(saleKey(sale, "client_id"), "bonus_balance", input.sale.bonusAmount);
    }
    // Staged in the same transaction as the cache changes, so that the projected rows and the
    // command that explains them belong together.
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), plan.occurredAt, plan.operationId, payload,
                                 plan.pointId);
}

}  // namespace

void applyShopSaleCorrection(BusinessOperationStore& store, const ShopSaleCorrectionInput& input) {
    if (!exactAdminRole(input.login))
        throw StateError("Изменять продажу может только администратор или суперадминистратор.");
    const ShopSaleJournalEntry& sale = input.sale;
    if (sale.legacy) {
        throw StateError(
            "Историческая кассовая строка не содержит полного состава продажи и не может быть исправлена безопасно.");
    }
    if (sale.cancelled) throw StateError(kShopSaleAlreadyCancelledMessage);
    CorrectionPlan plan;
    plan.operationId =
        requireServerUuid(std::optional<std::string>(input.operationId), "shop sale correction operation id");
    plan.saleId = requireServerUuid(std::optional<std::string>(sale.id), "shop sale id");
    plan.pointId = requireServerUuid(std::optional<std::string>(input.pointId), "shop point");
    plan.sellerId = requireServerUuid(input.seller.local_ref, "shop seller");
    if (toLowerText(trimText(sale.pointId)) != plan.pointId) throw StateError("Продажа относится к другой точке.");
    plan.reason = normalizeCorrectionReason(input.reason);
    if (!isCorrectionReasonValid(plan.reason)) throw StateError("Укажите причину корректировки от 3 до 500 символов.");
    SaleAmounts& a = plan.amounts;
    // A cancellation ignores the total of the input and settles towards 0.
    a.newTotal = input.cancel ? Money() : input.total;
    if (!input.cancel) {
        if (!a.newTotal.isPositive()) throw StateError("Сумма продажи должна быть больше нуля.");
        // A total below the bonuses would make the money part negative: 150 with 200 in bonuses
        // gives -50. A total equal to the bonuses is allowed and leaves a money part of 0.
        if (a.newTotal < sale.bonusAmount)
            throw StateError("Сумма не может быть меньше уже списанных бонусов клиента.");
    }
    a.newMoney = input.cancel ? Money() : a.newTotal - sale.bonusAmount;
    a.oldMoney = sale.totalAmount - sale.bonusAmount;
    a.delta = a.newMoney - a.oldMoney;
    plan.method = normaliseSalePaymentMethod(input.paymentMethod);
    // The distinct methods the sale was paid with, leaving out bonuses and zero lines. They serve
    // only to tell whether the money already lies wholly in the chosen method.
    std::vector<std::string> oldMethods;
    for (const SaleLedgerLine& line : sale.ledgerLines) {
        if (line.amount.isZero()) continue;
        const std::string method = normaliseSalePaymentMethod(line.paymentMethod);
        if (method == "bonus") continue;
        if (std::find(oldMethods.begin(), oldMethods.end(), method) == oldMethods.end()) oldMethods.push_back(method);
    }
    // Positive when money goes back to the client. For an update it is the fall of the money part,
    // for a cancellation all of it.
    const Money refund = input.cancel ? a.oldMoney : -a.delta;
    std::string method = plan.method;
    if (refund.isPositive()) {
        plan.direction = "refund";
        // The balance is an option only for a refund; the top-up and the reallocation below refuse
        // it.
        if (method == "balance") method = "client_balance";
        if (method != "cash" && method != "card" && method != "client_balance")
            throw StateError("Для возврата выберите наличные, карту или баланс клиента.");
    } else if (a.delta.isPositive()) {
        plan.direction = "top_up";
        if (method != "cash" && method != "card" && method != "transfer")
            throw StateError("Для доплаты выберите наличные, карту или перевод.");
    } else if (input.cancel || !a.oldMoney.isPositive() || (oldMethods.size() == 1 && oldMethods.front() == method)) {
        // Nothing to settle: either the sale has no money part, being covered by bonuses, or the
        // sum is unchanged and the chosen method is the only one it was paid with.
        plan.direction = "none";
        method.clear();
    } else {
        // The sum is the same but the method is not. A split payment ends here too: with 700 in
        // cash and 300 by card, choosing cash moves the 300.
        plan.direction = "reallocate";
        if (method != "cash" && method != "card" && method != "transfer")
            throw StateError("Выберите наличные, карту или перевод.");
    }
    plan.settlementMethod = method;
    if (method == "client_balance" && trimText(sale.clientId).empty())
        throw StateError("Чтобы вернуть деньги на баланс, к продаже должен быть привязан клиент.");
    // On a cancellation the input's lines are not looked at and the plan's stay empty, which makes
    // stock() return everything that was sold.
    if (!input.cancel) {
        for (const ShopSaleCorrectionLine& line : input.lines) {
            const std::string partId = trimText(line.part.local_ref.value_or(""));
            if (partId.empty()) throw StateError("Не найден серверный идентификатор товара.");
            if (line.quantity < 1) throw StateError("Количество товара должно быть больше нуля.");
            if (line.quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
            // Equal parts on several lines become one target: quantities of 2 and 3 give 5, while
            // price, name and stock revision are taken from the last such line.
            auto found = std::find_if(plan.lines.begin(), plan.lines.end(),
                                      [&](const TargetLine& target) { return target.partId == partId; });
            if (found == plan.lines.end()) {
                plan.lines.push_back({partId, 0, Money(), "", 0});
                // push_back can move the elements and invalidate iterators, so the new line's
                // position is taken again from the end.
                found = plan.lines.end() - 1;
            }
            // Both at most the bound: the sum cannot overflow.
            found->quantity += line.quantity;
            if (found->quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
            found->unitPrice = line.part.selling_price;
            found->name = line.part.name;
            found->expectedStockRevision = line.part.stock_revision;
        }
        // A sale may be left without parts only if it has an inventory id.
        if (plan.lines.empty() && trimText(sale.inventoryId).empty())
            throw StateError("В продаже должна остаться хотя бы одна позиция.");
    }
    // One timestamp serves the payload, the cash rows and the updated_at of the changed rows, so
    // they all carry the same time.
    plan.occurredAt = store.clock().now().toUtc().toIso8601();

    // Built before the plan's part ids are lower-cased further down, so the command keeps them in
    // the letter case the input had.
    Json stockLines = Json::array();
    for (const TargetLine& line : plan.lines) {
        stockLines.push_back({{"part_id", line.partId},
                              {"quantity", line.quantity},
                              {"unit_price", moneyJsonReal(line.unitPrice)},
                              {"name", line.name},
                              {"expected_stock_revision", line.expectedStockRevision}});
    }
    Json payload = Json::object();
    payload["id"] = plan.operationId;
    payload["kind"] = "shop_sale_correction";
    payload["contract_version"] = "shop_sale_correction.v2";
    payload["sale_id"] = plan.saleId;
    payload["expected_revision"] = sale.revision;
    payload["point_id"] = plan.pointId;
    payload["employee_id"] = Json();
    payload["occurred_at"] = plan.occurredAt;
    payload["action"] = input.cancel ? "cancel" : "update";
    payload["target_employee_id"] = plan.sellerId;
    payload["target_stock_lines"] = stockLines;
    payload["total_amount"] = moneyJsonReal(a.newTotal);
    payload["settlement_direction"] = plan.direction;
    payload["settlement_method"] = method.empty() ? Json() : Json(method);
    // Always given without a sign, as the direction says which way the money goes. Unlike
    // total_amount it leaves out the bonuses, and for a reallocation it is 0 because the sum does
    // not change.
    payload["settlement_amount"] = moneyJsonReal(input.cancel ? a.oldMoney : std::max(a.delta, -a.delta));
    payload["audit_reason"] = plan.reason;

    // The stock lines carry the parts' server ids lower-cased, as the
    // journal and the cache key them.
    for (TargetLine& line : plan.lines) line.partId = toLowerText(line.partId);
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    ensureEntityCacheAndOutboxTables(*db);
    db->transaction([&] { writeShopSaleCorrection(store, *db, input, plan, payload); });
}

// Only the first ledger line decides. Every other case, an empty ledger included, gives cash.
std::string preselectedShopSaleRefundMethod(const ShopSaleJournalEntry& sale) {
    if (!sale.ledgerLines.empty() && classifyPaymentType(sale.ledgerLines.front().paymentMethod) == "card")
        return "card";
    return "cash";
}

std::string shopSaleCancellationText(Money total) {
    return "Продажа на " + formatRublesExact(total) + ": деньги вернутся расходом из кассы, товар — на остаток.";
}

}  // namespace nurv

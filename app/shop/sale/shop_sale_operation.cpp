/*
 * Records a shop sale in the local database and wraps that in a commit that also reloads the
 * workspace. The recorder first checks and fixes the shared values of the sale in a SaleFrame,
 * then in one transaction takes the stock, marks a used bike sold, writes the cash and bonus rows,
 * stages the business operation and stores the sale intent. The helpers read the cached rows
 * through the same database handle and throw on a broken rule, which ends the recording. The
 * operation id ties it together: it makes a repeated call harmless to stock and cash, and it keys
 * the intent that holds back the next sale.
 */
#include "shop/sale/shop_sale_operation.h"

#include "cache/records/part_stock_record.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/vocabulary/repair_amounts.h"
#include "shop/goods/shop_sale_ids.h"
#include "shop/sale/shop_sale_intents.h"

#include <exception>
#include <memory>
#include <utility>

namespace nurv {

namespace {

// Stock is compared as a double, so a remainder slightly under a whole number still covers it:
// 2.99995 + 0.0001 reaches 3, while 2.9 does not.
constexpr double kStockTolerance = 0.0001;
// Feeds the derived id of the bonus row; another value here would give the same sale a different
// row id.
constexpr const char* kRfc4122UrlNamespace = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

// Blank text counts as absent, so " " becomes null and not an empty id.
Json textOrNull(const std::optional<std::string>& value) {
    const std::string text = trimText(value.value_or(""));
    return text.empty() ? Json(nullptr) : Json(text);
}

struct FoldedStockLine {
    std::string partId;
    std::string name;
    std::int64_t quantity = 0;
    bool bonusEligible = false;
};

// Merges lines of the same part, in order of first appearance, so that takeStock checks the whole
// quantity at once and raises the part's revisions once per sale. Two lines of one part with
// quantities 2 and 3, only the second bonus-eligible, become one line of 5 that is eligible; the
// name of the first line stays.
std::vector<FoldedStockLine> foldStockLines(const std::vector<SaleStockLine>& lines) {
    std::vector<FoldedStockLine> folded;
    for (const SaleStockLine& line : lines) {
        const std::string partId = trimText(line.part.local_ref.value_or(""));
        if (partId.empty()) throw StateError("Не найден серверный идентификатор запчасти.");
        if (line.quantity < 1) throw StateError("Количество товара должно быть больше нуля.");
        if (line.quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
        auto same =
            std::find_if(folded.begin(), folded.end(), [&](const FoldedStockLine& f) { return f.partId == partId; });
        if (same == folded.end()) {
            folded.push_back({partId, trimText(line.part.name), line.quantity, line.bonusEligible});
        } else {
            // Both at most the bound: the sum cannot overflow.
            same->quantity += line.quantity;
            // Each line passed the bound alone, but their sum may still exceed it, so it is
            // checked after each merge.
            if (same->quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
            same->bonusEligible = same->bonusEligible || line.bonusEligible;
        }
    }
    return folded;
}

// Up to three labels (the used bike, then the stock lines), " — " and the
// total with two decimals.
std::string intentSummary(const ShopSaleRecordInputs& in, const std::vector<FoldedStockLine>& lines, Money total) {
    std::vector<std::string> labels;
    if (in.usedBike) labels.push_back(trimText(in.usedBike->name));
    for (const FoldedStockLine& line : lines) {
        labels.push_back(line.name.empty() ? std::string() : line.name + " × " + std::to_string(line.quantity));
    }
    std::string joined;
    int taken = 0;
    for (const std::string& label : labels) {
        // Nameless goods are skipped without using up one of the three places. With a named bike
        // and four named parts, the bike and the first two parts are shown.
        if (label.empty() || taken == 3) continue;
        if (!joined.empty()) joined += ", ";
        joined += label;
        ++taken;
    }
    if (joined.empty()) joined = "Продажа магазина";
    return joined + " — " + formatRublesExact(total);
}

// Values worked out once before the transaction, so the rows of one sale agree on id, time, point,
// shift and payment method.
struct SaleFrame {
    std::string operationId;
    std::string at;
    std::string localDate;
    std::string pointId;
    Json shiftId;
    Json employeeId;
    std::string method;
};

// Builds one income row linked to the sale through entity_type and entity_id. The bonus row is
// built here too, and its caller then overwrites the payment fields, which start out with the
// method and label of the sale.
Json cashOperation(const SaleFrame& f, const ShopSaleRecordInputs& in, const std::string& id,
                   const std::string& category, Money amount, const std::string& comment) {
    Json row = Json::object();
    row["id"] = id;
    row["shift_id"] = f.shiftId;
    row["point_id"] = f.pointId;
    row["type"] = "income";
    row["category"] = category;
    row["amount"] = moneyJsonReal(amount);
    row["payment_method"] = f.method;
    row["payment_type_display"] = in.paymentLabel;
    row["comment"] = comment;
    row["entity_type"] = "business_operations";
    row["entity_id"] = f.operationId;
    row["created_at"] = f.at;
    row["updated_at"] = f.at;
    row["revision"] = 1;
    row["date"] = f.localDate;
    row["employee_id"] = f.employeeId;
    row["employee_local_id"] = in.employee ? Json(in.employee->id) : Json(nullptr);
    row["employee_name"] = in.employee ? in.employee->name : std::string();
    row["actor_name"] = cashActorName(in.actor);
    return row;
}

// Takes the folded lines off the cached stock; the stock line objects.
Json takeStock(BusinessOperationStore& store, SqliteDatabase& tx, const SaleFrame& f,
               const std::vector<FoldedStockLine>& lines) {
    Json stockLines = Json::array();
    for (const FoldedStockLine& line : lines) {
        const Json row = requireLiveEntityCacheRow(tx, "parts", line.partId);
        Json payload = decodeEntityPayload(row);
        const double stock = toDoubleLenient(partStockValue(payload));
        const double required = static_cast<double>(line.quantity);
        // The cached row decides, not the quantity in the part record the dialog was holding,
        // which may have changed since.
        if (stock + kStockTolerance < required) {
            std::string name = payloadMemberText(payload, "name");
            if (!payload.contains("name") || payload.at("name").is_null()) name = line.partId;
            throw StateError("Недостаточно товара \"" + name + "\": остаток " + quantityNumberText(stock) +
                             ", требуется " + std::to_string(line.quantity) + ".");
        }
        const std::int64_t revision = maxRevision(row, payload) + 1;
        const std::int64_t stockRevision = toIntLenient(payloadMember(payload, "stock_revision")) + 1;
        std::string pointId = payloadMemberText(payload, "point_id");
        // The part's own point wins; the sale's point only fills the gap for the row, and the
        // payload's point_id is left as it was.
        if (pointId.empty()) pointId = f.pointId;
        payload["id"] = line.partId;
        setPartStock(payload, quantityJsonValue(stock - required));
        payload["updated_at"] = f.at;
        payload["revision"] = revision;
        payload["stock_revision"] = stockRevision;
        upsertProjectedEntityRow(store.entityCache(), tx, line.partId, "parts", f.at, payload, pointId, revision);
        stockLines.push_back(Json::object(
            {{"part_id", line.partId}, {"quantity", line.quantity}, {"bonus_eligible", line.bonusEligible}}));
    }
    return stockLines;
}

// Refuses a bike whose cached status is already "sold", ignoring case and outer spaces, so one
// bike cannot be recorded in two sales. Returns the trimmed id for the operation's inventory_sale
// member.
std::string markBikeSold(BusinessOperationStore& store, SqliteDatabase& tx, const SaleFrame& f,
                         const InventoryItemRecord& bike) {
    const std::string bikeId = trimText(bike.local_ref.value_or(""));
    if (bikeId.empty()) throw StateError(std::string("Не найден серверный идентификатор ") + "велосипеда" + ".");
    const Json row = requireLiveEntityCacheRow(tx, "bikes", bikeId);
    Json payload = decodeEntityPayload(row);
    if (toLowerText(trimText(payloadMemberText(payload, "status"))) == "sold") {
        throw StateError("Велосипед уже продан.");
    }
    const std::int64_t revision = maxRevision(row, payload) + 1;
    std::string pointId = payloadMemberText(payload, "point_id");
    if (pointId.empty()) pointId = f.pointId;
    payload["id"] = bikeId;
    payload["status"] = "sold";
    payload["updated_at"] = f.at;
    payload["revision"] = revision;
    upsertProjectedEntityRow(store.entityCache(), tx, bikeId, "bikes", f.at, payload, pointId, revision);
    return bikeId;
}

// Lowers the cached balance by the bonus spent. The caller has already made sure that the bonus is
// positive and the client id is not empty.
void debitClientBonus(BusinessOperationStore& store, SqliteDatabase& tx, const SaleFrame& f,
                      const std::string& clientId, Money bonus) {
    const Json row = requireLiveEntityCacheRow(tx, "clients", clientId);
    Json payload = decodeEntityPayload(row);
    const Json& pending = payloadMember(payload, "bonus_balance_reconciliation_required");
    // Only a JSON true blocks the payment; a missing member or a value of another type lets it go
    // on.
    if (pending.is_boolean() && pending.get<bool>()) {
        throw StateError(
            "Бонусный баланс клиента ожидает подтверждения сервера после финансовой корректировки ремонта. "
            "Синхронизируйте данные и повторите оплату бонусами.");
    }
    const Money balance = Money::fromRoubles(toDoubleLenient(payloadMember(payload, "bonus_balance")));
    // Spending the whole balance is allowed: 500 of 500 leaves 0, while 500.01 is refused.
    if (bonus > balance) {
        throw StateError("Недостаточно бонусов: доступно " + formatMoneyTwoDecimals(balance) + ", требуется " +
                         formatMoneyTwoDecimals(bonus) + ".");
    }
    const std::int64_t revision = maxRevision(row, payload) + 1;
    payload["bonus_balance"] = moneyJsonReal(balance - bonus);
    payload["updated_at"] = f.at;
    payload["revision"] = revision;
    upsertProjectedEntityRow(store.entityCache(), tx, clientId, "clients", f.at, payload, std::string(), revision);
}

}  // namespace

// Lower-cased because the recorder returns its id in lower case and runShopSaleCommit compares the
// two exactly.
ShopSaleIntent newShopSaleIntent() { return ShopSaleIntent{toLowerText(randomUuidV4Text())}; }

// Turns the dialog's label into one of four codes, renaming the normaliser's "balance" to
// "client_balance". Any other code throws, which in the recorder happens before the database is
// opened.
std::string shopSalePaymentMethodCode(const std::string& paymentLabel) {
    std::string code = normaliseSalePaymentMethod(paymentLabel);
    if (code == "balance") code = "client_balance";
    if (code != "cash" && code != "card" && code != "transfer" && code != "client_balance") {
        throw ContractFormatError("Shop sale payment method must be cash, card, transfer, or client_balance.");
    }
    return code;
}

// The payload includes the operation id, the time and fresh cash row ids, so the hash identifies
// one recording: two sales of the same goods get different fingerprints.
std::string shopSaleIntentFingerprint(const Json& payload) { return sha256HexOfText(encodeJsonTextCanonical(payload)); }

// The inputs are taken by value and live in the coroutine's frame, while the store is only
// borrowed and must outlive the task. Checks of the point, id, shift and payment method come
// first, so their failures leave no transaction behind.
QCoro::Task<ShopSaleSaveResult> recordShopSaleOperation(BusinessOperationStore* store, ShopSaleRecordInputs inputs) {
    const ShopSaleRecordInputs& in = inputs;
    SaleFrame f;
    f.pointId = trimText(in.point.external_id.value_or(""));
    if (f.pointId.empty()) throw StateError(std::string("Не найден серверный идентификатор ") + "точки" + ".");
    f.operationId =
        requireServerUuid(std::optional<std::string>(toLowerText(trimText(in.operationId))), "shop sale operation id");
    const Instant now = store->clock().now().toUtc();
    f.at = now.toIso8601();
    f.localDate = formatDateYmd(now.toLocal());
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.actor, now, in.point, in.shift, store->clock());
    f.shiftId = shift ? textOrNull(shift->local_shift_id) : Json(nullptr);
    f.employeeId = in.employee ? textOrNull(in.employee->local_ref) : Json(nullptr);
    f.method = shopSalePaymentMethodCode(in.paymentLabel);

    ShopSaleSaveResult result{f.operationId, false};
    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    db->transaction([&] {
        // A repeat of a recorded sale must be recognised before the pending intent check: its own
        // intent may still be stored, and the repeat would then be refused instead of answered
        // with alreadyRecorded. The same id under another kind of operation is an error.
        if (const std::optional<Json> existing = findLiveEntityCacheRow(*db, "business_operations", f.operationId)) {
            const Json payload = decodeEntityPayload(*existing);
            if (payloadMemberText(payload, "kind") == "shop_sale" &&
                toLowerText(trimText(payloadMemberText(payload, "id"))) == f.operationId) {
                result.alreadyRecorded = true;
                return;
            }
            throw StateError("Shop sale operation id is already used by another command.");
        }
        // Checked in the transaction that later inserts the new intent, so a second sale cannot be
        // recorded while one awaits acknowledgement.
        if (!listUnacknowledgedShopSales(*db).empty()) throw PendingShopSaleIntentError();

        // A negative bonus counts as none.
        const Money bonus = std::max(Money(), in.bonusAmount);
        const std::string clientId = in.client ? trimText(in.client->local_client_id.value_or("")) : std::string();
        // A non-empty clientId implies that a client is set, which the card check below relies on
        // when it dereferences in.client.
        if (bonus.isPositive()) {
            if (clientId.empty()) throw StateError("Для оплаты бонусами выберите владельца клубной карты.");
            if (!in.client->has_card) throw StateError("Оплата бонусами доступна только владельцу клубной карты.");
        }
        const std::vector<FoldedStockLine> lines = foldStockLines(in.stockLines);
        const Json stockLines = takeStock(*store, *db, f, lines);
        std::optional<std::string> bikeId;
        if (in.usedBike) bikeId = markBikeSold(*store, *db, f, *in.usedBike);

        Json cashEntries = Json::array();
        Money money;
        for (const SaleIncomeLine& line : in.incomeLines) {
            // Lines without a positive amount leave no cash row. With income lines of 1000 and 0
            // and a bonus of 200, one row is written, money is 1000 and the total is 1200; a sale
            // paid wholly by bonus has no cash rows but still a positive total.
            if (!isPositiveIncomeLine(line)) continue;
            cashEntries.push_back(
                cashOperation(f, in, newBusinessOperationUuid(), line.title, line.amount, line.comment));
            money += line.amount;
        }
        const Money total = money + bonus;
        if (!total.isPositive()) throw StateError("Сумма продажи должна быть больше нуля.");
        requireUniqueCashOperationIds(*db, cashEntries);
        recordCashEntries(store->entityCache(), *db, cashEntries, f.pointId, f.at);
        if (bonus.isPositive()) {
            // The id is derived from the operation id, so the same sale gives the same bonus row
            // id. The row is recorded separately and stays out of cashEntries, so the payload's
            // cash_entries add up to total_amount less bonus_amount.
            Json bonusRow = cashOperation(
                f, in, deriveNameBasedUuid(kRfc4122UrlNamespace, "karisto:bonus-redemption:" + f.operationId),
                "Магазин: аксессуары", bonus, "Оплата аксессуаров бонусами клубной карты");
            bonusRow["payment_method"] = "bonus";
            bonusRow["payment_type_display"] = "Бонусы";
            bonusRow["client_id"] = clientId;
            recordCashEntries(store->entityCache(), *db, Json::array({bonusRow}), f.pointId, f.at);
            debitClientBonus(*store, *db, f, clientId, bonus);
        }

        Json payload = Json::object();
        payload["id"] = f.operationId;
        payload["kind"] = "shop_sale";
        payload["point_id"] = f.pointId;
        payload["shift_id"] = f.shiftId;
        payload["employee_id"] = f.employeeId;
        payload["occurred_at"] = f.at;
        payload["total_amount"] = moneyJsonReal(total);
        payload["bonus_amount"] = moneyJsonReal(bonus);
        // Left out rather than set to null for a sale without a client.
        if (!clientId.empty()) payload["client_id"] = clientId;
        payload["stock_lines"] = stockLines;
        payload["cash_entries"] = cashEntries;
        if (bikeId) payload["inventory_sale"] = Json::object({{"bike_id", *bikeId}});
        // Staged under a fresh id of its own, while the operation id names the business operation.
        // It needs the stock lines, cash rows and bike id gathered above.
        store->stageBusinessOperation(*db, newBusinessOperationUuid(), f.at, f.operationId, payload, f.pointId);
        if (in.debtPayment) {
            // The inputs are const here, so a copy is tied to this sale and given its time. It is
            // recorded after the sale it depends on has been staged.
            ClientDebtPaymentInputs debt = *in.debtPayment;
            debt.dependsOnOperationId = f.operationId;
            debt.occurredAt = now;
            recordClientDebtPaymentIn(*store, *db, debt);
        }

        // Written in the same transaction as the sale, so a stored sale comes with its intent and
        // a failed one leaves none to acknowledge.
        Json intent = Json::object();
        intent["operation_id"] = f.operationId;
        intent["state"] = "QueuedUnacknowledged";
        intent["summary"] = intentSummary(in, lines, total);
        intent["fingerprint"] = shopSaleIntentFingerprint(payload);
        intent["created_at"] = f.at;
        db->execute("INSERT INTO app_meta (key, value) VALUES (?, ?)",
                    {std::string(kShopSaleIntentPrefix) + f.operationId, intent.dump()});
    });
    co_return result;
}

// Records the sale, then reloads the workspace. An exception from the recorder reaches the caller,
// since nothing can be reported as sold; one from the reload is only noted in the outcome.
QCoro::Task<ShopSaleOutcome> runShopSaleCommit(ShopSaleIntent identity, ShopSaleRecorder recorder,
                                               ShopSaleReload reload) {
    ShopSaleOutcome outcome;
    outcome.record = co_await recorder(identity.operationId);
    // A result for another id would make the later acknowledgement aim at the wrong intent, so it
    // is refused before the reload.
    if (outcome.record.operationId != identity.operationId) {
        throw StateError("Shop sale repository returned another operation id: " + outcome.record.operationId);
    }
    std::optional<std::string> failure;
    try {
        co_await reload();
        outcome.reloaded = true;
    } catch (const std::exception& error) {
        // The sale is already stored by now. Letting this error out would make a finished sale
        // look failed and invite a second one, so its text travels in reloadError while reloaded
        // stays unset.
        failure = personErrorText(error);
    }
    outcome.reloadError = failure;
    co_return outcome;
}

}  // namespace nurv

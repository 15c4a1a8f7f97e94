/*
 * Switches the club card of a rental on or off and recalculates its amounts, as one command that
 * is projected locally and staged for sending. The builder checks the inputs, fills a command
 * record and freezes it into a JSON payload; the projection then compares that payload with the
 * cached rental inside a transaction. rentalAmountAdjustment decides from three totals whether
 * money is owed, returned or left alone, and its result drives the rental, its items and an
 * optional cash row. The staged operation shares the transaction with the projected rows.
 */
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"

#include "cache/store/cached_shift_status.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/rental_operation_idempotency.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/records/role_words.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace nurv {

namespace {

// Gathers the checked values of one correction so that the payload, the projection and the cash
// row use the same ids, amounts and moment. The payload is built from the other fields and must be
// filled last.
struct RentalAmountCorrectionCommand {
    std::string operationId;
    std::string cashOperationId;
    std::string eventId;
    std::string rentalId;
    std::int64_t expectedRevision = 0;
    std::string pointId;
    std::optional<std::string> shiftId;
    std::string employeeId;
    std::string employeeName;
    bool clubCard = false;
    Json items;
    Money total;
    std::string method;
    std::string reason;
    Instant at;
    std::string atText;
    Json payload;
};

Json rentalAmountCorrectionPayload(const RentalAmountCorrectionCommand& c) {
    Json op = Json::object();
    op["id"] = c.operationId;
    op["kind"] = "rental_club_card_correction";
    op["contract_version"] = "rental_club_card_correction.v1";
    op["rental_id"] = c.rentalId;
    op["expected_revision"] = c.expectedRevision;
    op["point_id"] = c.pointId;
    // The key is absent, not null, when no shift was resolved; the local cash row looks up the
    // open shift on its own.
    if (c.shiftId) op["shift_id"] = *c.shiftId;
    op["employee_id"] = c.employeeId;
    op["club_card_applied"] = c.clubCard;
    op["total_amount"] = moneyJsonReal(c.total);
    op["items"] = c.items;
    op["adjustment_payment_method"] = c.method;
    op["adjustment_cash_operation_id"] = c.cashOperationId;
    op["reason"] = c.reason;
    op["audit_reason"] = c.reason;
    op["occurred_at"] = c.atText;
    return op;
}

// Prefers the id of the cache row and falls back to the one in the payload. Both are trimmed and
// lowered, as are the item ids of the command they are matched with.
std::string amountItemKey(const Json& row, const Json& payload) {
    std::string key = lowerTrimmedText(row.value("entity_id", Json()));
    if (key.empty()) key = lowerTrimmedText(payload.value("id", Json()));
    return key;
}

// A command that names no shift books its row in the point's open shift, as
// the server does.
Json rentalAdjustmentCashRow(SqliteDatabase& tx, const RentalAmountCorrectionCommand& c,
                             const RentalAmountAdjustment& adjustment, const Json& rental, Money storedTotal) {
    Json row = Json::object();
    row["id"] = c.cashOperationId;
    const std::optional<std::string> shiftId = c.shiftId ? c.shiftId : cachedOpenShiftOfPoint(tx, c.pointId);
    row["shift_id"] = shiftId ? Json(*shiftId) : Json(nullptr);
    row["point_id"] = c.pointId;
    row["employee_id"] = c.employeeId;
    row["employee_name"] = c.employeeName;
    // The amount is positive in both directions, so the type alone tells whether money leaves or
    // enters the till.
    row["type"] = adjustment.refund ? "expense" : "income";
    row["category"] = adjustment.refund ? "Возврат по клубной карте" : "Доплата после отмены клубной карты";
    row["amount"] = moneyJsonReal(adjustment.amount);
    // The business day of the point, as every cash row of the rental
    // changes writes it: the local day of the moment, not the UTC date.
    row["date"] = formatDateYmd(c.at.toLocal());
    row["occurred_at"] = c.atText;
    row["payment_method"] = c.method;
    row["comment"] = c.reason;
    row["entity_type"] = adjustment.refund ? "rental_refund" : "rental";
    row["entity_id"] = c.rentalId;
    row["client_id"] = rental.value("client_id", Json());
    // The original amount is the rental's total before the correction, not the sum that was paid;
    // the row's own amount holds just the difference.
    row["original_amount"] = moneyJsonReal(storedTotal);
    row["final_amount"] = moneyJsonReal(c.total);
    row["revision"] = 1;
    return row;
}

void projectRentalAmountCorrection(BusinessOperationStore& store, SqliteDatabase& tx,
                                   RentalAmountCorrectionCommand& c) {
    // A true answer ends the projection before anything is written or staged, and the builder
    // still returns the operation id.
    if (requireUnusedRentalOperationId(tx, c.operationId, c.payload)) return;
    const std::optional<Json> rentalRow = findLiveEntityCacheRow(tx, "rentals", c.rentalId);
    if (!rentalRow) throw StateError("Прокат не найден.");
    const Json rental = decodeEntityPayload(*rentalRow);
    // The revision is taken from the row and its payload together and must equal the one the user
    // saw, so an edit based on an outdated view is refused.
    const std::int64_t current = maxRevision(*rentalRow, rental);
    if (current != c.expectedRevision) {
        throw StateError("Прокат изменился: ожидалась ревизия " + std::to_string(c.expectedRevision) + ", текущая — " +
                         std::to_string(current) + ".");
    }
    const std::string cachedPoint = lowerTrimmedText(rental.value("point_id", Json()));
    // A cached rental without a point passes; only a different, known point is refused.
    if (!cachedPoint.empty() && cachedPoint != c.pointId) throw StateError("Прокат относится к другой точке.");
    // The correction has to change the flag. Asking for the state already stored is refused, so
    // the same switch is not applied twice.
    if (isTruthyText(rental.value("club_card_applied", Json())) == c.clubCard) {
        throw StateError("В прокате уже установлен выбранный статус карты.");
    }
    std::map<std::string, std::pair<Json, Json>> stored;  // key -> (row, payload)
    for (const Json& row : loadLiveRentalItemRows(tx, c.rentalId)) {
        const Json payload = decodeEntityPayload(row);
        const std::string key = amountItemKey(row, payload);
        if (!key.empty()) stored[key] = {row, payload};
    }
    std::set<std::string> wanted;
    // Equal counts, no repeated id and every id stored together make a one-to-one match. With a
    // and b stored, the items a and a have the right count but fail on the second insert. The
    // match also guarantees that stored.at(id) below finds its row.
    bool matches = c.payload.at("items").size() == stored.size();
    for (const Json& item : c.payload.at("items")) {
        const std::string id = lowerTrimmedText(item.value("item_id", Json()));
        matches = matches && wanted.insert(id).second && stored.contains(id);
    }
    if (!matches) throw StateError("Не удалось сопоставить все позиции проката для пересчёта.");
    const Money storedTotal =
        requireNonNegativeMoneyAmount(rental.value("total_amount", Json()), "stored rental total");
    const Money storedPaid =
        requireNonNegativeMoneyAmount(rental.value("paid_amount", Json()), "stored rental paid amount");
    const RentalAmountAdjustment adjustment = rentalAmountAdjustment(c.total, storedTotal, storedPaid);

    EntityCacheStore& cache = store.entityCache();
    Json updated = rental;
    updated["club_card_applied"] = c.clubCard;
    updated["total_amount"] = moneyJsonReal(c.total);
    // When nothing was paid the adjustment has no paid value, and the rental keeps its own
    // paid_amount and payment method.
    updated["paid_amount"] = adjustment.paid ? moneyJsonReal(*adjustment.paid) : rental.value("paid_amount", Json(0.0));
    updated["payment_status"] = adjustment.paymentStatus;
    if (adjustment.paid) updated["payment_method"] = c.method;
    updated["updated_at"] = c.atText;
    updated["revision"] = current + 1;
    upsertProjectedEntityRow(cache, tx, c.rentalId, "rentals", c.atText, updated, c.pointId, current + 1);
    for (const Json& item : c.payload.at("items")) {
        const std::string id = lowerTrimmedText(item.value("item_id", Json()));
        const auto& [row, payload] = stored.at(id);
        // The rental row has already been written here, so this refusal counts on the surrounding
        // transaction to undo it.
        if (lowerTrimmedText(payload.value("bike_id", Json())) != lowerTrimmedText(item.value("bike_id", Json()))) {
            throw StateError("Корректировка карты не может заменить инвентарь.");
        }
        Json next = payload;
        next["price"] = item.value("price", Json(0.0));
        if (item.contains("pricing_snapshot")) next["pricing_snapshot"] = item["pricing_snapshot"];
        next["payment_status"] = adjustment.paymentStatus;
        if (adjustment.paid) next["payment_method"] = c.method;
        next["updated_at"] = c.atText;
        // The next revision is one above the higher of the two stored ones: row 3 and payload 2
        // give 4. A missing revision reads as 0.
        const std::int64_t revision = 1 + std::max(toIntLenient(row.value("revision", Json()), 0),
                                                   toIntLenient(payload.value("revision", Json()), 0));
        next["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, id, "rental_items", c.atText, next, c.pointId, revision);
    }
    // The cash row exists only when money moves, though the payload names its id in either case.
    if (adjustment.amount.isPositive()) {
        upsertProjectedEntityRow(cache, tx, c.cashOperationId, "cash_operations", c.atText,
                                 rentalAdjustmentCashRow(tx, c, adjustment, rental, storedTotal), c.pointId, 1);
    }
    store.stageBusinessOperation(tx, c.eventId, c.atText, c.operationId, c.payload, c.pointId);
}

}  // namespace

// Compares the new total with what was paid. Total 1000, paid 1000, new 1200 gives a surcharge of
// 200 and paid 1200. Paid 1000 and new 700 gives a refund of 300 and paid 700. Both end as "paid".
RentalAmountAdjustment rentalAmountAdjustment(Money newTotal, Money storedTotal, Money storedPaid) {
    RentalAmountAdjustment adjustment;
    const bool present = storedPaid.isPositive();
    const bool fullyPaid = present && storedPaid == storedTotal;
    adjustment.paid = present ? std::optional<Money>(storedPaid) : std::nullopt;
    if (newTotal >= storedPaid) {
        // A surcharge is taken only from a rental that was paid in full. With total 1000, paid 400
        // and new 1200 no money moves, paid stays 400 and the status is "partial".
        if (newTotal > storedTotal && fullyPaid) {
            adjustment.amount = newTotal - storedTotal;
            adjustment.paid = newTotal;
        }
    } else {
        adjustment.amount = storedPaid - newTotal;
        adjustment.refund = true;
        adjustment.paid = newTotal;
    }
    // Comparing with the new total lets a part payment become a full one: 400 paid of 1000 is
    // "paid" once the total falls to 400. Without any payment the status is "unpaid", even for a
    // new total of zero.
    if (adjustment.paid && *adjustment.paid == newTotal) {
        adjustment.paymentStatus = "paid";
    } else {
        adjustment.paymentStatus = adjustment.paid && adjustment.paid->isPositive() ? "partial" : "unpaid";
    }
    return adjustment;
}

// The inputs are taken by value so that the coroutine owns them, while the store is a plain
// pointer that must outlive the call. A refusal is thrown inside the task and reaches the caller
// when it is awaited.
QCoro::Task<std::string> buildRentalAmountCorrectionOperation(BusinessOperationStore* store,
                                                              RentalAmountCorrectionInputs inputs) {
    const RentalAmountCorrectionInputs& in = inputs;
    if (!isSuperAdminLogin(in.login)) {
        throw StateError("Включать или выключать клубную карту в прокате может только суперадминистратор.");
    }
    RentalAmountCorrectionCommand c;
    c.rentalId = requireServerUuid(std::optional<std::string>(in.rentalId), "rental");
    c.expectedRevision = requirePositiveExpectedRevision(in.expectedRevision);
    c.pointId = requireServerUuid(in.point.external_id, "point");
    c.employeeId = requireServerUuid(in.employee.local_ref, "rental club-card correction operator");
    c.employeeName = trimText(in.employee.name);
    // The clock is read once, so the shift lookup, the payload and the projected rows agree on the
    // moment.
    c.at = store->clock().now().toUtc();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, c.at, in.point, in.shift, store->clock());
    if (shift) c.shiftId = requireServerUuid(shift->local_shift_id, "shift");
    c.items = validateRentalItems(in.lines);
    c.total = sumItemPrices(c.items);
    c.reason = trimText(in.reason);
    // The length is counted after trimming and in UTF-16 units, so a Cyrillic letter counts as one
    // although it takes two bytes in UTF-8. Both 3 and 500 are accepted.
    if (utf16Length(c.reason) < 3) throw StateError("Укажите причину изменения клубной карты.");
    if (utf16Length(c.reason) > 500) throw StateError("Причина не должна превышать 500 символов.");
    c.method = requireRentalPaymentMethodCode(in.adjustmentPaymentMethod);
    c.clubCard = in.clubCardApplied;
    c.operationId = newBusinessOperationUuid();
    c.cashOperationId = generateUuidV4();
    c.eventId = newBusinessOperationUuid();
    c.atText = c.at.toIso8601();
    // The projection reads the items back from this payload, so what is applied locally is what
    // gets staged. A field of the command changed after this line would not reach it.
    c.payload = rentalAmountCorrectionPayload(c);

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    db->transaction([&] { projectRentalAmountCorrection(*store, *db, c); });
    co_return c.operationId;
}

}  // namespace nurv

/*
 * Edits and deletes cached cash operations and stages the result as entity cache changes. Both
 * entry points look up the live row, take a revision above the row's own and the one in its
 * payload, and then branch on the row's shift. Unless that shift is known to be closed, the one
 * changed row is staged directly. For a closed shift the stored money stays and the difference
 * becomes new rows. The entry points' own checks throw before anything is staged.
 */
#include "cash/shifts/writes/cash_expense_changes.h"

#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/kept_shift_payments.h"
#include "rentals/operations/store/stage_entity_cache_change.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace nurv {

namespace {

// Blank text is stored as null, so a comment of spaces does not become an empty string.
Json textOrNull(const std::string& text) {
    const std::string trimmed = trimText(text);
    return trimmed.empty() ? Json() : Json(trimmed);
}

std::string payloadText(const Json& payload, const char* key) {
    // A payload that is no object, or lacks the key, reads as empty text; callers treat that as
    // "not set".
    if (!payload.is_object() || !payload.contains(key)) return std::string();
    return trimText(jsonTextForm(payload.at(key)));
}

std::int64_t payloadRevision(const Json& payload) {
    if (!payload.is_object() || !payload.contains("revision")) return 0;
    return toIntLenient(payload.at("revision"), 0);
}

// The newest cached row of the id unless it is gone.
std::optional<CachedEntityRecord> liveCashOperation(BusinessOperationStore& cash, const std::string& id) {
    std::optional<CachedEntityRecord> row = cash.entityCache().findCachedEntityById("cash_operations", id);
    // A row already marked deleted counts as absent, so deleting it again does nothing and editing
    // it is an error.
    if (!row || row->operation == "delete") return std::nullopt;
    return row;
}

// The row's shift is cached and no longer open: its till counted the row.
bool isClosedCachedShift(BusinessOperationStore& cash, const std::string& shiftId) {
    if (shiftId.empty()) return false;
    const std::optional<CachedEntityRecord> shift = cash.entityCache().findCachedEntityById("cash_shifts", shiftId);
    if (!shift || shift->operation == "delete") return false;
    const std::string status = toLowerText(payloadText(shift->payload, "status"));
    // A shift that is not cached, is deleted or has no status counts as not closed, and its rows
    // are then changed in place.
    return !status.empty() && status != "open";
}

// What a cash row adds to the drawer by its method: an expense takes out.
Money signedCashAmount(const Json& payload) {
    const Money amount =
        Money::fromRoubles(toDoubleLenient(payload.is_object() ? payload.value("amount", Json()) : Json()));
    // An expense of 300 gives -300; any other type keeps the amount's sign.
    return toLowerText(payloadText(payload, "type")) == "expense" ? -amount : amount;
}

// A row of a closed shift stays as its till counted it: the difference
// between what it moved and what it now should move (by the one rule of
// core/records/kept_shift_payments.h) becomes new rows of the point's open
// shift, written with the kept row's change (when given) in one
// transaction.
void stageWithDifferenceRows(BusinessOperationStore& cash, const EntityCacheChange* kept, const Json& stored,
                             const Json& target, CashOperationInput values) {
    // An expense of 500 raised to 700 moves -500 and should move -700, so -200 is left, an expense
    // row of 200. Lowered to 300 it leaves +200, an income row. A changed payment method takes the
    // money back under the old one and books it under the new one.
    const std::vector<RestatedPaymentLine> lines =
        restatePaymentsKeepingOtherShifts(
            {{payloadText(stored, "shift_id"), payloadText(stored, "payment_method"), signedCashAmount(stored)}},
            std::string(), {{payloadText(target, "payment_method"), signedCashAmount(target), ""}})
            .lines;
    values.general = false;
    // The new rows need a point even if the form gave none; the stored row's point_id then serves.
    if (!values.point) values.point = RentalPoint{0, std::string(), payloadText(stored, "point_id")};
    // The form's date belongs to the kept row and must not reach the new ones.
    values.date.clear();
    std::vector<EntityCacheChange> changes;
    if (kept != nullptr) changes.push_back(*kept);
    for (const RestatedPaymentLine& line : lines) {
        CashOperationInput input = values;
        // The sign moves into the row's type, expense or income, and the amount itself is written
        // without it.
        input.amount = line.amount.isNegative() ? -line.amount : line.amount;
        input.paymentType = paymentMethodDisplayText(line.method);
        input.category = payloadText(target, "category");
        input.comment = "Исправление операции закрытой смены от " + payloadText(stored, "date");
        EntityCacheChange change;
        change.payload = buildCashOperationRow(cash, input, line.amount.isNegative() ? "expense" : "income");
        change.entityId = change.payload.at("id").get<std::string>();
        change.entityType = "cash_operations";
        change.changedAt = change.payload.at("created_at").get<std::string>();
        changes.push_back(std::move(change));
    }
    const std::shared_ptr<SqliteDatabase> db = cash.openPreparedDatabase();
    // Each change is staged through the connection that holds the transaction; the rows were all
    // built before it began.
    db->transaction([&] {
        for (const EntityCacheChange& change : changes) stageEntityCacheChange(cash, change, db.get());
    });
}

}  // namespace

void updateCashExpenseOperation(BusinessOperationStore& cash, const CashExpenseUpdateInput& input) {
    const std::string id = trimText(input.entityId);
    if (id.empty()) throw StateError(kCashOperationWithoutIdMessage);
    const std::optional<CachedEntityRecord> record = liveCashOperation(cash, id);
    if (!record) throw StateError(kCashOperationNotCachedMessage);
    const CashOperationInput& values = input.values;
    const bool administrator = values.login != nullptr && isAdministratorLogin(values.login);
    // The general flag counts only for an administrator; from any other login it is ignored and
    // the expense stays tied to a point.
    const bool general = administrator && values.general;

    std::string pointId;
    if (!general) {
        // The form's point comes first, then the cached row's. A chosen point without an external
        // id also falls back to the row's.
        if (values.point) pointId = trimText(values.point->external_id.value_or(""));
        if (pointId.empty()) pointId = payloadText(record->payload, "point_id");
        if (pointId.empty()) throw StateError(kCashOperationPointWithoutIdMessage);
    }
    const std::string shiftId = general ? std::string() : payloadText(record->payload, "shift_id");
    // An administrator may save a row without a shift, which then gets a null shift_id.
    if (!administrator && shiftId.empty()) throw StateError(kCashOperationNeedsShiftMessage);

    const std::string now = cash.clock().now().toUtc().toIso8601();
    const std::string category = trimText(values.category);
    const std::string shown = trimText(values.paymentType);
    const std::string date = trimText(values.date);
    // With the record at 4 and its payload at 6 the new revision is 7, above both.
    const std::int64_t revision = std::max(record->revision, payloadRevision(record->payload)) + 1;
    std::string actor;
    if (values.login) {
        actor = trimText(values.login->fullName);
        if (actor.empty()) actor = trimText(values.login->login);
    }

    // Starts from the cached payload, so fields the form does not cover are kept.
    Json payload = record->payload.is_object() ? record->payload : Json::object();
    payload["id"] = id;
    payload["shift_id"] = textOrNull(shiftId);
    payload["point_id"] = general ? Json() : Json(pointId);
    payload["type"] = "expense";
    payload["category"] = category.empty() ? std::string("Expense") : category;
    payload["amount"] = moneyJsonNumber(values.amount);
    payload["payment_method"] = normalizeSalePaymentMethod(Json(shown.empty() ? std::string("Наличные") : shown));
    payload["payment_type_display"] = shown.empty() ? std::string("Наличные") : shown;
    payload["comment"] = textOrNull(values.comment);
    payload["updated_at"] = now;
    payload["revision"] = revision;
    // A blank date leaves the stored one in place.
    if (!date.empty()) payload["date"] = date;
    // With no employee given, the employee fields are cleared, not kept from the old row.
    payload["employee_id"] = values.employee ? textOrNull(values.employee->local_ref.value_or("")) : Json();
    payload["employee_local_id"] = values.employee ? Json(values.employee->id) : Json();
    payload["employee_name"] = values.employee ? values.employee->name : std::string();
    payload["actor_name"] = actor;

    EntityCacheChange change;
    change.entityId = id;
    change.entityType = "cash_operations";
    change.revision = revision;
    change.changedAt = now;
    // Asks about the cached row's shift, not shiftId: that one is blank for a general expense and
    // would hide a closed shift.
    if (!isClosedCachedShift(cash, payloadText(record->payload, "shift_id"))) {
        change.payload = std::move(payload);
        stageEntityCacheChange(cash, change);
        return;
    }
    // The closed shift's row keeps its money; what else the form changed
    // stays on it.
    change.payload = payload;
    // Puts the stored money, shift and date back, and drops a key the stored row did not have. The
    // full payload stays untouched, since it is the target the difference is worked out from.
    for (const char* key : {"shift_id", "point_id", "amount", "payment_method", "payment_type_display", "date"}) {
        if (record->payload.is_object() && record->payload.contains(key))
            change.payload[key] = record->payload.at(key);
        else
            change.payload.erase(key);
    }
    stageWithDifferenceRows(cash, &change, record->payload, payload, values);
}

void deleteCashOperationEntity(BusinessOperationStore& cash, const std::string& entityId) {
    const std::string id = trimText(entityId);
    if (id.empty()) throw StateError(kCashExpenseWithoutIdMessage);
    const std::optional<CachedEntityRecord> record = liveCashOperation(cash, id);
    // A row that is not live needs no deletion, so this returns quietly where the update throws.
    if (!record) return;
    const std::string now = cash.clock().now().toUtc().toIso8601();
    const std::int64_t revision = std::max(record->revision + 1, payloadRevision(record->payload) + 1);
    Json payload = record->payload.is_object() ? record->payload : Json::object();
    payload["id"] = id;
    payload["updated_at"] = now;
    payload["revision"] = revision;

    EntityCacheChange change;
    change.payload = std::move(payload);
    change.entityId = id;
    change.entityType = "cash_operations";
    change.revision = revision;
    change.operation = "delete";
    // The outbox gets just the id, while the cache change carries the whole row with its new
    // revision.
    change.outboxPayload = Json{{"id", id}};
    change.changedAt = now;
    if (!isClosedCachedShift(cash, payloadText(record->payload, "shift_id"))) {
        stageEntityCacheChange(cash, change);
        return;
    }
    // A row of a closed shift stays as it is: its money goes back in the
    // point's open shift.
    Json none = record->payload;
    // With a target of 0, a stored expense of 500 leaves +500, which becomes an income row of 500.
    none["amount"] = 0;
    // No kept change is passed, so the stored row is not restaged and the deletion built above
    // goes unused. The empty input makes the new rows take the stored point_id.
    stageWithDifferenceRows(cash, nullptr, record->payload, none, CashOperationInput{});
}

}  // namespace nurv

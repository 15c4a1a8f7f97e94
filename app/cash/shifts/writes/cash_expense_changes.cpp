#include "cash/shifts/writes/cash_expense_changes.h"

#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/stage_entity_cache_change.h"
#include "session/records/role_words.h"

#include <algorithm>

namespace nurv {

namespace {

Json textOrNull(const std::string& text) {
    const std::string trimmed = trimText(text);
    return trimmed.empty() ? Json() : Json(trimmed);
}

std::string payloadText(const Json& payload, const char* key) {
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
    if (!row || row->operation == "delete") return std::nullopt;
    return row;
}

}  // namespace

void updateCashExpenseOperation(BusinessOperationStore& cash, const CashExpenseUpdateInput& input) {
    const std::string id = trimText(input.entityId);
    if (id.empty()) throw StateError(kCashOperationWithoutIdMessage);
    const std::optional<CachedEntityRecord> record = liveCashOperation(cash, id);
    if (!record) throw StateError(kCashOperationNotCachedMessage);
    const CashOperationInput& values = input.values;
    const bool administrator = values.login != nullptr && isAdministratorLogin(values.login);
    const bool general = administrator && values.general;

    std::string pointId;
    if (!general) {
        if (values.point) pointId = trimText(values.point->external_id.value_or(""));
        if (pointId.empty()) pointId = payloadText(record->payload, "point_id");
        if (pointId.empty()) throw StateError(kCashOperationPointWithoutIdMessage);
    }
    const std::string shiftId = general ? std::string() : payloadText(record->payload, "shift_id");
    if (!administrator && shiftId.empty()) throw StateError(kCashOperationNeedsShiftMessage);

    const std::string now = cash.clock().now().toUtc().toIso8601();
    const std::string category = trimText(values.category);
    const std::string shown = trimText(values.paymentType);
    const std::string date = trimText(values.date);
    const std::int64_t revision = std::max(record->revision, payloadRevision(record->payload)) + 1;
    std::string actor;
    if (values.login) {
        actor = trimText(values.login->fullName);
        if (actor.empty()) actor = trimText(values.login->login);
    }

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
    if (!date.empty()) payload["date"] = date;
    payload["employee_id"] = values.employee ? textOrNull(values.employee->local_ref.value_or("")) : Json();
    payload["employee_local_id"] = values.employee ? Json(values.employee->id) : Json();
    payload["employee_name"] = values.employee ? values.employee->name : std::string();
    payload["actor_name"] = actor;

    EntityCacheChange change;
    change.payload = std::move(payload);
    change.entityId = id;
    change.entityType = "cash_operations";
    change.revision = revision;
    change.changedAt = now;
    stageEntityCacheChange(cash, change);
}

void deleteCashOperationEntity(BusinessOperationStore& cash, const std::string& entityId) {
    const std::string id = trimText(entityId);
    if (id.empty()) throw StateError(kCashExpenseWithoutIdMessage);
    const std::optional<CachedEntityRecord> record = liveCashOperation(cash, id);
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
    change.outboxPayload = Json{{"id", id}};
    change.changedAt = now;
    stageEntityCacheChange(cash, change);
}

}  // namespace nurv

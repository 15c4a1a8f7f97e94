/*
 * Reads loosely typed operation payloads, checks them against the stored records and writes the
 * resulting rows. The readers turn missing or odd members into empty texts or fallbacks, while the
 * require functions stop an operation by throwing StandinRefusal. Lookups pass through liveEntity,
 * which hides deleted records, and changes pass through mergeEntity, which lays a patch over the
 * stored payload and stamps the time. Checks belong before writes, because nothing here undoes a
 * row already written when a later step refuses.
 */
#include "standin_operation_support.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "standin_route_table.h"

#include <algorithm>
#include <cmath>

namespace nurv::standin {

// An account without a usable "user" object gives an actor whose fields are all empty, and
// requireRole lets an empty role through.
OperationActor operationActorOf(const Json& account) {
    const Json user = account.is_object() ? account.value("user", Json::object()) : Json::object();
    if (!user.is_object()) return {};
    return OperationActor{operationText(user, "id"), operationText(user, "role"), operationText(user, "employee_id"),
                          operationText(user, "permissions")};
}

// Turns any member into text: missing and null become empty, strings are trimmed, the rest is
// written as JSON. A numeric id 42 thus becomes "42" and compares equal to the same id sent as
// text.
std::string operationText(const Json& object, std::string_view key) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    if (value == nullptr || value->is_null()) return {};
    return value->is_string() ? trimText(value->get<std::string>()) : value->dump();
}

// The fallback stands in only for a missing member; a member present as null comes back as null,
// unlike in operationText.
Json operationMember(const Json& object, std::string_view key, Json fallback) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    return value != nullptr ? *value : fallback;
}

namespace {

// A JSON number, or a decimal text (a comma read as the point); none else.
std::optional<double> numberMember(const Json& object, std::string_view key) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    std::string text = trimText(value->get<std::string>());
    // "12,5" is read as 12.5. The comma is never a thousands separator, so "1,200" is 1.2.
    std::replace(text.begin(), text.end(), ',', '.');
    // JSON's own grammar decides what a number is, so an empty text, "+5" or ".5" gives none.
    const std::optional<Json> parsed = tryParseJson(text);
    if (!parsed || !parsed->is_number()) return std::nullopt;
    return parsed->get<double>();
}

}  // namespace

double operationNumber(const Json& object, std::string_view key, double fallback) {
    return numberMember(object, key).value_or(fallback);
}

// The fallback covers two cases the caller cannot tell apart: no readable number, and a number
// exactMoneyOf does not turn into money.
Money operationMoney(const Json& object, std::string_view key, Money fallback) {
    const std::optional<double> number = numberMember(object, key);
    if (!number) return fallback;
    return exactMoneyOf(*number).value_or(fallback);
}

// Any other type, a missing one included, counts as not outgoing.
bool isOutgoingCashRow(const Json& row) {
    const std::string type = toLowerText(operationText(row, "type"));
    return type == "expense" || type == "out" || type == "rental_deposit_return";
}

// Members the payload lacks are left out rather than set to null, so a patch made from the result
// leaves those stored values untouched. A null that was sent is copied and will overwrite.
Json operationFields(const Json& payload, std::initializer_list<const char*> keys) {
    Json fields = Json::object();
    for (const char* key : keys) {
        if (const Json* value = findMember(payload, key)) fields[key] = *value;
    }
    return fields;
}

std::optional<StoredEntity> liveEntity(const StandinState& state, const std::string& type, const std::string& id) {
    if (id.empty()) return std::nullopt;
    std::optional<StoredEntity> entity = state.entity(type, id);
    // A deleted record can still be present, marked by its last operation; without this test it
    // would be read as existing.
    if (!entity || entity->operation == "delete") return std::nullopt;
    return entity;
}

// Gives back a copy: its payload and revision do not follow later writes to the same record.
StoredEntity requireLiveEntity(const StandinState& state, const std::string& type, const std::string& id,
                               const std::string& code, const std::string& message) {
    std::optional<StoredEntity> entity = liveEntity(state, type, id);
    if (!entity) throw StandinRefusal(code, message);
    return *entity;
}

// Refuses only a sender who is behind: with the stored revision at 5, an expected 4 is refused and
// 5 passes. A missing or non-integer expectation skips the check.
void requireCurrentRevision(const StoredEntity& entity, const Json& payload, std::string_view key,
                            const std::string& code) {
    const Json* expected = findMember(payload, key);
    if (expected == nullptr || !expected->is_number_integer()) return;
    if (expected->get<std::int64_t>() < entity.revision) {
        throw StandinRefusal(code, "Запись уже изменена на сервере: обновите данные и повторите действие.");
    }
}

// Returns the first open shift met in stored order, so the result is well defined only while a
// point has at most one open. The document must have "entities", as at() throws without it.
std::optional<StoredEntity> openShiftOf(const StandinState& state, const std::string& pointId) {
    const Json& entities = state.document().at("entities");
    const Json* shifts = findMember(entities, "cash_shifts");
    if (shifts == nullptr) return std::nullopt;
    for (const auto& [id, row] : shifts->items()) {
        const std::optional<StoredEntity> shift = liveEntity(state, "cash_shifts", id);
        if (shift && operationText(shift->payload, "point_id") == pointId &&
            toLowerText(operationText(shift->payload, "status")) == "open") {
            return shift;
        }
    }
    return std::nullopt;
}

// A shift named by the payload is returned as it stands; whether it is open is for
// requireNamedShiftOpen to check. With none named and none open the result is null.
Json shiftOfOperation(const OperationRun& run, const std::string& pointId) {
    const std::string named = operationText(run.payload, "shift_id");
    if (!named.empty()) return named;
    const std::optional<StoredEntity> open = openShiftOf(run.state, pointId);
    return open ? Json(open->id) : Json(nullptr);
}

namespace {

// The operation takes or pays money: a cash line, a payment split, a
// prepayment or debt payment amount or a refund.
bool movesMoney(const Json& payload) {
    // One positive amount is enough. Zero and negative lines do not count, and a list that is not
    // an array is passed over.
    for (const char* list : {"cash_entries", "payment_splits"}) {
        const Json lines = operationMember(payload, list, Json::array());
        if (!lines.is_array()) continue;
        for (const Json& line : lines)
            if (operationMoney(line, "amount").isPositive()) return true;
    }
    return operationMoney(payload, "amount").isPositive() || operationMoney(payload, "refund_amount").isPositive();
}

}  // namespace

// A caller sets takesMoney when the operation takes money that the payload's amounts do not show.
// With no shift named, an amount of 500 needs an administrator while an amount of 0 passes for
// anyone. A named shift must exist and be open whatever the role, even if no money moves.
void requireNamedShiftOpen(const OperationRun& run, bool takesMoney) {
    const std::string shiftId = operationText(run.payload, "shift_id");
    if (shiftId.empty()) {
        // Only an administrator moves money without a shift.
        if (takesMoney || movesMoney(run.payload)) {
            requireRole(run, {"admin", "super_admin"}, "active_shift_required",
                        "Смена не открыта на сервере: откройте смену и повторите.");
        }
        return;
    }
    const std::optional<StoredEntity> shift = liveEntity(run.state, "cash_shifts", shiftId);
    if (!shift || toLowerText(operationText(shift->payload, "status")) != "open") {
        throw StandinRefusal("active_shift_required", "Смена не открыта на сервере: откройте смену и повторите.");
    }
}

void requireRole(const OperationRun& run, std::initializer_list<const char*> roles, const std::string& code,
                 const std::string& message) {
    // An operation applied without a signed-in sender has no role and is not held to the list.
    if (run.actor.role.empty()) return;
    for (const char* role : roles) {
        if (run.actor.role == role) return;
    }
    throw StandinRefusal(code, message);
}

// The merge is shallow: a nested object or array in the patch replaces the stored one whole, and a
// null is stored as null rather than removing the member.
StoredEntity mergeEntity(OperationRun& run, const std::string& type, const std::string& id, const Json& patch) {
    Json payload = Json::object();
    // A deleted record starts again from an empty payload, so its old members do not come back
    // when the id is reused.
    if (const std::optional<StoredEntity> stored = run.state.entity(type, id);
        stored && stored->operation != "delete") {
        payload = stored->payload;
    }
    if (patch.is_object()) {
        for (const auto& [key, value] : patch.items()) payload[key] = value;
    }
    // Set after the patch, so a time carried by the patch cannot replace the server's.
    payload["updated_at"] = run.now.toUtc().toIso8601();
    return run.state.writeEntity(type, id, std::move(payload), "upsert", run.now);
}

// A negative change takes from the balance, a positive one adds. With 500 on the balance, -500
// leaves zero and passes, while -700 would leave -200 and is refused as 500 available, 700
// required.
void moveClientBalance(OperationRun& run, const StoredEntity& order, Money change, const std::string& code) {
    // Returning before the lookup lets an order with no client through when no balance is
    // involved.
    if (change.isZero()) return;
    const StoredEntity client = requireLiveEntity(run.state, "clients", operationText(order.payload, "client_id"),
                                                  "operational_record_not_found", "Клиент не найден на сервере.");
    const Money balance = operationMoney(client.payload, "balance");
    const Money next = balance + change;
    if (next.isNegative())
        throw StandinRefusal(code, "На балансе клиента недостаточно средств: доступно " +
                                       formatMoneyTwoDecimals(balance) + ", требуется " +
                                       formatMoneyTwoDecimals(-change) + ".");
    mergeEntity(run, "clients", client.id, Json{{"balance", moneyJsonReal(next)}});
}

void writeCashLines(OperationRun& run, const Json& lines) {
    if (!lines.is_array()) return;
    for (const Json& line : lines) {
        const std::string id = operationText(line, "id");
        // The id makes a repeated line land on the row it wrote before instead of adding another;
        // a line without one is skipped silently.
        if (id.empty()) continue;
        Json row = line;
        for (const char* key : {"point_id", "shift_id", "employee_id"}) {
            // The line's own value wins and the payload's fills the gap. This runs first because
            // the shift and employee lookups below use the point and employee it fills in.
            if (operationText(row, key).empty() && !operationText(run.payload, key).empty()) {
                row[key] = operationText(run.payload, key);
            }
        }
        // What a stored row already has stays; a new one is told.
        const std::optional<StoredEntity> stored = liveEntity(run.state, "cash_operations", id);
        const auto missing = [&row, &stored](const char* key) {
            return operationText(row, key).empty() && (!stored || operationText(stored->payload, key).empty());
        };
        // A shift named by the payload was already copied above, so what remains here is the
        // point's open shift, or null when there is none.
        if (missing("shift_id")) row["shift_id"] = shiftOfOperation(run, operationText(row, "point_id"));
        // A deposit's row names no employee: the deposit belongs to the rental.
        if (missing("employee_name") && operationText(row, "entity_type") != "rental_deposit") {
            const std::optional<StoredEntity> employee =
                liveEntity(run.state, "employees", operationText(row, "employee_id"));
            row["employee_name"] = employee ? operationText(employee->payload, "name") : std::string();
        }
        if (missing("actor_name")) {
            // With no account found for the sender the name is stored as empty text.
            const std::optional<Json> sender = run.state.accountByUserId(run.actor.userId);
            row["actor_name"] = sender ? standinAccountName(*sender) : std::string();
        }
        if (operationText(row, "created_at").empty()) {
            // The time the payload gives for the event is preferred to the time the server handles
            // it.
            const std::string at = operationText(run.payload, "occurred_at");
            row["created_at"] = at.empty() ? run.now.toUtc().toIso8601() : at;
        }
        if (operationText(row, "date").empty() && !stored) {
            // Comes after "created_at" is filled, so the row handed over already carries its time.
            row["date"] = businessDateOf(row);
        }
        if (operationText(row, "operation_id").empty()) row["operation_id"] = run.operationId;
        mergeEntity(run, "cash_operations", id, row);
    }
}

// When a part has both members, "qty" is the one that counts.
double partStock(const Json& part) {
    return operationNumber(part, part.is_object() && part.contains("qty") ? "qty" : "quantity");
}

// Picks the key partStock will read next: a part with only "quantity" is written there, one with
// both or neither under "qty". Writing the other key could leave the old stock in force.
Json partStockPatch(const Json& part, double quantity) {
    const char* key = part.is_object() && !part.contains("qty") && part.contains("quantity") ? "quantity" : "qty";
    // Whole stock is stored as an integer, 3.0 as 3, while 2.5 stays a fraction. The bound keeps
    // the cast within the 64-bit range and below 2^53, up to which a double holds each integer
    // exactly.
    const bool whole = quantity == std::floor(quantity) && std::fabs(quantity) < 9.0e15;
    return Json{{key, whole ? Json(static_cast<std::int64_t>(quantity)) : Json(quantity)}};
}

void setBikeStatus(OperationRun& run, const std::string& bikeId, const std::string& status) {
    const std::optional<StoredEntity> bike = liveEntity(run.state, "bikes", bikeId);
    // An unknown bike is passed over without a refusal, and an unchanged status writes nothing, so
    // "updated_at" does not move.
    if (!bike || operationText(bike->payload, "status") == status) return;
    mergeEntity(run, "bikes", bikeId, Json{{"status", status}});
}

std::vector<StoredEntity> childrenOf(const StandinState& state, const std::string& type, const std::string& parentKey,
                                     const std::string& parentId) {
    std::vector<StoredEntity> children;
    const Json* rows = findMember(state.document().at("entities"), type);
    // An empty parent id has to stop here: a row lacking the parent key also reads as empty text
    // and would match it.
    if (rows == nullptr || parentId.empty()) return children;
    for (const auto& [id, row] : rows->items()) {
        std::optional<StoredEntity> child = liveEntity(state, type, id);
        if (child && operationText(child->payload, parentKey) == parentId) children.push_back(std::move(*child));
    }
    return children;
}

// Accepts both spellings of cancelled in any letter case; an empty or unknown status counts as
// unfinished.
bool isFinishedStatus(const std::string& status) {
    const std::string key = toLowerText(trimText(status));
    return key == "completed" || key == "closed" || key == "returned" || key == "cancelled" || key == "canceled" ||
           key == "finished";
}

// A closed shift from the work schedule may carry an end that is still ahead, so it counts only
// once that moment comes: closed at 18:00, it is not worked at 17:59 and is at 18:00. An
// unreadable end gives false. Other closed shifts count whatever their end.
bool isWorkedShift(const Json& shift, const Instant& now) {
    if (toLowerText(operationText(shift, "status")) != "closed") return false;
    if (toLowerText(trimText(operationText(shift, "schedule_source"))) != "work_schedule") return true;
    const std::optional<Instant> end = Instant::parseIso8601(operationText(shift, "closed_at"));
    return end && !(now < *end);
}

// The same operation id and name give the same row id, so repeating an operation rewrites its row
// instead of adding a second. Each row of one operation therefore needs its own name.
std::string derivedCashRowId(const OperationRun& run, const std::string& name) {
    try {
        return deriveNameBasedUuid(run.operationId, name);
    } catch (const std::exception&) {
        throw StandinRefusal("payload_validation_error", "Идентификатор операции должен быть UUID.");
    }
}

}  // namespace nurv::standin

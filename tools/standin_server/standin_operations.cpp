#include "standin_operations.h"

#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "server_answers/server_answers.h"
#include "standin_state.h"

#include <stdexcept>
#include <string>

namespace nurv::standin {

namespace {

std::string standinTextOf(const Json& object, const char* key) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    if (value == nullptr || value->is_null()) return {};
    return value->is_string() ? trimText(value->get<std::string>()) : value->dump();
}

Json standinMemberOr(const Json& object, const char* key, Json fallback) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    return value != nullptr ? *value : fallback;
}

// The payload hash the application sends is the SHA-256 of the payload's
// sorted-key compact JSON; a payload the writer refuses has no hash.
bool payloadHashMatches(const Json& payload, const std::string& hash) {
    try {
        return !hash.empty() && toLowerText(hash) == canonicalJsonSha256(payload);
    } catch (const std::exception&) {
        return false;
    }
}

// The rental as the server keeps it after "rental_create", from the
// operation's payload.
Json rentalFromCreate(const Json& payload) {
    Json rental = Json::object();
    for (const char* key : {"point_id", "client_id", "employee_id", "shift_id", "tariff_type", "start_time",
                            "planned_end_time", "club_card_applied", "total_amount", "paid_amount", "paid_hours",
                            "payment_method", "payment_status", "comment", "promotion", "rental_contract"}) {
        if (const Json* value = findMember(payload, key)) rental[key] = *value;
    }
    const Json deposit = standinMemberOr(payload, "deposit", Json(nullptr));
    rental["status"] = "active";
    rental["actual_end_time"] = nullptr;
    rental["deposit_status"] = deposit.is_object() ? "held" : "none";
    rental["deposit_amount"] = deposit.is_object() ? standinMemberOr(deposit, "amount", 0.0) : Json(0.0);
    rental["created_at"] = standinMemberOr(payload, "occurred_at", Json(nullptr));
    rental["updated_at"] = rental["created_at"];
    return rental;
}

// Carries out one "rental_create": the rental, each item (and its bike as
// rented) and each cash line become changes of the feed. Gives the result.
Json applyRentalCreate(StandinState& state, const Json& payload, Instant now) {
    const std::string rentalId = standinTextOf(payload, "rental_id");
    const Json items = standinMemberOr(payload, "items", Json::array());
    if (rentalId.empty() || !items.is_array() || items.empty()) {
        throw std::invalid_argument("Операция выдачи без проката или без позиций.");
    }
    if (const auto existing = state.entity("rentals", rentalId); existing && existing->operation != "delete") {
        throw std::invalid_argument("Прокат " + rentalId + " уже есть на сервере.");
    }
    const StoredEntity rental = state.writeEntity("rentals", rentalId, rentalFromCreate(payload), "upsert", now);
    for (const Json& item : items) {
        const std::string itemId = standinTextOf(item, "item_id");
        if (itemId.empty()) continue;
        Json row = item;
        row["rental_id"] = rentalId;
        row["status"] = "active";
        state.writeEntity("rental_items", itemId, std::move(row), "upsert", now);
        const std::string bikeId = standinTextOf(item, "bike_id");
        if (const auto bike = state.entity("bikes", bikeId); bike && bike->operation != "delete") {
            Json bikeRow = bike->payload;
            bikeRow["status"] = "rented";
            state.writeEntity("bikes", bikeId, std::move(bikeRow), "upsert", now);
        }
    }
    for (const Json& entry : standinMemberOr(payload, "cash_entries", Json::array())) {
        const std::string entryId = standinTextOf(entry, "id");
        if (!entryId.empty()) state.writeEntity("cash_operations", entryId, entry, "upsert", now);
    }
    return Json{{"rental_id", rentalId}, {"rental_revision", rental.revision}};
}

// The operation as the feed serves it once carried out: its payload, applied,
// with its result.
void writeAppliedOperation(StandinState& state, const std::string& operationId, const Json& payload, const Json& result,
                           Instant now) {
    Json row = payload;
    row["status"] = "applied";
    row["result"] = result;
    state.writeEntity("business_operations", operationId, std::move(row), "upsert", now);
}

// Carries out a business operation of `kind`; std::invalid_argument names
// what the stand-in refuses (any kind but "rental_create" among it).
Json applyBusinessOperation(StandinState& state, const std::string& kind, const std::string& operationId,
                            const Json& payload, Instant now) {
    if (kind != "rental_create") {
        throw std::invalid_argument("Стенд сервера не выполняет операцию «" + kind + "».");
    }
    Json result = applyRentalCreate(state, payload, now);
    writeAppliedOperation(state, operationId, payload, result, now);
    return result;
}

serving::CommandIdentity identityOf(const Json& command) {
    serving::CommandIdentity identity;
    identity.eventId = standinTextOf(command, "event_id");
    identity.operationId = standinTextOf(command, "operation_id");
    identity.kind = standinTextOf(command, "kind");
    identity.payloadHash = standinTextOf(command, "payload_hash");
    identity.operation = standinTextOf(command, "operation");
    if (const Json* revision = findMember(command, "revision"); revision != nullptr && revision->is_number_integer()) {
        identity.revision = revision->get<std::int64_t>();
    }
    return identity;
}

Json submittedCommandResult(StandinState& state, const Json& command, Instant now) {
    const serving::CommandIdentity identity = identityOf(command);
    const Json payload = standinMemberOr(command, "payload", Json::object());
    if (identity.eventId.empty() || identity.operationId.empty() || identity.kind.empty()) {
        return serving::refusedCommandResult(identity, "rejected", "payload_validation_error",
                                             "В команде нет события, операции или вида.");
    }
    if (const std::optional<Json> seen = state.seenEvent(identity.eventId)) {
        return serving::appliedCommandResult(identity, standinMemberOr(*seen, "result", Json::object()), true);
    }
    if (!payloadHashMatches(payload, identity.payloadHash)) {
        return serving::refusedCommandResult(identity, "rejected", "payload_hash_mismatch",
                                             "Хеш операции не совпадает с её содержимым.");
    }
    if (identity.kind != "rental_create") {
        return serving::refusedCommandResult(identity, "rejected", "unsupported_operation",
                                             "Стенд сервера не выполняет операцию «" + identity.kind + "».");
    }
    try {
        Json result = applyBusinessOperation(state, identity.kind, identity.operationId, payload, now);
        state.rememberEvent(identity.eventId, {{"result", result}});
        return serving::appliedCommandResult(identity, std::move(result));
    } catch (const std::invalid_argument& refused) {
        return serving::refusedCommandResult(identity, "rejected", "operation_refused", refused.what());
    }
}

}  // namespace

Json applyPushedEvents(StandinState& state, const Json& body, Instant now) {
    serving::PushOutcome outcome;
    for (const Json& event : standinMemberOr(body, "events", Json::array())) {
        const std::string eventId = standinTextOf(event, "id");
        const std::string type = standinTextOf(event, "entity_type");
        const std::string id = standinTextOf(event, "entity_id");
        const std::string operation = toLowerText(standinTextOf(event, "operation"));
        const Json payload = standinMemberOr(event, "payload", Json::object());
        if (eventId.empty()) continue;
        if (state.seenEvent(eventId)) {
            outcome.duplicates.push_back(eventId);
        } else if (type.empty() || id.empty() || (operation != "upsert" && operation != "delete")) {
            outcome.errors.push_back(serving::pushProblem(eventId, "payload_validation_error",
                                                          "Событие не называет запись или действие.", false));
        } else if (!payloadHashMatches(payload, standinTextOf(event, "payload_hash"))) {
            outcome.errors.push_back(serving::pushProblem(eventId, "payload_hash_mismatch",
                                                          "Хеш события не совпадает с его содержимым.", false));
        } else if (type == "business_operations") {
            // A business operation pushed as an event is carried out as its
            // command would be; a refused one changes nothing.
            try {
                Json result = applyBusinessOperation(state, standinTextOf(payload, "kind"), id, payload, now);
                state.rememberEvent(eventId, {{"applied", true}, {"result", std::move(result)}});
                outcome.applied.push_back(eventId);
            } catch (const std::invalid_argument& refused) {
                outcome.errors.push_back(serving::pushProblem(eventId, "operation_refused", refused.what(), false));
            }
        } else {
            state.writeEntity(type, id, payload, operation, now);
            state.rememberEvent(eventId, {{"applied", true}});
            outcome.applied.push_back(eventId);
        }
    }
    return serving::pushAnswer(outcome);
}

Json applySubmittedCommands(StandinState& state, const Json& body, Instant now) {
    Json results = Json::array();
    for (const Json& command : standinMemberOr(body, "commands", Json::array())) {
        results.push_back(submittedCommandResult(state, command, now));
    }
    return serving::commandBatchAnswer(std::move(results));
}

}  // namespace nurv::standin

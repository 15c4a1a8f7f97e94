#include "standin_operations.h"

#include "core/base/text.h"
#include "core/json/canonical_json.h"
#include "server_answers/server_answers.h"
#include "standin_activity_audit.h"
#include "standin_cash_drawer.h"
#include "standin_operation_rights.h"
#include "standin_operation_support.h"
#include "standin_state.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace nurv::standin {

namespace {

// The payload hash the application sends is the SHA-256 of the payload's
// sorted-key compact JSON; a payload the writer refuses has no hash.
bool payloadHashMatches(const Json& payload, const std::string& hash) {
    try {
        return !hash.empty() && toLowerText(hash) == canonicalJsonSha256(payload);
    } catch (const std::exception&) {
        return false;
    }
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

// The handler of `kind`, none for a kind the stand-in does not carry out.
OperationHandler handlerOf(const std::string& kind) {
    for (const auto* area : {&rentalOperationKinds(), &cashOperationKinds(), &clientOperationKinds(),
                             &repairOperationKinds(), &stockOperationKinds()}) {
        for (const OperationKindEntry& entry : *area) {
            if (entry.kind == kind) return entry.handler;
        }
    }
    return nullptr;
}

// The operations that may leave a drawer below zero: a count (a shift
// opened or closed) and the super administrator's adjustment that books a
// shortage, and an advance's correction by the super administrator. Every
// other one takes out no more cash than the drawer holds.
bool mayTakeDrawerBelowZero(const std::string& kind, const OperationActor& actor) {
    if (kind == "cash_shift_open" || kind == "cash_shift_close" || kind == "cash_drawer_adjustment") return true;
    return kind == "payroll_advance_correction" && actor.role == "super_admin";
}

// Carries out a business operation of `kind` and records it as applied;
// StandinRefusal names what the stand-in refuses and changes nothing.
Json applyBusinessOperation(StandinState& state, const std::string& kind, const std::string& operationId,
                            const Json& payload, const OperationActor& actor, Instant now) {
    const OperationHandler handler = handlerOf(kind);
    if (handler == nullptr) {
        throw StandinRefusal("unsupported_operation", "Стенд сервера не выполняет операцию «" + kind + "».");
    }
    if (!payload.is_object()) throw StandinRefusal("payload_validation_error", "Операция не объект JSON.");
    requireOperationKindRight(state, actor, kind, payload);
    // A refusal halfway leaves no half-applied operation behind.
    const Json before = state.document();
    try {
        const CashRowsGuard cash(state);
        OperationRun run{state, payload, operationId, actor, now};
        Json result = handler(run);
        cash.requireKept(state, mayTakeDrawerBelowZero(kind, actor));
        writeAppliedOperation(state, operationId, payload, result, now);
        recordStandinActivity(state, kind, operationId, payload, actor, now);
        return result;
    } catch (...) {
        state.restore(before);
        throw;
    }
}

std::string refusalCode(const std::invalid_argument& refused) {
    const auto* refusal = dynamic_cast<const StandinRefusal*>(&refused);
    return refusal != nullptr ? refusal->code() : std::string("operation_refused");
}

// A pushed change merges into the stored row: members it carries replace
// those of the same name, the others stay (a booking that changes one bike
// keeps the rest). A delete keeps the last payload as the tombstone's.
void writePushedEntity(StandinState& state, const std::string& type, const std::string& id, const Json& payload,
                       const std::string& operation, Instant now) {
    Json merged = Json::object();
    if (const std::optional<StoredEntity> stored = state.entity(type, id); stored && stored->operation != "delete") {
        merged = stored->payload;
    }
    if (payload.is_object()) {
        for (const auto& [key, value] : payload.items()) merged[key] = value;
    }
    state.writeEntity(type, id, std::move(merged), operation, now);
}

// A new cash row of a shift the server does not know is refused.
std::optional<std::string> missingShiftOf(const StandinState& state, const std::string& type, const std::string& id,
                                          const Json& payload) {
    if (type != "cash_operations" || state.entity(type, id)) return std::nullopt;
    const std::string shiftId = operationText(payload, "shift_id");
    if (shiftId.empty() || state.entity("cash_shifts", shiftId)) return std::nullopt;
    return std::string("Смена кассовой операции не найдена на сервере: откройте смену и повторите.");
}

// The refusal of a pushed cash row that would take out of its drawer more
// than it holds; the state stays as it was either way.
std::optional<StandinRefusal> pushedCashAboveDrawer(StandinState& state, const std::string& type, const std::string& id,
                                                    const Json& payload, const std::string& operation, Instant now) {
    if (type != "cash_operations") return std::nullopt;
    const Json before = state.document();
    const CashRowsGuard cash(state);
    writePushedEntity(state, type, id, payload, operation, now);
    std::optional<StandinRefusal> refused;
    try {
        cash.requireKept(state, false);
    } catch (const StandinRefusal& refusal) {
        if (refusal.code() == kCashExpenseExceedsDrawerCode) refused = refusal;
    }
    state.restore(before);
    return refused;
}

// The author of a queued change: the account its payload names when the
// device may carry it, the device's account when it names none; a refusal
// for an account the device never signed in (or one the server no longer
// has).
OperationActor authorOf(const StandinState& state, const OperationSender& sender, const Json& payload) {
    const std::string named = operationText(payload, "_offline_actor_user_id");
    if (sender.deviceId.empty() || named.empty() || named == sender.deviceActor.userId) return sender.deviceActor;
    const std::optional<Json> account = state.accountByUserId(named);
    if (!account || !state.deviceCarries(sender.deviceId, named))
        throw StandinRefusal("offline_actor_not_allowed",
                             "Изменение сделано под учётной записью, которая не входила на этом компьютере: "
                             "сервер его не принял.");
    return operationActorOf(*account);
}

serving::CommandIdentity identityOf(const Json& command) {
    serving::CommandIdentity identity;
    identity.eventId = operationText(command, "event_id");
    identity.operationId = operationText(command, "operation_id");
    identity.kind = operationText(command, "kind");
    identity.payloadHash = operationText(command, "payload_hash");
    identity.operation = operationText(command, "operation");
    if (const Json* revision = findMember(command, "revision"); revision != nullptr && revision->is_number_integer()) {
        identity.revision = revision->get<std::int64_t>();
    }
    return identity;
}

Json submittedCommandResult(StandinState& state, const Json& command, const OperationSender& sender, Instant now) {
    const serving::CommandIdentity identity = identityOf(command);
    const Json payload = operationMember(command, "payload", Json::object());
    if (identity.eventId.empty() || identity.operationId.empty() || identity.kind.empty()) {
        return serving::refusedCommandResult(identity, "rejected", "payload_validation_error",
                                             "В команде нет события, операции или вида.");
    }
    if (const std::optional<Json> seen = state.seenEvent(identity.eventId)) {
        return serving::appliedCommandResult(identity, operationMember(*seen, "result", Json::object()), true);
    }
    if (!payloadHashMatches(payload, identity.payloadHash)) {
        return serving::refusedCommandResult(identity, "rejected", "payload_hash_mismatch",
                                             "Хеш операции не совпадает с её содержимым.");
    }
    try {
        const OperationActor actor = authorOf(state, sender, payload);
        Json result = applyBusinessOperation(state, identity.kind, identity.operationId, payload, actor, now);
        state.rememberEvent(identity.eventId, {{"result", result}});
        return serving::appliedCommandResult(identity, std::move(result));
    } catch (const std::invalid_argument& refused) {
        const std::string code = refusalCode(refused);
        const bool conflict = code.find("revision") != std::string::npos || code.find("stale") != std::string::npos;
        return serving::refusedCommandResult(identity, conflict ? "conflict" : "rejected", code, refused.what());
    }
}

}  // namespace

Json applyPushedEvents(StandinState& state, const Json& body, const OperationSender& sender, Instant now) {
    const Json* events = body.is_object() ? findMember(body, "events") : nullptr;
    if (events == nullptr || !events->is_array()) throw std::invalid_argument("В запросе нет списка событий.");
    serving::PushOutcome outcome;
    for (const Json& event : *events) {
        const std::string eventId = operationText(event, "id");
        const std::string type = operationText(event, "entity_type");
        const std::string id = operationText(event, "entity_id");
        const std::string operation = toLowerText(operationText(event, "operation"));
        const Json payload = operationMember(event, "payload", Json::object());
        if (eventId.empty()) continue;
        std::optional<OperationActor> author;
        std::optional<StandinRefusal> unauthored;
        try {
            author = authorOf(state, sender, payload);
        } catch (const StandinRefusal& refused) {
            unauthored = refused;
        }
        if (state.seenEvent(eventId)) {
            outcome.duplicates.push_back(eventId);
        } else if (type.empty() || id.empty() || (operation != "upsert" && operation != "delete")) {
            outcome.errors.push_back(serving::pushProblem(eventId, "payload_validation_error",
                                                          "Событие не называет запись или действие.", false));
        } else if (!payloadHashMatches(payload, operationText(event, "payload_hash"))) {
            outcome.errors.push_back(serving::pushProblem(eventId, "payload_hash_mismatch",
                                                          "Хеш события не совпадает с его содержимым.", false));
        } else if (unauthored) {
            outcome.errors.push_back(serving::pushProblem(eventId, unauthored->code(), unauthored->what(), false));
        } else if (type == "business_operations") {
            // A business operation pushed as an event is carried out as its
            // command would be; a refused one changes nothing.
            try {
                Json result = applyBusinessOperation(state, operationText(payload, "kind"), id, payload, *author, now);
                state.rememberEvent(eventId, {{"applied", true}, {"result", std::move(result)}});
                outcome.applied.push_back(eventId);
            } catch (const std::invalid_argument& refused) {
                outcome.errors.push_back(serving::pushProblem(eventId, refusalCode(refused), refused.what(), false));
            }
        } else if (const std::optional<StandinRefusal> denied =
                       pushedEventRefusal(state, *author, type, id, operation, payload)) {
            outcome.errors.push_back(serving::pushProblem(eventId, denied->code(), denied->what(), false));
        } else if (const std::optional<std::string> missing = missingShiftOf(state, type, id, payload)) {
            outcome.errors.push_back(serving::pushProblem(eventId, "active_shift_required", *missing, false));
        } else {
            const std::optional<StoredEntity> before = state.entity(type, id);
            const bool existed = before && before->operation != "delete";
            // A pushed cash row takes out no more cash than the drawer holds
            // (an encashment, an expense, a payout).
            if (const std::optional<StandinRefusal> above =
                    pushedCashAboveDrawer(state, type, id, payload, operation, now)) {
                outcome.errors.push_back(serving::pushProblem(eventId, above->code(), above->what(), false));
                continue;
            }
            writePushedEntity(state, type, id, payload, operation, now);
            recordStandinPushedActivity(state, type, id, payload, operation, existed, *author, now);
            state.rememberEvent(eventId, {{"applied", true}});
            outcome.applied.push_back(eventId);
        }
    }
    return serving::pushAnswer(outcome);
}

Json applySubmittedCommands(StandinState& state, const Json& body, const OperationSender& sender, Instant now) {
    const Json* commands = body.is_object() ? findMember(body, "commands") : nullptr;
    if (commands == nullptr || !commands->is_array()) throw std::invalid_argument("В запросе нет списка команд.");
    Json results = Json::array();
    for (const Json& command : *commands) {
        results.push_back(submittedCommandResult(state, command, sender, now));
    }
    return serving::commandBatchAnswer(std::move(results));
}

std::vector<std::string> standinOperationKinds() {
    std::vector<std::string> kinds;
    for (const auto* area : {&rentalOperationKinds(), &cashOperationKinds(), &clientOperationKinds(),
                             &repairOperationKinds(), &stockOperationKinds()}) {
        for (const OperationKindEntry& entry : *area) kinds.emplace_back(entry.kind);
    }
    return kinds;
}

}  // namespace nurv::standin

/*
 * Decides whether the entities reported for a final cash deposit return match what the command
 * implies. Ids are derived from the operation ids, expected values are gathered once in
 * DepositReturnFacts, and the rental, event, cash operation, financial transaction and its two
 * postings are then compared with them field by field. A mismatch gives false rather than an
 * error, and entities of other types are ignored. isFinalCashDepositReturn describes the deposit
 * part of the payload that depositReturnEntitiesMatch expects, since the latter reads it with at()
 * and does not test it.
 */
#include "commands/proofs/close_deposit_return.h"

#include "commands/fields/command_syntax.h"
#include "commands/proofs/proof_values.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"

#include <set>

namespace nurv {

namespace {

// The upper bound in kopecks is 9,999,999,999.99 roubles.
constexpr std::int64_t kDepositReturnMaxKopecks = 999999999999;

// The one entity of a type, new (revision 1) and carrying the expected id;
// its payload, or nullptr.
const Json* findSingleNewEntity(const std::vector<AuthoritativeEntity>& entities, std::string_view type,
                                const std::string& id) {
    const AuthoritativeEntity* found = nullptr;
    for (const AuthoritativeEntity& entity : entities) {
        if (entity.entityType != type) continue;
        // A second entity of the type makes the answer ambiguous, so the search goes on after the
        // first hit and fails on a duplicate, whatever its id.
        if (found) return nullptr;
        found = &entity;
    }
    if (!found || found->entityId != id || found->revision != 1 || !found->payload.is_object()) return nullptr;
    // The id stands both on the entity and inside its payload, and the two must agree.
    if (!memberIsText(found->payload, "id", id)) return nullptr;
    return &found->payload;
}

// Expected values shared by the record checks. The first two members are references, so the
// command and the ids must outlive this struct. The shift, employee and rental ids may be null,
// which lets a field absent from its source be compared like any other value.
struct DepositReturnFacts {
    const CommandEnvelope& command;
    const DepositReturnIds& ids;
    std::string requestHash;
    std::string held;  // roubles text
    Json shiftId;
    Json clientId;
    Json employeeId;
    Json rentalId;
};

bool depositReturnRentalMatches(const DepositReturnFacts& f, const Json& rental) {
    // The resolution time must be the command's own, while the time the deposit was received is
    // not known from the command and only has to parse.
    return memberIsText(rental, "deposit_status", "returned") && memberIsText(rental, "deposit_method", "cash") &&
           memberIsText(rental, "deposit_amount", f.held) &&
           memberIsInstant(rental, "deposit_resolved_at", f.command.occurredAt()) &&
           memberIsParsableTime(rental, "deposit_received_at");
}

bool depositReturnEventMatches(const DepositReturnFacts& f, const Json& event) {
    const CommandEnvelope& c = f.command;
    // The event ties the records together: it names the cash operation and the financial
    // transaction, and both of those name the event in turn through entity_id and source_id.
    return memberIsText(event, "operation_id", c.operationId()) && memberIsText(event, "request_hash", f.requestHash) &&
           memberIsText(event, "event_type", "return") && memberMatches(event, "rental_id", f.rentalId) &&
           memberIsText(event, "point_id", c.pointId()) && memberMatches(event, "client_id", f.clientId) &&
           memberIsText(event, "actor_user_id", c.actorUserId()) && memberMatches(event, "employee_id", f.employeeId) &&
           memberIsText(event, "source_device_id", c.deviceId()) && memberMatches(event, "shift_id", f.shiftId) &&
           memberIsText(event, "cash_operation_id", f.ids.cashOperationId) &&
           memberIsText(event, "financial_transaction_id", f.ids.financialTransactionId) &&
           memberIsText(event, "amount", f.held) && memberIsText(event, "payment_method", "cash") &&
           memberIsInstant(event, "occurred_at", c.occurredAt()) && memberIsNone(event, "reason");
}

bool depositReturnCashMatches(const DepositReturnFacts& f, const Json& cash) {
    const CommandEnvelope& c = f.command;
    // The day is cut from the UTC text, so "2025-03-01T09:15:00.000Z" gives "2025-03-01". Near
    // midnight this can differ from the local day.
    const std::string date = formatUtcIsoTimestamp(c.occurredAt().toUtc()).substr(0, 10);
    // The employee_id here is the acting employee from the command, unlike the event and the
    // financial transaction, whose employee_id comes from the rental.
    return memberIsText(cash, "category", "Rental deposit") && memberIsNone(cash, "comment") &&
           memberIsNone(cash, "employee_name") && memberIsText(cash, "date", date) &&
           memberIsText(cash, "type", "rental_deposit_return") && memberIsText(cash, "entity_type", "rental_deposit") &&
           memberIsText(cash, "entity_id", f.ids.eventId) && memberIsText(cash, "point_id", c.pointId()) &&
           memberMatches(cash, "client_id", f.clientId) &&
           memberMatches(cash, "employee_id", optionalTextJson(c.actorEmployeeId())) &&
           memberMatches(cash, "shift_id", f.shiftId) && memberIsText(cash, "payment_method", "cash") &&
           memberIsText(cash, "source_device_id", c.deviceId()) &&
           memberIsText(cash, "modified_by_user_id", c.actorUserId()) && memberIsText(cash, "amount", f.held) &&
           memberIsText(cash, "original_amount", f.held) && memberIsText(cash, "final_amount", f.held) &&
           memberIsInteger(cash, "revision", 1) && memberIsNone(cash, "deleted_at") &&
           memberIsInstant(cash, "occurred_at", c.occurredAt());
}

bool depositReturnFinancialMatches(const DepositReturnFacts& f, const Json& financial, const Json& metadata) {
    const CommandEnvelope& c = f.command;
    const Json* stored = findMember(financial, "metadata_json");
    // Comparing texts with sorted keys makes the order of members irrelevant but still refuses an
    // added, missing or changed one.
    if (!stored || canonicalJsonText(*stored, CanonicalJsonRules::sortedKeys) !=
                       canonicalJsonText(metadata, CanonicalJsonRules::sortedKeys))
        return false;
    return memberIsNone(financial, "reason_code") && memberIsNone(financial, "comment") &&
           memberIsText(financial, "request_hash", f.requestHash) &&
           memberIsText(financial, "command_kind", "rental_deposit_return") &&
           memberIsText(financial, "status", "applied") &&
           memberIsText(financial, "source_type", "rental_deposit_event") &&
           memberIsText(financial, "source_id", f.ids.eventId) && memberIsInteger(financial, "source_revision", 1) &&
           memberIsText(financial, "point_id", c.pointId()) && memberMatches(financial, "client_id", f.clientId) &&
           memberMatches(financial, "employee_id", f.employeeId) &&
           memberMatches(financial, "actor_employee_id", optionalTextJson(c.actorEmployeeId())) &&
           memberIsText(financial, "actor_user_id", c.actorUserId()) &&
           memberIsText(financial, "device_id", c.deviceId()) && memberMatches(financial, "shift_id", f.shiftId) &&
           memberIsText(financial, "payment_method", "cash") && memberIsNone(financial, "reversal_of") &&
           memberIsInstant(financial, "occurred_at", c.occurredAt());
}

// One expected posting; categoryCode is null for the line that has no category.
struct DepositPostingLine {
    std::string lineKey;
    std::string postingId;
    std::string accountCode;
    std::string side;
    Json categoryCode;
};

bool depositReturnPostingsMatch(const DepositReturnFacts& f, const std::vector<AuthoritativeEntity>& entities) {
    // The debit lowers what is owed to the client and the credit takes the same amount from the
    // point's cash drawer, so the two lines balance. Reading clientId as a string relies on the
    // caller having refused a rental without one.
    const std::vector<DepositPostingLine> lines = {
        {kDepositLiabilityLineKey, f.ids.liabilityPostingId,
         "liability.rental_deposit:" + f.clientId.get<std::string>(), "debit", Json("rental.deposit_liability")},
        {kDepositFundingLineKey, f.ids.fundingPostingId, "asset.cash_drawer:" + f.command.pointId(), "credit", Json()},
    };
    std::set<std::string> usedLines;
    int postings = 0;
    for (const AuthoritativeEntity& entity : entities) {
        if (entity.entityType != "financial_postings") continue;
        ++postings;
        const Json& p = entity.payload;
        const DepositPostingLine* line = nullptr;
        for (const DepositPostingLine& candidate : lines) {
            if (memberIsText(p, "line_key", candidate.lineKey)) line = &candidate;
        }
        // An unknown line key is refused, and so is a repeated one, because insert reports false
        // the second time.
        if (!line || !usedLines.insert(line->lineKey).second) return false;
        const bool matches =
            entity.revision == 1 && entity.entityId == line->postingId && memberIsText(p, "id", line->postingId) &&
            memberIsText(p, "transaction_id", f.ids.financialTransactionId) &&
            memberIsText(p, "account_code", line->accountCode) && memberIsText(p, "side", line->side) &&
            memberMatches(p, "category_code", line->categoryCode) && memberIsText(p, "amount", f.held) &&
            memberIsText(p, "point_id", f.command.pointId()) && memberMatches(p, "client_id", f.clientId) &&
            memberIsNone(p, "employee_id");
        if (!matches) return false;
    }
    // Each posting counted here matched a different line, so a count of two means both lines are
    // present. A liability posting alone ends with 1 and is refused.
    return postings == 2;
}

// A missing member and one stored as null come out the same here.
Json depositReturnMemberOrNull(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value ? *value : Json();
}

}  // namespace

// Name-based UUIDs depend only on their inputs, so the same two operation ids give the same set
// each time and the expected ids can be worked out without looking at the entities. The return
// side is named from operationId, the receive side from createOperationId.
DepositReturnIds deriveDepositReturnIds(const std::string& operationId, const std::string& createOperationId) {
    DepositReturnIds ids;
    ids.eventId = derivePilotNameBasedUuid(operationId, "rental-deposit-event:return");
    ids.cashOperationId = derivePilotNameBasedUuid(operationId, "rental-deposit-cash:return");
    ids.financialTransactionId = derivePilotNameBasedUuid(operationId, "rental-deposit-financial:return");
    ids.receiveEventId = derivePilotNameBasedUuid(createOperationId, "rental-deposit-event:receive");
    ids.receiveFinancialId = derivePilotNameBasedUuid(createOperationId, "rental-deposit-financial:receive");
    // Posting ids are named from the financial transaction, so its id has to be derived first.
    ids.liabilityPostingId = derivePilotNameBasedUuid(ids.financialTransactionId,
                                                      std::string("financial_posting:") + kDepositLiabilityLineKey);
    ids.fundingPostingId = derivePilotNameBasedUuid(ids.financialTransactionId,
                                                    std::string("financial_posting:") + kDepositFundingLineKey);
    return ids;
}

bool isFinalCashDepositReturn(const Json& payload) {
    if (!memberIsText(payload, "scope", "final")) return false;
    const Json* resolution = findMember(payload, "deposit_resolution");
    // Exactly three members are allowed, and the checks below name all three, so an extra one
    // cannot pass unnoticed.
    if (!resolution || !resolution->is_object() || resolution->size() != 3) return false;
    const Json* held = findMember(*resolution, "expected_held_amount_kopecks");
    // An absent amount ends as nullopt and is refused with the rest; 0 fails the lower bound.
    const std::optional<std::int64_t> amount = held ? integerValue(*held) : std::nullopt;
    return memberIsText(*resolution, "action", "return") && memberIsText(*resolution, "method", "cash") && amount &&
           *amount >= 1 && *amount <= kDepositReturnMaxKopecks;
}

std::string depositResolutionIntentSha256(const CommandEnvelope& command, const DepositReturnIds& ids,
                                          const Json& rental, std::int64_t heldKopecks) {
    // Missing rental members enter the digest as null instead of being left out. The amount goes
    // through shortestRoublesText here but through formatKopecks for the records, so exchanging
    // one for the other could change the digest or the comparisons.
    const Json intent = Json::object({{"envelope_sha256", commandEnvelopeSha256(command)},
                                      {"receive_event_id", ids.receiveEventId},
                                      {"receive_financial_id", ids.receiveFinancialId},
                                      {"rental_id", depositReturnMemberOrNull(rental, "id")},
                                      {"client_id", depositReturnMemberOrNull(rental, "client_id")},
                                      {"employee_id", depositReturnMemberOrNull(rental, "employee_id")},
                                      {"amount", shortestRoublesText(heldKopecks)},
                                      {"method", "cash"},
                                      {"action", "return"}});
    return canonicalJsonSha256(intent);
}

bool depositReturnEntitiesMatch(const CommandEnvelope& command, const Json& payload, const Json& rental,
                                const std::vector<AuthoritativeEntity>& entities) {
    // These at() calls throw when a member is absent, so the payload's shape must be settled
    // before the call, including source_price_evidence, which isFinalCashDepositReturn does not
    // look at.
    const std::int64_t heldKopecks =
        payload.at("deposit_resolution").at("expected_held_amount_kopecks").get<std::int64_t>();
    const DepositReturnIds ids = deriveDepositReturnIds(
        command.operationId(), payload.at("source_price_evidence").at("create_operation_id").get<std::string>());
    // The account code names the client, so the rental must name one.
    if (!memberIsNonEmptyText(rental, "client_id")) return false;
    const DepositReturnFacts facts{command,
                                   ids,
                                   commandEnvelopeSha256(command),
                                   formatKopecks(heldKopecks),
                                   depositReturnMemberOrNull(payload, "shift_id"),
                                   rental.at("client_id"),
                                   depositReturnMemberOrNull(rental, "employee_id"),
                                   depositReturnMemberOrNull(rental, "id")};
    const Json metadata = Json::object(
        {{"deposit_resolution_intent_sha256", depositResolutionIntentSha256(command, ids, rental, heldKopecks)},
         {"rental_id", facts.rentalId},
         {"deposit_event_id", ids.eventId},
         {"deposit_event_type", "return"},
         {"receive_event_id", ids.receiveEventId},
         {"business_operation_id", command.operationId()},
         {"cash_operation_id", ids.cashOperationId}});
    const Json* event = findSingleNewEntity(entities, "rental_deposit_events", ids.eventId);
    const Json* cash = findSingleNewEntity(entities, "cash_operations", ids.cashOperationId);
    const Json* financial = findSingleNewEntity(entities, "financial_transactions", ids.financialTransactionId);
    // The three pointers come first so that the chain stops before a missing record is
    // dereferenced.
    return event && cash && financial && depositReturnRentalMatches(facts, rental) &&
           depositReturnEventMatches(facts, *event) && depositReturnCashMatches(facts, *cash) &&
           depositReturnFinancialMatches(facts, *financial, metadata) && depositReturnPostingsMatch(facts, entities);
}

}  // namespace nurv

/*
 * Checks that a receipt carries exactly the entities its cash payout adjudication calls for, and
 * that a receipt of any other command carries no adjudication reference.
 * checkAdjudicationReceiptEntities tests the receipt's hash, status, revision and times, then the
 * reference entity. If the deposit was held, it derives the expected ids from the operation id and
 * passes them on in AdjudicationFacts, and checkHeldAdjudicationGroup matches all seven entities
 * against them. Mismatches are reported through ContractFieldRules, and later lines rely on each
 * earlier requirement having held.
 */
#include "commands/proofs/payout_adjudication_proof.h"

#include "commands/contracts/rental_contracts.h"
#include "commands/fields/contract_field_rules.h"
#include "commands/proofs/close_deposit_return.h"
#include "commands/proofs/proof_values.h"
#include "core/crypto/identifiers.h"
#include "core/json/contract_readers.h"

#include <map>
#include <set>
#include <vector>

namespace nurv {

namespace {

// Expected values shared by the checks of a held deposit. The command and receipt are references
// to the reparsed copies in checkAdjudicationReceiptEntities and must not outlive that call.
struct AdjudicationFacts {
    const CommandEnvelope& command;
    const CommandReceipt& receipt;
    std::string operationId;
    std::string requestHash;
    std::string rentalId;
    // Left empty at construction, like held and paidAt; checkHeldAdjudicationGroup fills all three
    // before an entity check reads them.
    std::string clientId;
    std::string held;  // roubles text
    Instant paidAt;
    std::string eventId;
    std::string cashId;
    std::string financialId;
    std::string liabilityPostingId;
    std::string fundingPostingId;
};

// The payout settles the deposit but does not end the rental, so the rental must still be active
// with no end time. The server revision is dereferenced here because the caller has already
// required it.
bool adjudicationRentalMatches(const AdjudicationFacts& f, const Json& p) {
    return memberIsInteger(p, "revision", *f.receipt.serverRevision) && memberIsText(p, "deposit_status", "returned") &&
           memberIsText(p, "status", "active") && memberIsNone(p, "actual_end_time") && memberIsNone(p, "deleted_at") &&
           memberIsText(p, "deposit_amount", f.held) && memberIsText(p, "deposit_method", "cash") &&
           memberIsUtcInstant(p, "deposit_resolved_at", f.paidAt);
}

// The event links the group together: it names both the cash operation and the financial
// transaction, and carries the hash of the command that caused them.
bool adjudicationEventMatches(const AdjudicationFacts& f, const Json& p) {
    return memberIsText(p, "operation_id", f.operationId) && memberIsText(p, "request_hash", f.requestHash) &&
           memberIsText(p, "rental_id", f.rentalId) && memberIsText(p, "cash_operation_id", f.cashId) &&
           memberIsText(p, "financial_transaction_id", f.financialId) && memberIsText(p, "event_type", "return") &&
           memberIsText(p, "amount", f.held) && memberIsText(p, "payment_method", "cash") &&
           memberIsText(p, "client_id", f.clientId) && memberIsText(p, "actor_user_id", f.command.actorUserId()) &&
           memberIsText(p, "source_device_id", f.command.deviceId()) && memberIsUtcInstant(p, "occurred_at", f.paidAt);
}

// The cash operation points back to the deposit event, not to the rental. All three amounts must
// equal the held sum, so a payout recorded as adjusted afterwards does not match.
bool adjudicationCashMatches(const AdjudicationFacts& f, const Json& p) {
    return memberIsText(p, "entity_type", "rental_deposit") && memberIsText(p, "entity_id", f.eventId) &&
           memberIsText(p, "type", "rental_deposit_return") && memberIsText(p, "amount", f.held) &&
           memberIsText(p, "original_amount", f.held) && memberIsText(p, "final_amount", f.held) &&
           memberIsText(p, "payment_method", "cash") && memberIsText(p, "client_id", f.clientId) &&
           memberIsText(p, "source_device_id", f.command.deviceId()) &&
           memberMatches(p, "employee_id", optionalTextJson(f.command.actorEmployeeId())) &&
           memberIsText(p, "modified_by_user_id", f.command.actorUserId()) && memberIsNone(p, "deleted_at") &&
           memberIsUtcInstant(p, "occurred_at", f.paidAt);
}

// The transaction has the deposit event as its source, at the revision 1 that a new event carries,
// and must not be a reversal. It holds no amount to compare here; the amounts are checked on its
// two postings.
bool adjudicationFinancialMatches(const AdjudicationFacts& f, const Json& p) {
    return memberIsText(p, "request_hash", f.requestHash) && memberIsText(p, "source_id", f.eventId) &&
           memberIsText(p, "source_type", "rental_deposit_event") && memberIsInteger(p, "source_revision", 1) &&
           memberIsText(p, "command_kind", "rental_deposit_return") && memberIsText(p, "status", "applied") &&
           memberIsText(p, "payment_method", "cash") && memberIsText(p, "client_id", f.clientId) &&
           memberIsNone(p, "reversal_of") && memberIsText(p, "actor_user_id", f.command.actorUserId()) &&
           memberMatches(p, "actor_employee_id", optionalTextJson(f.command.actorEmployeeId())) &&
           memberIsText(p, "device_id", f.command.deviceId()) && memberIsUtcInstant(p, "occurred_at", f.paidAt);
}

// The two postings must balance: a held 50000 kopecks is debited to the client's deposit liability
// and credited to the point's cash drawer with the same amount.
bool adjudicationPostingMatches(const AdjudicationFacts& f, const AuthoritativeEntity& entity) {
    const Json& p = entity.payload;
    // Any other id is taken as the funding posting, which holds because the id table has already
    // refused ids outside the pair.
    const bool liability = entity.entityId == f.liabilityPostingId;
    return memberIsText(p, "transaction_id", f.financialId) && memberIsText(p, "client_id", f.clientId) &&
           memberIsText(p, "amount", f.held) &&
           memberIsText(p, "line_key", liability ? kDepositLiabilityLineKey : kDepositFundingLineKey) &&
           memberIsText(p, "side", liability ? "debit" : "credit") &&
           memberIsText(
               p, "account_code",
               liability ? "liability.rental_deposit:" + f.clientId : "asset.cash_drawer:" + f.command.pointId());
}

bool adjudicationEntityMatches(const AdjudicationFacts& f, const AuthoritativeEntity& entity) {
    const std::string& type = entity.entityType;
    if (type == "rentals") return adjudicationRentalMatches(f, entity.payload);
    if (type == "rental_deposit_events") return adjudicationEventMatches(f, entity.payload);
    if (type == "cash_operations") return adjudicationCashMatches(f, entity.payload);
    if (type == "financial_transactions") return adjudicationFinancialMatches(f, entity.payload);
    if (type == "financial_postings") return adjudicationPostingMatches(f, entity);
    // An unknown type does not get this far, since the table lookup in checkHeldAdjudicationGroup
    // comes first.
    return true;  // the reference, checked before
}

// The seven results of a held deposit confirmed as paid.
void checkHeldAdjudicationGroup(AdjudicationFacts& f, const CashPayoutAdjudicationPayload& payload) {
    const ContractFieldRules rules(kAdjudicationReceiptEntitiesInvalid);
    const std::vector<AuthoritativeEntity>& entities = f.receipt.authoritativeEntities;
    // One reference, rental, event, cash operation and transaction, plus two postings.
    rules.require(entities.size() == 7);
    const AuthoritativeEntity* rental = nullptr;
    int rentals = 0;
    for (const AuthoritativeEntity& entity : entities) {
        if (entity.entityType != "rentals") continue;
        ++rentals;
        rental = &entity;
    }
    rules.require(rentals == 1);
    // The client is read from the rental entity, and the other entities must then agree with it.
    // This happens before the main loop because the rental may stand anywhere in the receipt.
    const Json* clientId = findMember(rental->payload, "client_id");
    rules.require(clientId && clientId->is_string() && isLowercaseUuidText(clientId->get_ref<const std::string&>()));
    f.clientId = clientId->get<std::string>();
    f.held = formatKopecks(cashPayoutAdjudicationExpectedAmountKopecks(payload));
    // The confirmed payment time, not the time of the command, is what the rental's
    // deposit_resolved_at and the occurred_at of the new records must show.
    f.paidAt = *Instant::parseIso8601(payload.object.at("confirmed_paid_at").get<std::string>());

    const std::int64_t rentalRevision = *f.receipt.serverRevision;
    // The ids of one entity type still waiting for an entity, and the revision they must have.
    struct Expected {
        std::set<std::string> ids;
        std::int64_t revision;
    };
    std::map<std::string, Expected> table = {
        {kCashPayoutAdjudicationRefsEntityType, {{f.operationId}, 1}},
        {"rentals", {{f.rentalId}, rentalRevision}},
        {"rental_deposit_events", {{f.eventId}, 1}},
        {"cash_operations", {{f.cashId}, 1}},
        {"financial_transactions", {{f.financialId}, 1}},
        {"financial_postings", {{f.liabilityPostingId, f.fundingPostingId}, 1}},
    };
    for (const AuthoritativeEntity& entity : entities) {
        const auto row = table.find(entity.entityType);
        // Each entity takes its id out of the table, so a second entity with the same type and id
        // erases nothing and fails, as does an unknown type.
        rules.require(row != table.end() && row->second.ids.erase(entity.entityId) == 1);
        const Json& p = entity.payload;
        rules.require(p.is_object() && memberIsText(p, "id", entity.entityId) &&
                      memberIsText(p, "point_id", f.command.pointId()) && entity.revision == row->second.revision);
        rules.require(adjudicationEntityMatches(f, entity));
    }
    for (const auto& [type, expected] : table) rules.require(expected.ids.empty());
}

}  // namespace

void checkAdjudicationReceiptEntities(const CommandEnvelope& command, const CommandReceipt& receipt) {
    const ContractFieldRules rules(kAdjudicationReceiptEntitiesInvalid);
    // Both sides are encoded and parsed again, so the checks below work on values that have passed
    // the parsers, whatever way the caller built them.
    const CommandEnvelope e = parseCommandEnvelope(commandEnvelopeToJson(command));
    const CommandReceipt r = parseCommandReceipt(commandReceiptToJson(receipt), true);
    std::vector<const AuthoritativeEntity*> refs;
    for (const AuthoritativeEntity& entity : r.authoritativeEntities) {
        if (entity.entityType == kCashPayoutAdjudicationRefsEntityType) refs.push_back(&entity);
    }
    // For other contracts the only demand is that no adjudication reference appears; their
    // remaining entities are not examined.
    if (e.contract() != kCashPayoutAdjudicateContract) {
        rules.require(refs.empty());
        return;
    }
    const std::string requestHash = commandEnvelopeSha256(e);
    rules.require(r.operationId == e.operationId() && r.requestHash == requestHash);
    // A duplicate answer must carry the same entities as an applied one, while any other status
    // must carry none.
    if (r.status != "applied" && r.status != "duplicate") {
        rules.require(r.authoritativeEntities.empty());
        return;
    }
    const CashPayoutAdjudicationPayload payload = parseCashPayoutAdjudicationPayload(e.payload());
    const bool held = cashPayoutAdjudicationExpectedAccountingState(payload) == "held";
    const std::int64_t expectedRevision = e.expectedRevision().value_or(0);
    // Only a held deposit changes the rental: from an expected revision of 7 the server revision
    // must be 8, otherwise it stays 7. The times must run in order from occurred to received to
    // applied, and equal times are accepted.
    rules.require(refs.size() == 1 && r.changeCursor && *r.changeCursor >= 1 && r.serverRevision &&
                  *r.serverRevision == expectedRevision + (held ? 1 : 0) && !(r.receivedAt < e.occurredAt()) &&
                  r.appliedAt && !(*r.appliedAt < r.receivedAt));
    const AuthoritativeEntity& ref = *refs.front();
    const CashPayoutAdjudicationRef x = readCashPayoutAdjudicationRef(ref.payload, ref.entityId, ref.revision,
                                                                      e.operationId(), e.organizationId(), e.pointId());
    const std::string rentalId = cashPayoutAdjudicationRentalId(payload);
    rules.require(x.requestHash() == requestHash && x.rentalId() == rentalId);
    // Without a held deposit nothing is paid out of it in the accounts, so the reference must be
    // the only entity.
    if (!held) {
        rules.require(r.authoritativeEntities.size() == 1);
        return;
    }
    const std::string op = e.operationId();
    // Derived first because both posting ids use it as their namespace, while the event and cash
    // ids come from the operation id directly. The same command therefore always leads to the same
    // ids.
    const std::string financialId = deriveNameBasedUuid(op, "rental-deposit-financial:return");
    AdjudicationFacts facts{
        e,
        r,
        op,
        requestHash,
        rentalId,
        {},
        {},
        {},
        deriveNameBasedUuid(op, "rental-deposit-event:return"),
        deriveNameBasedUuid(op, "rental-deposit-cash:return"),
        financialId,
        deriveNameBasedUuid(financialId, std::string("financial_posting:") + kDepositLiabilityLineKey),
        deriveNameBasedUuid(financialId, std::string("financial_posting:") + kDepositFundingLineKey)};
    checkHeldAdjudicationGroup(facts, payload);
}

}  // namespace nurv

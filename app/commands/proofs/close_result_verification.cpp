/*
 * Decides whether a server receipt, and one device's staged rows, are what an accepted rental
 * close must have produced. closeReceiptMatchesCommand rebuilds the payload from the command,
 * tests revisions and the entity count, then splits the entities by type and passes them to
 * content checks that share one CloseProofFacts. Counts and id sets come before contents, because
 * the content checks rely on them for their lookups. stagedChangeGroupMatchesReceipt takes the
 * receipt as given and pairs its entities one to one with the rows, so tying rows to the close
 * needs both answers.
 */
#include "commands/proofs/close_result_verification.h"

#include "commands/contracts/rental_contracts.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/proofs/close_deposit_return.h"
#include "commands/proofs/proof_values.h"

#include <map>
#include <set>

namespace nurv {

namespace {

// The entities of one type, in receipt order.
std::vector<const AuthoritativeEntity*> closeProofEntitiesOf(const std::vector<AuthoritativeEntity>& entities,
                                                             std::string_view type) {
    // The pointers refer into the caller's vector and are usable only while it lives unchanged.
    std::vector<const AuthoritativeEntity*> found;
    for (const AuthoritativeEntity& entity : entities) {
        if (entity.entityType == type) found.push_back(&entity);
    }
    return found;
}

// The entities' ids are distinct and are exactly `expected`.
bool closeProofIdsAre(const std::vector<const AuthoritativeEntity*>& entities, const std::set<std::string>& expected) {
    std::set<std::string> ids;
    for (const AuthoritativeEntity* entity : entities) {
        // A repeated id must fail here, since the set alone would hide it: A, B, B collapses to
        // {A, B} and would equal an expected {A, B}.
        if (!ids.insert(entity->entityId).second) return false;
    }
    return ids == expected;
}

bool rentalPayloadHasNoDeposit(const Json& rental) {
    // An absent member is a mismatch and is not read as null. This test also has to come first
    // because at() below throws on a missing key.
    for (const char* key :
         {"deposit_status", "deposit_amount", "deposit_method", "deposit_received_at", "deposit_resolved_at"}) {
        if (!findMember(rental, key)) return false;
    }
    return memberIsText(rental, "deposit_status", "none") && memberIsText(rental, "deposit_amount", "0.00") &&
           rental.at("deposit_method").is_null() && rental.at("deposit_received_at").is_null() &&
           rental.at("deposit_resolved_at").is_null();
}

// Holds references, so the command and the payload map must outlive it.
struct CloseProofFacts {
    const CommandEnvelope& command;
    const Json& payload;
    // The rental's revision before the close; an accepted close raises it by exactly one.
    std::int64_t expectedRevision = 0;
    bool finalScope = false;
};

// A close that is not final leaves the rental active, and only identity, point, revision and
// status are compared. A final one also fixes the end time, the deposit and the amounts; the whole
// entity list is passed in because a deposit return has entities of its own to compare with this
// rental.
bool closeProofRentalMatches(const CloseProofFacts& f, const AuthoritativeEntity& entity,
                             const std::vector<AuthoritativeEntity>& entities) {
    const std::string rentalId = f.payload.at("rental_id").get<std::string>();
    const Json& rental = entity.payload;
    // With an expected revision of 4, the entity's revision and the one inside its payload must
    // both be 5.
    const bool identity = entity.entityId == rentalId && entity.revision == f.expectedRevision + 1 &&
                          rental.is_object() && memberIsText(rental, "id", rentalId) &&
                          memberIsText(rental, "point_id", f.command.pointId()) &&
                          memberIsInteger(rental, "revision", entity.revision) &&
                          memberIsText(rental, "status", f.finalScope ? "completed" : "active");
    if (!identity) return false;
    if (!f.finalScope) return true;
    if (!memberIsInstant(rental, "actual_end_time", f.command.occurredAt())) return false;
    // A final close that returns no held cash deposit must show a rental without any deposit, so a
    // deposit left in another state is refused.
    const bool deposit = isFinalCashDepositReturn(f.payload)
                             ? depositReturnEntitiesMatch(f.command, f.payload, rental, entities)
                             : rentalPayloadHasNoDeposit(rental);
    const Json& prices = f.payload.at("price_assertions");
    // A preserved price changes neither amount, so both are compared with the previous figures of
    // the command, turned from kopecks into the rental's text form.
    return deposit && memberIsText(rental, "payment_status", "paid") &&
           memberIsText(rental, "total_amount",
                        formatKopecks(prices.at("previous_total_kopecks").get<std::int64_t>())) &&
           memberIsText(rental, "paid_amount", formatKopecks(prices.at("previous_paid_kopecks").get<std::int64_t>()));
}

// Must run after the item ids were compared with the command's, because the lookup by entity id
// throws for an item the command did not name.
bool closeProofItemsMatch(const CloseProofFacts& f, const std::vector<const AuthoritativeEntity*>& items) {
    std::map<std::string, const Json*> returned;
    for (const Json& item : f.payload.at("returned_items"))
        returned[item.at("rental_item_id").get<std::string>()] = &item;
    for (const AuthoritativeEntity* entity : items) {
        const Json& item = *returned.at(entity->entityId);
        const Json& p = entity->payload;
        // An item sent with expected_revision 2 must come back with revision 3 on the entity and
        // in its payload.
        const bool matches =
            entity->revision == item.at("expected_revision").get<std::int64_t>() + 1 && p.is_object() &&
            memberIsText(p, "id", entity->entityId) && memberMatches(p, "rental_id", f.payload.at("rental_id")) &&
            memberMatches(p, "bike_id", item.at("bike_id")) && memberIsInteger(p, "revision", entity->revision) &&
            memberIsText(p, "status", "completed") && memberIsInstant(p, "actual_end_time", f.command.occurredAt());
        if (!matches) return false;
    }
    return true;
}

// The bike's new revision and status are not predicted: the revision need only agree between
// entity and payload, and the status need only be non-empty text.
bool closeProofBikesMatch(const CloseProofFacts& f, const std::vector<const AuthoritativeEntity*>& bikes) {
    for (const AuthoritativeEntity* entity : bikes) {
        const Json& p = entity->payload;
        const bool matches = p.is_object() && memberIsText(p, "id", entity->entityId) &&
                             memberIsText(p, "point_id", f.command.pointId()) &&
                             memberIsInteger(p, "revision", entity->revision) && memberIsNonEmptyText(p, "status");
        if (!matches) return false;
    }
    return true;
}

// Ties the evidence reference to this operation and to the price source and amounts of the
// payload, some of which go by another name there: final_total_kopecks is compared with
// calculated_final_total_kopecks.
bool closeProofEvidenceMatches(const CloseProofFacts& f, const AuthoritativeEntity& entity) {
    const Json& v = entity.payload;
    const CommandEnvelope& c = f.command;
    const Json& evidence = f.payload.at("source_price_evidence");
    const Json& prices = f.payload.at("price_assertions");
    // The reference's own digest is tested for form only, as 64 lowercase hex digits.
    const Json* digest = findMember(v, "content_sha256");
    return v.is_object() && memberIsText(v, "id", entity.entityId) &&
           memberIsText(v, "format", kRentalSettlementEvidenceRefFormat) &&
           memberIsText(v, "organization_id", c.organizationId()) && memberIsText(v, "point_id", c.pointId()) &&
           memberIsText(v, "device_id", c.deviceId()) && memberIsText(v, "operation_id", c.operationId()) &&
           memberMatches(v, "rental_id", f.payload.at("rental_id")) &&
           memberMatches(v, "source_price_operation_id", evidence.at("create_operation_id")) &&
           memberMatches(v, "source_price_schedule_sha256", evidence.at("schedule_sha256")) &&
           memberMatches(v, "source_price_content_sha256", evidence.at("content_sha256")) &&
           memberMatches(v, "settlement_scope", f.payload.at("scope")) &&
           memberIsText(v, "settlement_basis", "preserve") &&
           memberMatches(v, "previous_total_kopecks", prices.at("previous_total_kopecks")) &&
           memberMatches(v, "previous_paid_kopecks", prices.at("previous_paid_kopecks")) &&
           memberMatches(v, "final_total_kopecks", prices.at("calculated_final_total_kopecks")) &&
           memberMatches(v, "delta_kopecks", prices.at("settlement_delta_kopecks")) && digest && digest->is_string() &&
           digest->get_ref<const std::string&>().size() == 64 &&
           digest->get_ref<const std::string&>().find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The payload map of the close, checked against its contract again.
Json closeProofPayload(const CommandEnvelope& command) {
    // Parsing raises on a payload that breaks the contract, before any mismatch can be answered
    // with false.
    return rentalClosePayloadMap(parseRentalClosePayload(command.payload()));
}

}  // namespace

bool closeReceiptMatchesCommand(const CommandEnvelope& command, const CommandReceipt& receipt) {
    const Json payload = closeProofPayload(command);
    if (!command.expectedRevision()) return false;
    const CloseProofFacts facts{command, payload, *command.expectedRevision(), payload.at("scope") == "final"};
    // Only a close that keeps the agreed price can be predicted.
    if (!memberIsText(payload, "settlement_basis", "preserve")) return false;
    if (!receipt.changeCursor || *receipt.changeCursor < 1) return false;
    // An absent server revision also compares unequal and fails here.
    if (receipt.serverRevision != facts.expectedRevision + 1) return false;

    const std::vector<AuthoritativeEntity>& entities = receipt.authoritativeEntities;
    const Json& returnedItems = payload.at("returned_items");
    const std::size_t n = returnedItems.size();
    // Each returned item accounts for an item and a bike, the rental and the evidence add two, and
    // a deposit return adds five: two items give 6, or 11 with the deposit. The total is what
    // refuses an extra entity of a type no check below looks at.
    const std::size_t expectedCount = 2 * n + (isFinalCashDepositReturn(payload) ? 7 : 2);
    const std::vector<const AuthoritativeEntity*> rentals = closeProofEntitiesOf(entities, "rentals");
    if (entities.size() != expectedCount || rentals.size() != 1) return false;
    if (!closeProofRentalMatches(facts, *rentals.front(), entities)) return false;

    std::set<std::string> itemIds;
    std::set<std::string> bikeIds;
    for (const Json& item : returnedItems) {
        itemIds.insert(item.at("rental_item_id").get<std::string>());
        bikeIds.insert(item.at("bike_id").get<std::string>());
    }
    const std::vector<const AuthoritativeEntity*> items = closeProofEntitiesOf(entities, "rental_items");
    const std::vector<const AuthoritativeEntity*> bikes = closeProofEntitiesOf(entities, "rental_bike_states_v1");
    const std::vector<const AuthoritativeEntity*> evidence =
        closeProofEntitiesOf(entities, "rental_settlement_evidence_refs_v1");
    if (items.size() != n || !closeProofIdsAre(items, itemIds)) return false;
    if (bikes.size() != bikeIds.size() || !closeProofIdsAre(bikes, bikeIds)) return false;
    if (evidence.size() != 1 || evidence.front()->revision != 1) return false;
    return closeProofItemsMatch(facts, items) && closeProofBikesMatch(facts, bikes) &&
           closeProofEvidenceMatches(facts, *evidence.front());
}

// The device the group is staged for and the device that sent the command are matched separately,
// so the two may differ.
bool stagedChangeGroupMatchesReceipt(const std::vector<Json>& rows, const CommandEnvelope& command,
                                     const CommandReceipt& receipt, const std::string& groupDeviceId) {
    // The result is dropped; the call is made for the error it raises on an invalid payload.
    static_cast<void>(closeProofPayload(command));
    const std::vector<AuthoritativeEntity>& entities = receipt.authoritativeEntities;
    if (rows.empty() || rows.size() != entities.size() || !receipt.changeCursor) return false;
    // Only the first row's cursor is compared with the receipt's, so the rows have to come in
    // staging order.
    const Json* cursor = findMember(rows.front(), "cursor");
    const std::optional<std::int64_t> firstCursor = cursor ? integerValue(*cursor) : std::nullopt;
    if (!firstCursor || *firstCursor != *receipt.changeCursor) return false;
    for (const Json& row : rows) {
        const bool fromCommand =
            row.is_object() && memberIsText(row, "organization_id", command.organizationId()) &&
            memberIsText(row, "point_id", command.pointId()) && memberIsText(row, "device_id", groupDeviceId) &&
            memberIsText(row, "source_device_id", command.deviceId()) && memberIsText(row, "source_kind", "command") &&
            memberIsText(row, "operation_id", command.operationId()) &&
            memberIsText(row, "source_command_id", command.operationId());
        if (!fromCommand) return false;
    }
    // Each entity is delivered by exactly one row, and no row serves two.
    std::set<std::size_t> used;
    for (const AuthoritativeEntity& entity : entities) {
        // Staged payloads are text, so the entity's payload is encoded canonically and compared
        // character for character. An entity with a null payload is matched on type, id and
        // revision alone.
        const std::string payloadJson =
            entity.payload.is_null() ? std::string() : encodePilotCanonicalJson(entity.payload);
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Json& row = rows[i];
            const bool same = memberIsText(row, "entity_type", entity.entityType) &&
                              memberIsText(row, "entity_id", entity.entityId) &&
                              memberIsInteger(row, "revision", entity.revision) &&
                              (entity.payload.is_null() || memberIsText(row, "payload_json", payloadJson));
            if (!same) continue;
            // The scan continues after a hit so that a second row fitting the same entity is
            // noticed and refused.
            if (match) return false;
            match = i;
        }
        // The insert fails when an earlier entity already took this row. As both counts are equal,
        // pairing every entity also uses up every row.
        if (!match || !used.insert(*match).second) return false;
    }
    return true;
}

}  // namespace nurv

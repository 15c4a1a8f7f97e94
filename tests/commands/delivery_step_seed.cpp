/*
 * Builds rental command envelopes from JSON fixtures, renders them as canonical text with a
 * digest, and alters stored rows and receipts for tests. Both envelope builders start from one
 * rental close fixture, and the adjudication builder then swaps in its own contract. The text and
 * digest pair corresponds to the two columns that the tampering helper can overwrite one at a
 * time, which leaves the other column as it was.
 */
#include "delivery_step_seed.h"

#include "command_fixtures.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/crypto/digests.h"
#include "pilot_database_fixture.h"

#include <stdexcept>

namespace nurv::testing {

namespace {

constexpr const char* kDeliverySeedIdentityTrigger = "nurv_v3_commands_identity_immutable";

Json deliverySeedEnvelope(const std::string& operationId, std::int64_t sequence) {
    Json envelope = readCommandFixture("envelope/rental_close_command.json");
    envelope["operation_id"] = operationId;
    envelope["organization_id"] = kPilotOrg;
    envelope["device_id"] = kPilotDevice;
    envelope["client_sequence"] = sequence;
    envelope["dependencies"] = Json::array();
    return envelope;
}

}  // namespace

Json seedAdjudicationEnvelope(const std::string& operationId, std::int64_t sequence) {
    Json envelope = deliverySeedEnvelope(operationId, sequence);
    // Contract, revision and payload are replaced as a set, so the close's payload is not left
    // under the adjudication contract.
    envelope["contract"] = "rental.cash_payout_adjudicate.v3";
    envelope["expected_revision"] = 6;
    envelope["payload"] = readCommandFixture("contracts/cash_payout_adjudication_payload.json");
    return envelope;
}

Json seedUnsupportedCloseEnvelope(const std::string& operationId, std::int64_t sequence) {
    return deliverySeedEnvelope(operationId, sequence);
}

SeedEnvelopeText seedEnvelopeText(const Json& envelope) {
    // Parsing comes first, so an envelope the parser refuses throws here and yields no text. The
    // digest covers exactly the returned text.
    const std::string text = encodePilotCanonicalJson(commandEnvelopeToJson(parseCommandEnvelope(envelope)));
    return {text, sha256HexOfText(text)};
}

void tamperStoredCommand(SqliteDatabase& db, const std::string& operationId, const std::string& column,
                         const std::string& value) {
    // A column name cannot be a bound parameter and is joined into the SQL below, so other names
    // are refused before the database is touched.
    if (column != "envelope_json" && column != "envelope_sha256")
        throw std::logic_error("not a tampered column: " + column);
    // The trigger's own CREATE statement has to be read before the drop, which also removes its
    // row from sqlite_master.
    const std::string trigger = db.queryValue("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                                              {kDeliverySeedIdentityTrigger})
                                    .get<std::string>();
    db.transaction([&] {
        db.execute(std::string("DROP TRIGGER ") + kDeliverySeedIdentityTrigger);
        db.execute("UPDATE nurv_v3_commands SET " + column + " = ? WHERE operation_id = ?", {value, operationId});
        db.execute(trigger);
    });
}

Json withAdjudicationReference(Json receipt) {
    const std::string operationId = receipt.at("operation_id").get<std::string>();
    const Json envelope = readCommandFixture("envelope/rental_close_command.json");
    const Json reference = {{"format", "nurv.rental_cash_payout_adjudication_ref.v1"},
                            {"id", operationId},
                            {"organization_id", kPilotOrg},
                            {"point_id", envelope.at("point_id")},
                            {"rental_id", envelope.at("payload").at("rental_id")},
                            {"request_hash", receipt.at("request_hash")}};
    // The reference is appended, so entities already in the receipt stay. The operation id appears
    // twice, as entity_id and as the payload's id.
    receipt["authoritative_entities"].push_back({{"entity_type", "rental_cash_payout_adjudication_refs_v1"},
                                                 {"entity_id", operationId},
                                                 {"revision", 1},
                                                 {"payload", reference}});
    return receipt;
}

}  // namespace nurv::testing

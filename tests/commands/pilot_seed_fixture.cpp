/*
 * Fills a pilot database with commands, receipts, overlays, cursors and staged rows, and reads
 * them back. PilotSeedTest opens a file through a holder, and PilotSeed writes to that same
 * connection, starting with the default grant. Envelopes and receipts are parsed and encoded again
 * before they are stored, so the stored text and its digest come from one canonical form. A close
 * command has to be stored before its overlays, since those are derived from its row. Reading back
 * goes through the sqlite3 program on the file, so it sees just what is committed.
 */
#include "pilot_seed_fixture.h"

#include "command_fixtures.h"
#include "commands/claims/delivery_claims.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/wire/command_receipt.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace nurv::testing {

namespace {

// stagedRows uses this one list for the column names and for the values, so the two cannot get out
// of step. A row must have a member for each name here, as at() throws on a missing one.
constexpr std::array<const char*, 21> kSeedStagingColumns = {
    "organization_id", "device_id",        "cursor",       "operation_id", "source_kind",    "source_command_id",
    "point_id",        "source_device_id", "change_index", "change_count", "group_terminal", "entity_type",
    "entity_id",       "operation",        "revision",     "payload_json", "tombstone",      "occurred_at",
    "changed_at",      "identity_sha256",  "staged_at"};

Json seedOptional(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

// The fixture contract's payload, expected revision and dependencies.
Json seedContractFixture(const std::string& contract) {
    // The first file that names the contract wins. The result is copied out, because found points
    // into a fixture that ends with its loop pass.
    for (const char* file : {"contracts/client_contracts.json", "contracts/family_contracts.json"}) {
        const Json fixture = readCommandFixture(file);
        if (const Json* found = findMember(fixture.at("contracts"), contract)) return *found;
    }
    throw std::logic_error("no fixture payload for " + contract);
}

}  // namespace

Json seedCommandEnvelope(const SeedCommand& command) {
    // The close command serves as the template for other contracts too: members not set below keep
    // its values.
    Json envelope = readCommandFixture("envelope/rental_close_command.json");
    const Json fixture = seedContractFixture(command.contract);
    envelope["operation_id"] = command.operationId;
    envelope["contract"] = command.contract;
    envelope["organization_id"] = command.organizationId;
    envelope["device_id"] = command.deviceId;
    envelope["client_sequence"] = command.sequence;
    const Json* revision = findMember(fixture, "expected_revision");
    // The client fixtures give no revision: an update names the first one.
    envelope["expected_revision"] = revision ? *revision : command.contract == "client.create.v3" ? Json() : Json(1);
    envelope["dependencies"] = command.dependencies;
    envelope["payload"] = fixture.at("payload");
    return envelope;
}

void PilotSeed::grant(const std::string& grantId, const std::string& secret) {
    insertPilotGrant(*db_, grantId, protector_->protect(secret));
}

std::string PilotSeed::command(const SeedCommand& command) {
    return commandWithEnvelope(command, command.envelope.is_null() ? seedCommandEnvelope(command) : command.envelope);
}

// The ids and the local sequence of the row come from the parsed envelope, so they agree with the
// stored text even where command says otherwise. The grant, status, lease, retry and time values
// come from command.
std::string PilotSeed::commandWithEnvelope(SeedCommand command, const Json& envelope) {
    const CommandEnvelope parsed = parseCommandEnvelope(envelope);
    const std::string text = encodePilotCanonicalJson(commandEnvelopeToJson(parsed));
    const std::string digest = sha256HexOfText(text);
    // By default a command joins the end of its device's delivery order.
    std::int64_t order = command.sequence;
    if (command.deliveryOrder) {
        order = *command.deliveryOrder;
    } else {
        const Json allocated = db_->queryValue(
            "SELECT next_order FROM nurv_v3_delivery_sequence_state WHERE organization_id = ? AND device_id = ?",
            {parsed.organizationId(), parsed.deviceId()});
        if (allocated.is_number_integer()) order = std::max(order, allocated.get<std::int64_t>());
    }
    db_->execute(
        "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
        "envelope_json, envelope_sha256, local_sequence, delivery_order, status, next_delivery_action, attempt_count, "
        "lease_token, lease_started_at, lease_expires_at, next_retry_at, last_attempt_at, last_error_code, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)",
        {parsed.operationId(), parsed.organizationId(), parsed.deviceId(), command.grantId, text, digest,
         parsed.clientSequence(), order, command.status, command.nextDeliveryAction, command.attemptCount,
         seedOptional(command.leaseToken), seedOptional(command.leaseStartedAt), seedOptional(command.leaseExpiresAt),
         seedOptional(command.nextRetryAt), seedOptional(command.lastErrorCode), command.createdAt, command.updatedAt});
    // With keepAllocator off the allocator is left untouched, even if the new order lies beyond
    // it.
    if (!command.keepAllocator) return digest;
    const std::string organization = parsed.organizationId();
    const std::string device = parsed.deviceId();
    // Taken over all commands of the device, not just the new one, so a command placed early in
    // the order does not pull the allocator back. The row just inserted makes sure that MAX is not
    // null, which get would throw on.
    const std::int64_t next =
        db_->queryValue("SELECT MAX(delivery_order) FROM nurv_v3_commands WHERE organization_id = ? AND device_id = ?",
                        {organization, device})
            .get<std::int64_t>() +
        1;
    const Json stored = db_->queryValue(
        "SELECT next_order FROM nurv_v3_delivery_sequence_state WHERE organization_id = ? AND device_id = ?",
        {organization, device});
    if (stored.is_null()) {
        db_->execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, ?)",
                     {organization, device, next, kSeedAt});
        return digest;
    }
    // The allocator only ever moves by one.
    for (std::int64_t at = stored.get<std::int64_t>(); at < next; ++at) {
        db_->execute(
            "UPDATE nurv_v3_delivery_sequence_state SET next_order = next_order + 1, updated_at = ? "
            "WHERE organization_id = ? AND device_id = ?",
            {kSeedAt, organization, device});
    }
    return digest;
}

void PilotSeed::receipt(const Json& receipt, const std::string& receivedAt) {
    // The operation id, sequence, status and cursor columns are taken from the parsed receipt, so
    // they agree with the text stored beside them.
    const CommandReceipt read = parseCommandReceipt(receipt, true);
    const std::string text = encodePilotCanonicalJson(commandReceiptToJson(read));
    db_->execute("INSERT INTO nurv_v3_receipt_events VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {read.operationId, read.receiptSequence, text, sha256HexOfText(text), read.status,
                  read.changeCursor ? Json(*read.changeCursor) : Json(), receivedAt});
}

void PilotSeed::shadow(const std::string& organizationId, const std::string& entityType, const std::string& entityId,
                       const std::string& sourceOperationId) {
    const std::string payload = encodePilotCanonicalJson(Json::object({{"id", entityId}}));
    db_->execute(
        "INSERT INTO nurv_v3_local_projection_shadow VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?)",
        {organizationId, entityType, entityId, payload, sha256HexOfText(payload), sourceOperationId, kSeedAt, kSeedAt});
}

void PilotSeed::closeOverlays(const std::string& operationId) {
    const std::optional<Json> row = db_->queryOne(
        "SELECT organization_id, device_id, envelope_json, envelope_sha256 FROM nurv_v3_commands WHERE operation_id = "
        "?",
        {operationId});
    if (!row) throw std::logic_error("no close command " + operationId);
    const Json envelope = decodeStoredCanonicalJsonObject(row->at("envelope_json").get<std::string>());
    const Json& payload = envelope.at("payload");
    for (const Json& item : payload.at("returned_items")) {
        // Each returned item yields two rows, one keyed by the rental item and one by the bike, so
        // two items give four. Both rows carry both ids; the kind, the entity and the overlay text
        // with its digest differ.
        for (const char* kind : {"rental_item", "bike"}) {
            const bool bike = std::string(kind) == "bike";
            const Json entity = bike ? item.at("bike_id") : item.at("rental_item_id");
            const std::string overlay = encodePilotCanonicalJson(Json::object({{"kind", kind}, {"id", entity}}));
            db_->execute(
                "INSERT INTO nurv_v3_rental_close_return_overlays VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {row->at("organization_id"), row->at("device_id"), operationId, payload.at("rental_id"), kind, entity,
                 item.at("rental_item_id"), item.at("bike_id"), item.at("expected_revision"), item.at("actual_end_at"),
                 row->at("envelope_sha256"), overlay, sha256HexOfText(overlay), kSeedAt});
        }
    }
}

// The four numbers share one type, so swapped arguments still compile. They fill the table's
// columns by position, in the order given here.
void PilotSeed::cursor(const std::string& organizationId, const std::string& deviceId, std::int64_t head,
                       std::int64_t delivered, std::int64_t applied, std::int64_t ack) {
    db_->execute("INSERT INTO nurv_v3_cursor_state VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?)",
                 {organizationId, deviceId, head, delivered, applied, ack, kSeedAt});
}

void PilotSeed::stagedRows(const std::vector<Json>& rows) {
    std::string columns;
    std::string marks;
    for (const char* column : kSeedStagingColumns) {
        columns += (columns.empty() ? "" : ", ") + std::string(column);
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO nurv_v3_change_staging (" + columns + ") VALUES (" + marks + ")";
    for (const Json& row : rows) {
        SqlParams values;
        for (const char* column : kSeedStagingColumns) values.push_back(row.at(column));
        db_->execute(sql, values);
    }
}

Json seedReceipt(const std::string& operationId, const std::string& requestHash, std::int64_t sequence,
                 const std::string& status, bool retryable) {
    const bool applied = status == "applied" || status == "duplicate";
    Json entities = Json::array();
    if (applied) {
        entities.push_back({{"entity_type", "clients"},
                            {"entity_id", "00000000-0000-4000-8000-000000000001"},
                            {"revision", 1},
                            {"payload", {{"id", "00000000-0000-4000-8000-000000000001"}}}});
    }
    // The cursor of an applied or duplicate receipt follows from its sequence: 2 gives 42, so
    // different sequences have different cursors. For other statuses the reason is the status with
    // _reason added, and the cursor, the revision and the applied time are null.
    return Json::object({{"operation_id", operationId},
                         {"request_hash", requestHash},
                         {"receipt_sequence", sequence},
                         {"status", status},
                         {"reason_code", applied ? Json() : Json(status + "_reason")},
                         {"message_key", applied ? Json() : Json("receipt." + status)},
                         {"retryable", retryable},
                         {"server_revision", applied ? Json(1) : Json()},
                         {"received_at", "2025-12-31T23:59:00Z"},
                         {"applied_at", applied ? Json("2025-12-31T23:59:01+00:00") : Json()},
                         {"change_cursor", applied ? Json(40 + sequence) : Json()},
                         {"authoritative_entities", entities},
                         {"resolution_actions", Json::array()},
                         {"correlation_id", "00000000-0000-4000-8000-00000000c0de"},
                         {"schema_version", 1}});
}

std::string pilotRowsSnapshot(const std::filesystem::path& file) {
    std::string snapshot;
    // Each query sorts by fixed columns, so storage order does not make two snapshots differ. Its
    // text is kept as a heading, so equal lines from two tables stay apart.
    for (const char* query :
         {"SELECT * FROM nurv_v3_commands ORDER BY operation_id",
          "SELECT * FROM nurv_v3_receipt_events ORDER BY operation_id, receipt_sequence",
          "SELECT * FROM nurv_v3_delivery_sequence_state ORDER BY organization_id, device_id",
          "SELECT * FROM nurv_v3_cursor_state ORDER BY organization_id, device_id",
          "SELECT * FROM nurv_v3_local_projection_shadow ORDER BY organization_id, entity_type, entity_id",
          "SELECT * FROM nurv_v3_rental_close_return_overlays ORDER BY operation_id, entity_kind, entity_id",
          "SELECT * FROM nurv_v3_change_staging ORDER BY organization_id, device_id, cursor"}) {
        snapshot += std::string(query) + "\n";
        for (const std::string& line : sqlite3Lines(file, query)) snapshot += line + "\n";
    }
    return snapshot;
}

// The id check lets only lowercase hex digits and hyphens through, so an uppercase UUID throws.
// The column goes into the SQL as it stands, so it may also be an expression.
std::string pilotCommandColumn(const std::filesystem::path& file, const std::string& operationId,
                               const std::string& column) {
    // sqlite3 takes the id as SQL text: only a UUID's characters pass.
    if (operationId.find_first_not_of("0123456789abcdef-") != std::string::npos)
        throw std::logic_error("not an operation id: " + operationId);
    return pilotValue(file, "SELECT " + column + " FROM nurv_v3_commands WHERE operation_id = '" + operationId + "'");
}

std::string pilotValue(const std::filesystem::path& file, const std::string& sql) {
    const std::vector<std::string> lines = sqlite3Lines(file, sql);
    // No row and a null value both give an empty string, so a test that must tell them apart has
    // to count rows.
    return lines.empty() ? std::string() : lines.front();
}

void PilotSeedTest::SetUp() {
    PilotDatabaseTest::SetUp();
    reseed("seeded.db");
}

void PilotSeedTest::reseed(const std::string& name) {
    // Released in reverse order of making: seed holds a plain pointer to the database, and the
    // database came from holder.
    seed.reset();
    db.reset();
    holder.reset();
    file = tempPath(name);
    holder = holderFor(file);
    db = runTask(holder->openClientPilotDatabaseShared());
    seed = std::make_unique<PilotSeed>(*db, *protector);
    seed->grant();
}

}  // namespace nurv::testing

namespace nurv::testing {

CommandDeliveryClaim PilotSeedTest::claim(const std::string& operationId, const std::string& organizationId,
                                          const std::string& deviceId) {
    // This takes the same two steps as a delivery, selection and then claiming, so the command has
    // to be among the candidates of that device and organization. A candidate that is selected but
    // yields no claim ends in the throw below, just as one that is not selected.
    for (const PilotCommandRecord& candidate :
         runTask(selectDeliveryCandidates(holder.get(), deviceId, organizationId))) {
        if (candidate.operationId != operationId) continue;
        std::optional<CommandDeliveryClaim> claimed =
            runTask(claimDeliveryCandidate(holder.get(), candidate, deviceId, organizationId));
        if (claimed) return *claimed;
    }
    throw std::logic_error("command " + operationId + " is not claimable");
}

// Just the pilot database exception is turned into text; an unrelated type passes through to the
// test. Comparing with "done" shows that the call raised nothing.
std::string PilotSeedTest::problemOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() + ": " + problem.message();
    }
    return "done";
}

}  // namespace nurv::testing

#include "staged_feed_seed.h"

#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/staging/staged_change.h"
#include "commands/wire/command_receipt.h"
#include "core/crypto/digests.h"
#include "pilot_database_fixture.h"
#include "proofs/close_proof_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {

Json feedPulledChange(const FeedChange& change) {
    const bool tombstone = change.payload.is_null();
    return Json::object({{"cursor", change.cursor},
                         {"organization_id", change.organizationId},
                         {"point_id", nullptr},
                         {"operation_id", change.operationId},
                         {"source_kind", "legacy_correction"},
                         {"source_command_id", nullptr},
                         {"change_index", change.index},
                         {"change_count", change.count},
                         {"entity_type", change.entityType},
                         {"entity_id", change.entityId},
                         {"operation", tombstone ? "delete" : "upsert"},
                         {"revision", change.revision},
                         {"payload", change.payload},
                         {"tombstone", tombstone},
                         {"occurred_at", "2025-12-31T10:00:00+00:00"},
                         {"changed_at", "2025-12-31T10:00:01+00:00"},
                         {"source_device_id", nullptr}});
}

std::vector<Json> feedSingleGroups(std::int64_t firstCursor, int count) {
    std::vector<Json> changes;
    for (int i = 0; i < count; ++i) {
        FeedChange change;
        change.cursor = firstCursor + i;
        change.operationId = pilotTestUuid(int(100000 + change.cursor));
        change.entityId = pilotTestUuid(int(500000 + change.cursor));
        changes.push_back(feedPulledChange(change));
    }
    return changes;
}

void insertFeedStagedRows(SqliteDatabase& db, const std::vector<Json>& changes, const std::string& organizationId,
                          const std::string& deviceId) {
    for (const Json& change : changes) {
        const Json row = stagedChangeToRow(buildStagedChange(change, organizationId, kStagedGroupLimitSchema2),
                                           deviceId, kFeedStagedAt);
        std::string columns;
        std::string marks;
        SqlParams params;
        for (const auto& [column, value] : row.items()) {
            columns += (columns.empty() ? "" : ", ") + column;
            marks += marks.empty() ? "?" : ", ?";
            params.push_back(value);
        }
        db.execute("INSERT INTO nurv_v3_change_staging (" + columns + ") VALUES (" + marks + ")", params);
    }
}

void setFeedCursors(SqliteDatabase& db, const std::string& organizationId, const std::string& deviceId,
                    std::int64_t head, std::int64_t delivered, std::int64_t applied, std::int64_t ack) {
    db.execute("INSERT OR REPLACE INTO nurv_v3_cursor_state VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)",
               {organizationId, deviceId, head, delivered, applied, ack, kFeedStagedAt, kFeedStagedAt});
}

void setFeedLoginGeneration(SqliteDatabase& db, const std::string& text) {
    db.execute("INSERT OR REPLACE INTO nurv_v3_meta (key, value, updated_at) VALUES (?, ?, ?)",
               {"client_directory_login_generation", text, kFeedStagedAt});
}

void insertFeedDirectoryScope(SqliteDatabase& db, std::int64_t snapshotCursor) {
    db.execute("INSERT INTO nurv_v3_directory_scopes VALUES (?, ?, 1, ?, 1, ?, 'snap-feed', ?, ?, ?, ?)",
               {kPilotOrg, kPilotDevice, kPilotUser, kPilotPoint, snapshotCursor, std::string(64, 'c'), kFeedStagedAt,
                kFeedStagedAt});
}

void insertFeedPublication(SqliteDatabase& db, std::int64_t publishedCursor) {
    db.execute("INSERT INTO nurv_v3_directory_publications VALUES (?, ?, 'snap-feed', ?, 1, ?, ?)",
               {kPilotOrg, kPilotDevice, publishedCursor, std::string(64, 'd'), kFeedStagedAt});
}

FeedClose feedClose() {
    static const CloseProofCase close = closeProofCase(CloseProofKind::noDeposit);
    return {close.command, close.receipt};
}

void insertFeedCloseCommand(SqliteDatabase& db, const Json& command, std::int64_t deliveryOrder) {
    if (!db.queryOne("SELECT 1 FROM nurv_v3_offline_grants WHERE grant_id = ?", {kPilotGrant})) insertPilotGrant(db);
    const CommandEnvelope envelope = parseCommandEnvelope(command);
    const std::string text = encodePilotCanonicalJson(commandEnvelopeToJson(envelope));
    const std::string digest = sha256HexOfText(text);
    db.execute(
        "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
        "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?)",
        {envelope.operationId(), envelope.organizationId(), envelope.deviceId(), kPilotGrant, text, digest,
         envelope.clientSequence(), deliveryOrder, kFeedStagedAt, kFeedStagedAt});
    const Json& payload = envelope.payload();
    const std::string rentalId = payload.at("rental_id").get<std::string>();
    const std::string shadow = encodePilotCanonicalJson(Json::object({{"id", rentalId}, {"status", "closed"}}));
    db.execute("INSERT OR IGNORE INTO nurv_v3_local_projection_shadow VALUES (?, 'rentals', ?, ?, ?, ?, ?, ?, ?)",
               {envelope.organizationId(), rentalId, *envelope.expectedRevision() + 1, shadow, sha256HexOfText(shadow),
                envelope.operationId(), kFeedStagedAt, kFeedStagedAt});
    for (const Json& item : payload.at("returned_items")) {
        for (const char* kind : {"rental_item", "bike"}) {
            const Json entityId = item.at(std::string(kind) == "bike" ? "bike_id" : "rental_item_id");
            const std::string overlay = encodePilotCanonicalJson(Json::object({{"kind", kind}, {"id", entityId}}));
            db.execute(
                "INSERT INTO nurv_v3_rental_close_return_overlays VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {envelope.organizationId(), envelope.deviceId(), envelope.operationId(), rentalId, kind, entityId,
                 item.at("rental_item_id"), item.at("bike_id"), item.at("expected_revision"), item.at("actual_end_at"),
                 digest, overlay, sha256HexOfText(overlay), kFeedStagedAt});
        }
    }
}

void insertFeedCloseReceipt(SqliteDatabase& db, const Json& receipt) {
    const CommandReceipt parsed = parseCommandReceipt(receipt, true);
    const std::string text = encodePilotCanonicalJson(commandReceiptToJson(parsed));
    db.execute("INSERT INTO nurv_v3_receipt_events VALUES (?, ?, ?, ?, ?, ?, ?)",
               {parsed.operationId, parsed.receiptSequence, text, sha256HexOfText(text), parsed.status,
                parsed.changeCursor ? Json(*parsed.changeCursor) : Json(nullptr), kFeedStagedAt});
}

std::vector<std::string> feedTableLines(SqliteDatabase& db, const std::string& sql) {
    return sqlite3Lines(db.path(), sql);
}

}  // namespace nurv::testing

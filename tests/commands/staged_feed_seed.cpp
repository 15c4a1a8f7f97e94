/*
 * Builds the input of the staged feed tests: change objects as a pull delivers them, the staged
 * rows made from them, and the directory and close rows that must exist beforehand. The change
 * builders touch no database, while the seeding functions write straight to the tables. The
 * directory scope and the publication both name the snapshot 'snap-feed', so they belong together
 * when a test inserts both.
 */
#include "staged_feed_seed.h"

#include "commands/staging/staged_change.h"
#include "pilot_database_fixture.h"
#include "proofs/close_proof_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv::testing {

Json feedPulledChange(const FeedChange& change) {
    // A null payload is what makes a change a delete. The operation word and the tombstone flag
    // both come from this one value, so they cannot disagree.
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

// Each change gets its own operation, so every one is a group by itself. Starting at cursor 10
// with count 2 gives cursors 10 and 11, operations from 100010 and 100011, and entities from
// 500010 and 500011. A count of zero gives an empty list.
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

// Rows go through the same buildStagedChange and stagedChangeToRow as real code, here with the
// schema 2 group limit.
std::vector<Json> feedStagedRows(const std::vector<Json>& changes, const std::string& organizationId,
                                 const std::string& deviceId) {
    std::vector<Json> rows;
    for (const Json& change : changes)
        rows.push_back(stagedChangeToRow(buildStagedChange(change, organizationId, kStagedGroupLimitSchema2), deviceId,
                                         kFeedStagedAt));
    return rows;
}

// The text is stored as given, without a check that it is a number, and replaces an earlier value.
void setFeedLoginGeneration(SqliteDatabase& db, const std::string& text) {
    db.execute("INSERT OR REPLACE INTO nurv_v3_meta (key, value, updated_at) VALUES (?, ?, ?)",
               {"client_directory_login_generation", text, kFeedStagedAt});
}

void insertFeedDirectoryScope(SqliteDatabase& db, std::int64_t snapshotCursor) {
    // No columns are named, so the values must follow the table's column order and count exactly.
    db.execute("INSERT INTO nurv_v3_directory_scopes VALUES (?, ?, 1, ?, 1, ?, 'snap-feed', ?, ?, ?, ?)",
               {kPilotOrg, kPilotDevice, kPilotUser, kPilotPoint, snapshotCursor, std::string(64, 'c'), kFeedStagedAt,
                kFeedStagedAt});
}

void insertFeedPublication(SqliteDatabase& db, std::int64_t publishedCursor) {
    db.execute("INSERT INTO nurv_v3_directory_publications VALUES (?, ?, 'snap-feed', ?, 1, ?, ?)",
               {kPilotOrg, kPilotDevice, publishedCursor, std::string(64, 'd'), kFeedStagedAt});
}

FeedClose feedClose() {
    // Built on the first call and reused by later ones.
    static const CloseProofCase close = closeProofCase(CloseProofKind::noDeposit);
    return {close.command, close.receipt};
}

void storeFeedClose(PilotSeed& seed, const Json& command, std::int64_t deliveryOrder, bool withShadow) {
    SeedCommand row;
    // The row's identity columns are read from the command itself, so they agree with the stored
    // envelope. A missing key throws.
    row.operationId = command.at("operation_id").get<std::string>();
    row.sequence = command.at("client_sequence").get<std::int64_t>();
    row.organizationId = command.at("organization_id").get<std::string>();
    row.deviceId = command.at("device_id").get<std::string>();
    row.deliveryOrder = deliveryOrder;
    static_cast<void>(seed.commandWithEnvelope(row, command));
    if (withShadow)
        seed.shadow(row.organizationId, "rentals", command.at("payload").at("rental_id").get<std::string>(),
                    row.operationId);
    seed.closeOverlays(row.operationId);
}

std::vector<std::string> feedTableLines(SqliteDatabase& db, const std::string& sql) {
    // Reads through the file's path instead of the open connection, so uncommitted changes on that
    // connection do not show.
    return sqlite3Lines(db.path(), sql);
}

}  // namespace nurv::testing

#pragma once
// Change feed state written by SQL into a temporary pilot file for the feed
// tests and the bench: pulled change maps, staged rows, cursors, the
// directory login generation and scope, and a stored rental close with its
// shadow, return overlays and receipts.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kFeedStagedAt = "2026-01-01T00:00:00.000Z";

// One pulled change of kPilotOrg, a legacy correction by default; a null
// payload makes it a delete.
struct FeedChange {
    std::string organizationId = "11111111-1111-4111-8111-111111111111";  // kPilotOrg
    std::int64_t cursor = 1;
    std::string operationId;
    int index = 1;
    int count = 1;
    std::string entityType = "rental";
    std::string entityId;
    std::int64_t revision = 1;
    Json payload = Json::object({{"status", "open"}});
};
Json feedPulledChange(const FeedChange& change);

// `count` single-change groups from `firstCursor` on, each of its own
// operation and entity.
std::vector<Json> feedSingleGroups(std::int64_t firstCursor, int count);

// Writes staged rows of `device` for the pulled changes straight into the
// staging table.
void insertFeedStagedRows(SqliteDatabase& db, const std::vector<Json>& changes, const std::string& organizationId,
                          const std::string& deviceId);

// The cursor row of the organization and device, replaced.
void setFeedCursors(SqliteDatabase& db, const std::string& organizationId, const std::string& deviceId,
                    std::int64_t head, std::int64_t delivered, std::int64_t applied, std::int64_t ack);

// The stored login generation text, replaced.
void setFeedLoginGeneration(SqliteDatabase& db, const std::string& text);

// A directory scope of kPilotOrg and kPilotDevice ("snap-feed", generation
// 1) and its publication at `publishedCursor`.
void insertFeedDirectoryScope(SqliteDatabase& db, std::int64_t snapshotCursor);
void insertFeedPublication(SqliteDatabase& db, std::int64_t publishedCursor);

// The accepted close of the close proofs (no deposit, two returned items,
// six entities at cursors 901 to 906), stored for kCloseProofDevice.
struct FeedClose {
    Json command;
    Json receipt;
};
FeedClose feedClose();
// The command row under kPilotGrant (which it inserts when missing), its
// rental shadow and one return overlay per returned item and bike.
void insertFeedCloseCommand(SqliteDatabase& db, const Json& command, std::int64_t deliveryOrder = 1);
// A receipt event in its stored form.
void insertFeedCloseReceipt(SqliteDatabase& db, const Json& receipt);
// Rows of a table as "a|b|c" lines through the sqlite3 program.
std::vector<std::string> feedTableLines(SqliteDatabase& db, const std::string& sql);

}  // namespace nurv::testing

#pragma once
// Change feed state for the feed tests, over the seeded pilot file
// (pilot_seed_fixture: grants, commands, receipts, shadow, overlays, cursors
// and staged rows): pulled change maps and their staging rows, the
// directory login generation, scope and publication, and the stored close
// of the close proofs.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "pilot_seed_fixture.h"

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

// The staging rows of `deviceId` for the pulled changes (PilotSeed::stagedRows
// writes them).
std::vector<Json> feedStagedRows(const std::vector<Json>& changes, const std::string& organizationId,
                                 const std::string& deviceId);

// The stored login generation text, replaced.
void setFeedLoginGeneration(SqliteDatabase& db, const std::string& text);

// A directory scope of kPilotOrg and kPilotDevice ("snap-feed", generation
// 1) and its publication at `publishedCursor`.
void insertFeedDirectoryScope(SqliteDatabase& db, std::int64_t snapshotCursor);
void insertFeedPublication(SqliteDatabase& db, std::int64_t publishedCursor);

// The accepted close of the close proofs (no deposit, two returned items,
// six entities at cursors 901 to 906), made on kCloseProofDevice.
struct FeedClose {
    Json command;
    Json receipt;
};
FeedClose feedClose();
// The close command stored under kPilotGrant with its return overlays, and
// its rental shadow unless another close holds it.
void storeFeedClose(PilotSeed& seed, const Json& command, std::int64_t deliveryOrder = 1, bool withShadow = true);

// Rows of a table as "a|b|c" lines through the sqlite3 program.
std::vector<std::string> feedTableLines(SqliteDatabase& db, const std::string& sql);

}  // namespace nurv::testing

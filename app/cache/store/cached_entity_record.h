#pragma once
// One decoded row of next_entity_cache.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_statement.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct CachedEntityRecord {
    std::string entity_type;  // as stored: older rows may hold "cash/shifts"
    std::string entity_id;
    Json payload = Json::object();
    std::string operation = "upsert";
    std::int64_t revision = 1;
    std::optional<std::string> point_id;
    std::optional<std::string> changed_at;
    std::string timeline_at;
    Instant cached_at;           // the epoch when absent or unreadable
    std::string cached_at_text;  // the stored text, unchanged (timeline cursors compare it)
};

// Never fails: a payload that is null, no JSON or no object reads as an
// empty object, a bad revision as 1, a bad cache time as the epoch.
CachedEntityRecord decodeEntityCacheRow(const Json& row);

// The columns that readEntityCacheColumns expects, in this order, for
// "SELECT " + kCachedEntityColumns + " FROM next_entity_cache ...".
inline constexpr const char* kCachedEntityColumns =
    "entity_type, entity_id, payload_json, operation, revision, point_id, changed_at, timeline_at, cached_at";
inline constexpr int kCachedEntityColumnCount = 9;

// The same record as decodeEntityCacheRow, read by column index from the
// current row of a statement that selects kCachedEntityColumns; the payload
// is parsed once from the column's bytes.
CachedEntityRecord readEntityCacheColumns(const SqliteStatement& row);

// The leading columns of kCachedEntityColumns: what the list projections
// read of a row (its ids, payload, operation, revision and point), without
// the time columns.
inline constexpr const char* kCachedPayloadColumns =
    "entity_type, entity_id, payload_json, operation, revision, point_id";
inline constexpr int kCachedPayloadColumnCount = 6;

// The same as readEntityCacheColumns for a statement that selects
// kCachedPayloadColumns: changed_at, timeline_at and the cache time keep
// their defaults (absent, empty, the epoch).
CachedEntityRecord readEntityPayloadColumns(const SqliteStatement& row);

}  // namespace nurv

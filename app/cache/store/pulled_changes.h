#pragma once
// Writing one pulled page of server changes into the entity cache together
// with the sync cursor, without overwriting local work that the server has
// not received yet, and the cash drawer refresh markers.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

inline constexpr const char* kSyncCursorKey = "next_sync_cursor";

struct PulledEntityChange {
    std::string entity_type;  // canonical
    std::string entity_id;
    Json payload = Json::object();
    std::int64_t revision = 1;
    std::string operation = "upsert";
    std::optional<std::string> changed_at;
};

struct PulledPageContext {
    std::string pointScope;              // the point scope of this device
    std::string cachedAt;                // the current time, UTC ISO-8601
    std::optional<std::int64_t> cursor;  // the page's cursor; see readPulledPageCursor
    Json changes = Json::array();
    bool outboxTableExists = true;
};

struct PulledPageResult {
    int written = 0;
    std::vector<std::string> writtenTypes;  // in first-written order
};

// Entity type to the ids that local work protects from server data.
using ProtectedEntityIds = std::map<std::string, std::set<std::string>>;

// The page's `cursor` as an integer (a number truncated, a text parsed);
// nothing when it is missing or unreadable.
std::optional<std::int64_t> readPulledPageCursor(const Json& page);

// The body of the pull's transaction for one page. A page without a cursor,
// or with a cursor below the stored one, is refused with a FormatError
// before anything is written, so the stored cursor never moves back.
PulledPageResult applyPulledChangesToEntityCache(EntityCacheStore& store, SqliteDatabase& db,
                                                 const PulledPageContext& page);

// Entities with an outbox event that is not final (Pending, Sending, Failed,
// DeadLetter and the three receipt states), and those that a pending
// business operation touched.
ProtectedEntityIds loadProtectedEntityIds(SqliteDatabase& db, bool outboxTableExists);

// The entities one business operation changed, read as the protection
// reads a pending one: by its payload and the cached rows that name it.
ProtectedEntityIds loadEntitiesOfOperation(SqliteDatabase& db, const std::string& operationId, const Json& payload);

// The same protection answered for the entities of `changes` only: exact for
// each of them, read from the outbox and through indexed lookups of the
// cached rows that those entities and the pending operations name, so a
// pulled page never scans the cache. The map may hold other ids as well.
ProtectedEntityIds loadProtectedEntityIdsForChanges(SqliteDatabase& db, bool outboxTableExists,
                                                    const std::vector<PulledEntityChange>& changes);

// Stored revisions by entity_type, NUL, entity_id (canonical type names only).
std::unordered_map<std::string, std::int64_t> loadCachedRevisions(SqliteDatabase& db,
                                                                  const std::vector<PulledEntityChange>& changes);

// The app_meta key of a scope's marker: "?" (and blank) has the first
// version's key, every other scope the prefixed one.
std::string cashDrawerRefreshMarkerKey(std::string_view pointScope);
void markCashDrawerRefreshPending(SqliteDatabase& db, std::string_view pointScope, const std::string& value);

// Deletes the scope's marker only while it still holds `value`; true when a
// row was deleted. A blank value deletes nothing.
bool clearCashDrawerRefreshMarker(EntityCacheStore& store, const std::string& value, std::string_view pointScope);

}  // namespace nurv

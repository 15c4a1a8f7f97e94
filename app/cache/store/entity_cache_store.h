#pragma once
// The one owner of next_entity_cache: the transaction runner through which
// every feature writes the cache, the write of one row with all of its
// derived columns, the cash projection back-fill and the reads.

#include "cache/store/analytics_projection_hook.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_read_order.h"
#include "cache/store/timeline_cursor.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct EntityCacheWriteOptions {
    std::optional<std::int64_t> revision;  // else the payload's revision, else 1
    std::optional<std::string> changedAt;  // else the payload's updated_at, then created_at
    std::optional<std::string> pointId;    // else the payload's point_id
    bool analyticsUpdate = true;
};

// The point filter of a timeline slice: the point id together with every
// id of the list, trimmed, blanks dropped.
struct TimelinePointFilter {
    std::string pointId;
    std::vector<std::string> pointIds;
};

struct EntityCacheQuery {
    std::string pointId;
    std::vector<std::string> pointIds;
    std::string businessDateFrom;
    std::string businessDateTo;
    std::string cashShiftId;
    bool includeDeleted = false;
    // Rows read with kCachedPayloadColumns only (no time columns), for the
    // lists that project payloads; same rows, same order.
    bool payloadColumnsOnly = false;
};

// One page of read-order keys: the rowid of the last row read (none when no
// row was left) and whether the read order compares every key's values
// (false when a real or blob is among them).
struct EntityReadOrderKeyPage {
    std::optional<std::int64_t> lastRowid;
    bool comparable = true;
};

class EntityCacheStore {
public:
    // `projection` is called after every write of an analytics source row,
    // inside the writer's transaction.
    explicit EntityCacheStore(MainDatabase& database, Clock& clock = Clock::system(),
                              AnalyticsProjectionHook projection = applyEntityChangesToAnalyticsProjection);

    MainDatabase& database() const { return database_; }
    Clock& clock() const { return clock_; }
    // The hook this store calls, for a store that must project the same way.
    const AnalyticsProjectionHook& analyticsProjection() const { return projection_; }

    // The main database with the entity cache schema prepared once per store;
    // a failed set-up is tried again by the next call.
    std::shared_ptr<SqliteDatabase> openPrepared();
    void ensureEntityCacheSchemaOnce(SqliteDatabase& db);

    // Runs `action(db)` in one write transaction (BEGIN IMMEDIATE) and
    // returns its result; any error rolls it back and reaches the caller.
    template <typename Action>
    auto runEntityCacheTransaction(Action&& action) {
        const std::shared_ptr<SqliteDatabase> db = openPrepared();
        return db->transaction([&] { return action(*db); }, TransactionMode::immediate);
    }

    // Writes one row with the current UTC time as cache time and the
    // analytics update on.
    void upsertEntityCacheRow(SqliteDatabase& db, const std::optional<std::string>& changedAt,
                              const std::string& entityId, std::string_view entityType, const Json& payload,
                              std::optional<std::int64_t> revision, const std::string& operation = "upsert");

    // The write itself, with every derived column.
    void writeEntityCacheRecord(SqliteDatabase& db, const std::string& cachedAt, const std::string& entityId,
                                std::string_view entityType, const std::string& operation, const Json& payload,
                                const EntityCacheWriteOptions& options = {});

    // Brings every row of the given stored type names whose
    // cache_projection_version is below the current one up to date, in
    // pages of 1000 by entity_id, one transaction per page.
    void backfillCashProjection(SqliteDatabase& db, const std::vector<std::string>& entityTypes);

    // Rows of one entity type (both names of a cash type), newest first by
    // changed_at, revision, cached_at (of a type other than a cash one, ties
    // the later written first), one per entity id.
    std::vector<CachedEntityRecord> queryEntityCacheRows(std::string_view entityType,
                                                         const EntityCacheQuery& query = {});
    // The same rows in the same order, each handed to `onRow` as it is read
    // and not kept: a reader that keeps only what it derives from a row
    // holds one row at a time instead of the whole list.
    void forEachEntityCacheRow(std::string_view entityType, const EntityCacheQuery& query,
                               const std::function<void(CachedEntityRecord&&)>& onRow);
    // The rowids of the rows forEachEntityCacheRow gives, in its order: the
    // keys of the same read taken in pages.
    std::vector<std::int64_t> entityCacheRowIds(std::string_view entityType, const EntityCacheQuery& query = {});
    // The rows of these rowids that still pass the query's filters, in the
    // order of the ids, each read by its rowid in one statement; a row
    // deleted or written again under a new rowid since is not among them.
    void forEachEntityCacheRowOfIds(std::string_view entityType, const EntityCacheQuery& query,
                                    std::span<const std::int64_t> rowIds,
                                    const std::function<void(CachedEntityRecord&&)>& onRow);
    // The next rows forEachEntityCacheRow would give, in the table's rowid
    // order instead of its order: at most `limit` rows whose rowid is above
    // `afterRowid` and at most `lastRowid`, found on the table's key. The
    // rowid of the last row given; none when no row was left. For a type
    // without an alias name (a cash type throws) and a reader that needs no
    // order.
    std::optional<std::int64_t> forEachEntityCacheRowAfter(std::string_view entityType, const EntityCacheQuery& query,
                                                           std::int64_t afterRowid, std::int64_t lastRowid,
                                                           std::size_t limit,
                                                           const std::function<void(CachedEntityRecord&&)>& onRow);
    // The read-order keys of the rows forEachEntityCacheRow gives, a page at
    // a time as forEachEntityCacheRowAfter finds them (rowid order, same
    // bounds), appended to `keys`: sorted by comesFirstInReadOrder they
    // stand in its order. For a type without an alias name (a cash type
    // throws).
    EntityReadOrderKeyPage readEntityReadOrderKeysAfter(std::string_view entityType, const EntityCacheQuery& query,
                                                        std::int64_t afterRowid, std::int64_t lastRowid,
                                                        std::size_t limit, std::vector<EntityReadOrderKey>& keys);
    // The highest rowid of the type's rows (0 without any): where a read in
    // rowid order ends, so that its last page does not walk the rows of
    // other types written after.
    std::int64_t lastEntityCacheRowid(std::string_view entityType);
    // How many rows that read would give at most (both names of a cash type
    // and deleted rows counted): room to reserve before a list is built from
    // them.
    std::size_t countEntityCacheRows(std::string_view entityType, const EntityCacheQuery& query = {});

    // One newest-first slice of the live rows of an entity type (both names
    // of a cash type) after `cursor`, optionally of one lifecycle ("open",
    // "terminal"; trimmed, case ignored) and of some points. The limit is
    // clamped to 1..500. Stale projection columns of the type are brought up
    // to date first.
    EntityTimelineSlice queryEntityTimelineSlice(std::string_view entityType,
                                                 const std::optional<TimelineCursor>& cursor,
                                                 std::string_view lifecycleKey, int limit,
                                                 const TimelinePointFilter& points = {});

    // The newest row of one entity under any name of its type, tombstones
    // included; the id is used as given.
    std::optional<CachedEntityRecord> findCachedEntityById(std::string_view entityType, const std::string& entityId);

    // Hands one change of an analytics source row, written by the caller on
    // `db`, to the store's projection hook.
    void projectAnalyticsChange(SqliteDatabase& db, const AnalyticsEntityChange& change) {
        if (projection_) projection_(db, change);
    }

    // The app_meta counter next_report_source_generation; 0 when missing or
    // not a number. Equal readings mean no cache row changed in between.
    std::int64_t reportSourceGeneration();

private:
    MainDatabase& database_;
    Clock& clock_;
    AnalyticsProjectionHook projection_;
    bool schemaReady_ = false;
};

// The stored names of an entity type: the canonical one, then the API path
// form for the two cash types.
std::vector<std::string> entityTypeWithAliases(std::string_view entityType);

// "entity_type IN (?, ?)" with `count` placeholders.
std::string entityTypeInClause(std::size_t count);
// "?, ?, ?" with `count` placeholders.
std::string sqlPlaceholders(std::size_t count);

// Appends "point_id = ?" or "point_id IN (...)" with its values for the
// point id and the listed ids, trimmed, blanks and repeats dropped; nothing
// when no point is left.
void appendPointCondition(std::vector<std::string>& conditions, SqlParams& params, std::string_view pointId,
                          const std::vector<std::string>& pointIds);

}  // namespace nurv

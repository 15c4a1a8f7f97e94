// The timeline slice query of the entity cache store.

#include "cache/store/entity_cache_store.h"
#include "cache/store/timeline_projection_backfill.h"
#include "core/base/text.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <unordered_set>

namespace nurv {

namespace {

constexpr int kMaxSliceLimit = 500;

// Strictly later than the cursor in the order timeline_at, revision,
// cached_at, entity_type, entity_id, all descending.
constexpr const char* kAfterCursor =
    "(timeline_at < ? OR (timeline_at = ? AND revision < ?) OR (timeline_at = ? AND revision = ? AND cached_at < ?) "
    "OR (timeline_at = ? AND revision = ? AND cached_at = ? AND entity_type < ?) OR (timeline_at = ? AND revision = ? "
    "AND cached_at = ? AND entity_type = ? AND entity_id < ?))";

}  // namespace

EntityTimelineSlice EntityCacheStore::queryEntityTimelineSlice(std::string_view entityType,
                                                               const std::optional<TimelineCursor>& cursor,
                                                               std::string_view lifecycleKey, int limit,
                                                               const TimelinePointFilter& points) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<std::string> names = entityTypeWithAliases(entityType);
    // The query below filters and sorts on derived columns, so these are brought up to date first,
    // for the type's alias names too. The lifecycle projection is refreshed only when a lifecycle
    // filter needs it.
    if (isCashEntityType(entityType)) backfillCashProjection(*db, names);
    backfillTimelineProjection(*db, names);
    const std::string lifecycle = normalizedKey(lifecycleKey);
    if (!lifecycle.empty()) backfillLifecycleProjection(*db, names);

    // Conditions and params grow together: placeholders are filled by position, so a condition
    // must push its values at the same step, and the limit goes last.
    std::vector<std::string> conditions = {entityTypeInClause(names.size()), "operation <> 'delete'"};
    SqlParams params(names.begin(), names.end());
    appendPointCondition(conditions, params, points.pointId, points.pointIds);
    if (!lifecycle.empty()) {
        conditions.push_back("lifecycle_key = ?");
        params.push_back(lifecycle);
    }
    if (cursor) {
        conditions.push_back(kAfterCursor);
        const TimelineCursor& c = *cursor;
        // One value for each placeholder of kAfterCursor, 1 + 2 + 3 + 4 + 5 = 15, in the order
        // they stand there. After a cursor at revision 7, a row with the same timeline_at and
        // revision 6 is let in by the second branch.
        params.insert(params.end(), {c.timeline_at, c.timeline_at, c.revision, c.timeline_at, c.revision, c.cached_at,
                                     c.timeline_at, c.revision, c.cached_at, c.entity_type, c.timeline_at, c.revision,
                                     c.cached_at, c.entity_type, c.entity_id});
    }
    const int clamped = std::clamp(limit, 1, kMaxSliceLimit);
    // One row more than asked for tells whether another slice exists without a second query: limit
    // 0 becomes 1 and reads up to 2 rows, limit 900 becomes 500 and reads up to 501.
    params.push_back(clamped + 1);

    std::string sql = std::string("SELECT ") + kCachedEntityColumns + " FROM next_entity_cache WHERE ";
    for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? "" : " AND ") + conditions[i];
    sql += " ORDER BY timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC LIMIT ?";

    EntityTimelineSlice slice;
    std::unordered_set<std::string> seen;
    std::size_t read = 0;
    std::optional<TimelineCursor> lastCursor;
    db->forEachStatementRow(sql, params, [&](const SqliteStatement& row) {
        if (++read > static_cast<std::size_t>(clamped)) {
            slice.has_more = true;  // the one row past the limit
            return;
        }
        CachedEntityRecord record = readEntityCacheColumns(row);
        // Every key exactly as stored, so the next slice starts right after
        // this row even when a repeated id is not kept.
        lastCursor = timelineCursorFromRecord(record);
        // The record is moved away here, so the cursor has to be taken first. Repeats of an id are
        // dropped, so a slice can hold fewer rows than the limit and still have more after it;
        // has_more, not the row count, marks the end.
        if (seen.insert(record.entity_id).second) slice.rows.push_back(std::move(record));
    });
    if (slice.has_more) slice.next_cursor = lastCursor;
    return slice;
}

}  // namespace nurv

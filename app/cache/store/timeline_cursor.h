#pragma once
// The position after one row in the timeline order of the entity cache
// (timeline_at, revision, cached_at, entity_type, entity_id, all
// descending) and one newest-first slice of rows.

#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Every text is the column's value exactly as stored, so that the keyset
// comparison in SQL continues precisely after the row: a cached_at written
// in another ISO-8601 form would skip or repeat rows that tie on the keys
// before it.
struct TimelineCursor {
    std::string timeline_at;  // empty when the row has none
    std::int64_t revision = 1;
    std::string cached_at;
    std::string entity_type;
    std::string entity_id;

    bool operator==(const TimelineCursor&) const = default;
};

struct EntityTimelineSlice {
    std::vector<CachedEntityRecord> rows;  // at most one per entity id
    bool has_more = false;
    std::optional<TimelineCursor> next_cursor;  // set when has_more
};

// The cursor after a raw next_entity_cache row: texts of the columns (empty
// when null), the revision read leniently (1 when missing or no number).
TimelineCursor timelineCursorFromRow(const Json& row);

// The same cursor from a decoded row; it uses the stored cached_at text the
// record keeps beside its parsed time.
TimelineCursor timelineCursorFromRecord(const CachedEntityRecord& record);

// The five parts joined with U+0000: equal keys mean the same position.
std::string timelineCursorKey(const TimelineCursor& cursor);

}  // namespace nurv

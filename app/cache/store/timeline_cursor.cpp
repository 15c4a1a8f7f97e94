/*
 * Turns a raw or decoded row into its place in the timeline order, and that place into one
 * comparable text. Both builders fill the same five fields, and the key is made from those alone.
 */
#include "cache/store/timeline_cursor.h"

#include "core/json/lenient_values.h"

namespace nurv {

namespace {

// A missing column and a null one read alike: the first gives a null shared by all calls.
// Otherwise the reference points into the row and must not outlive it.
const Json& timelineCursorColumn(const Json& row, std::string_view name) {
    static const Json kNull;
    const Json* value = findMember(row, name);
    return value != nullptr ? *value : kNull;
}

}  // namespace

TimelineCursor timelineCursorFromRow(const Json& row) {
    TimelineCursor cursor;
    cursor.timeline_at = jsonTextForm(timelineCursorColumn(row, "timeline_at"));
    cursor.revision = toIntLenient(timelineCursorColumn(row, "revision"), 1);
    cursor.cached_at = jsonTextForm(timelineCursorColumn(row, "cached_at"));
    cursor.entity_type = jsonTextForm(timelineCursorColumn(row, "entity_type"));
    cursor.entity_id = jsonTextForm(timelineCursorColumn(row, "entity_id"));
    return cursor;
}

TimelineCursor timelineCursorFromRecord(const CachedEntityRecord& record) {
    TimelineCursor cursor;
    cursor.timeline_at = record.timeline_at;
    cursor.revision = record.revision;
    cursor.cached_at = record.cached_at_text;
    cursor.entity_type = record.entity_type;
    cursor.entity_id = record.entity_id;
    return cursor;
}

// Fit for equality only: the revision is plain decimal, so 10 would sort before 9. The separator
// keeps revision 1 with cached_at 23 apart from revision 12 with cached_at 3.
std::string timelineCursorKey(const TimelineCursor& cursor) {
    std::string key = cursor.timeline_at;
    for (const std::string& part :
         {std::to_string(cursor.revision), cursor.cached_at, cursor.entity_type, cursor.entity_id}) {
        key.push_back('\0');
        key += part;
    }
    return key;
}

}  // namespace nurv

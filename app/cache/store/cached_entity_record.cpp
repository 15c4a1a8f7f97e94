/*
 * Decodes a cache row into a CachedEntityRecord by two routes: from a JSON row by column name, or
 * from a live statement by column index. Both apply the same fallbacks, so a change to one has to
 * be made in the other. The record's own defaults serve as the fallback: a field is overwritten
 * only when its column holds something usable, or else gets the text form.
 */
#include "cache/store/cached_entity_record.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

// A missing column reads as null. The result refers into the row or to one shared null, so it must
// not outlive the row.
const Json& column(const Json& row, std::string_view name) {
    static const Json kNull;
    const Json* value = findMember(row, name);
    return value != nullptr ? *value : kNull;
}

// Only null means absent; an empty string is a present value.
std::optional<std::string> optionalText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

// A column as decodeEntityCacheRow reads it: the text of a text column
// straight from the statement, any other value through its text form.
std::string columnTextForm(const SqliteStatement& row, int index) {
    if (row.columnIsText(index)) return std::string(row.columnText(index));
    return jsonTextForm(row.columnValue(index));
}

std::optional<std::string> optionalColumnText(const SqliteStatement& row, int index) {
    if (row.columnIsNull(index)) return std::nullopt;
    return columnTextForm(row, index);
}

// Call it after cached_at_text is set. Trimming affects the parse only, and a failed parse leaves
// cached_at at its default.
void setCachedAt(CachedEntityRecord& record) {
    if (const auto cachedAt = Instant::parseIso8601(trimText(record.cached_at_text))) {
        record.cached_at = cachedAt->toUtc();
    }
}

}  // namespace

CachedEntityRecord readEntityPayloadColumns(const SqliteStatement& row) {
    // The enumerators are the column indexes 0 to 5 and must keep the order of
    // kCachedPayloadColumns.
    enum Column { type, id, payload, operation, revision, point };
    CachedEntityRecord record;
    record.entity_type = columnTextForm(row, type);
    record.entity_id = columnTextForm(row, id);
    if (!row.columnIsNull(payload)) {
        std::optional<Json> decoded = row.columnIsText(payload) ? tryParseJson(row.columnText(payload))
                                                                : tryParseJson(jsonTextForm(row.columnValue(payload)));
        // Valid JSON that is no object, such as [1] or 5, is dropped too, so readers can look up
        // members without checking the kind.
        if (decoded && decoded->is_object()) record.payload = std::move(*decoded);
    }
    // Null keeps the default "upsert"; an empty text would replace it.
    if (!row.columnIsNull(operation)) record.operation = columnTextForm(row, operation);
    // An integer column is taken as it stands, even 0; other kinds go through the lenient reading,
    // which falls back to 1.
    record.revision =
        row.columnIsInteger(revision) ? row.columnInt64(revision) : toIntLenient(row.columnValue(revision), 1);
    record.point_id = optionalColumnText(row, point);
    return record;
}

CachedEntityRecord readEntityCacheColumns(const SqliteStatement& row) {
    // Continues at 6, 7 and 8, right after the six columns that readEntityPayloadColumns consumes.
    enum Column { changed = 6, timeline, cached };
    CachedEntityRecord record = readEntityPayloadColumns(row);
    record.changed_at = optionalColumnText(row, changed);
    record.timeline_at = columnTextForm(row, timeline);
    record.cached_at_text = columnTextForm(row, cached);
    setCachedAt(record);
    return record;
}

CachedEntityRecord decodeEntityCacheRow(const Json& row) {
    CachedEntityRecord record;
    record.entity_type = jsonTextForm(column(row, "entity_type"));
    record.entity_id = jsonTextForm(column(row, "entity_id"));
    const Json& payload = column(row, "payload_json");
    if (!payload.is_null()) {
        if (std::optional<Json> decoded = tryParseJson(jsonTextForm(payload)); decoded && decoded->is_object()) {
            record.payload = std::move(*decoded);
        }
    }
    const Json& operation = column(row, "operation");
    if (!operation.is_null()) record.operation = jsonTextForm(operation);
    record.revision = toIntLenient(column(row, "revision"), 1);
    record.point_id = optionalText(column(row, "point_id"));
    record.changed_at = optionalText(column(row, "changed_at"));
    record.timeline_at = jsonTextForm(column(row, "timeline_at"));
    record.cached_at_text = jsonTextForm(column(row, "cached_at"));
    setCachedAt(record);
    return record;
}

}  // namespace nurv

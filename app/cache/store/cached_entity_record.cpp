#include "cache/store/cached_entity_record.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

const Json& column(const Json& row, std::string_view name) {
    static const Json kNull;
    const Json* value = findMember(row, name);
    return value != nullptr ? *value : kNull;
}

std::optional<std::string> optionalText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

}  // namespace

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
    if (const auto cachedAt = Instant::parseIso8601(trimText(record.cached_at_text))) {
        record.cached_at = cachedAt->toUtc();
    }
    return record;
}

}  // namespace nurv

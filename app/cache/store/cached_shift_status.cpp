/*
 * Looks up open cash shifts in the cached payloads, by shift id or by point. Both lookups trim the
 * given id, stop early when it is empty and skip deleted rows.
 */
#include "cache/store/cached_shift_status.h"

#include "core/base/text.h"

namespace nurv {

bool isCachedShiftOpen(SqliteDatabase& tx, const std::string& shiftId) {
    const std::string id = trimText(shiftId);
    if (id.empty()) return false;
    const Json status = tx.queryValue(
        "SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND "
        "entity_id = ? AND operation <> 'delete' LIMIT 1",
        {id});
    // No matching row, or a status that is not text, reads as not open; " Open " counts as open.
    return status.is_string() && toLowerText(trimText(status.get<std::string>())) == "open";
}

std::optional<std::string> cachedOpenShiftOfPoint(SqliteDatabase& tx, const std::string& pointId) {
    const std::string id = trimText(pointId);
    if (id.empty()) return std::nullopt;
    // The cast lets a numeric point_id of 5 match the text "5". Ordering by entity_id makes the
    // pick repeatable.
    const Json shift = tx.queryValue(
        "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND operation <> 'delete' AND "
        "json_valid(payload_json) AND CAST(json_extract(payload_json, '$.point_id') AS TEXT) = ? AND "
        "nurv_lower(trim(CAST(json_extract(payload_json, '$.status') AS TEXT))) = 'open' ORDER BY entity_id "
        "LIMIT 1",
        {id});
    if (!shift.is_string()) return std::nullopt;
    return shift.get<std::string>();
}

}  // namespace nurv

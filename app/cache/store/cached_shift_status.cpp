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
    return status.is_string() && toLowerText(trimText(status.get<std::string>())) == "open";
}

}  // namespace nurv

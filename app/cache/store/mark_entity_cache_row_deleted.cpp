/*
 * Turns a cached row into a delete marker instead of removing it. The stored payload is parsed,
 * stamped with the new time and revision, written back, and then handed to the analytics
 * projection together with its earlier form. The writes and the projection share the caller's
 * transaction, and unreadable payload text raises an error before either begins.
 */
#include "cache/store/mark_entity_cache_row_deleted.h"

#include "cache/store/analytics_projection_hook.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace nurv {

void markEntityCacheRowDeleted(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& changedAt,
                               const std::string& pointId, const Json& row) {
    const std::string type = jsonTextForm(row.value("entity_type", Json()));
    const std::string id = jsonTextForm(row.value("entity_id", Json()));
    const Json stored = row.value("payload_json", Json());
    Json previous = Json::object();
    if (stored.is_string()) {
        try {
            previous = Json::parse(stored.get<std::string>());
        } catch (const Json::parse_error& error) {
            throw FormatError(error.what());
        }
    }
    // Without payload text the empty object is used and passes; text such as [1] parses but stops
    // here.
    if (!previous.is_object()) throw FormatError("Invalid entity payload");
    // Row revision 4 and payload revision 6 give 7, so the marker outranks both.
    const std::int64_t revision =
        std::max(toIntLenient(row.value("revision", Json())), toIntLenient(previous.value("revision", Json()))) + 1;
    Json payload = previous;
    payload["updated_at"] = changedAt;
    payload["revision"] = revision;
    const std::string text = payload.dump();
    const int updated = tx.execute(
        "UPDATE next_entity_cache SET payload_json = ?, operation = 'delete', revision = ?, point_id = ?, "
        "changed_at = ?, cached_at = ?, business_date = NULL, cash_shift_id = NULL, cache_projection_version = 0 "
        "WHERE entity_type = ? AND entity_id = ?",
        {text, revision, pointId, changedAt, changedAt, type, id});
    // The update matches nothing when no row with this type and id is stored; the marker is then
    // inserted with the same values.
    if (updated == 0) {
        tx.execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, point_id, "
            "changed_at, cached_at, business_date, cash_shift_id, cache_projection_version) VALUES (?, ?, ?, "
            "'delete', ?, ?, ?, ?, NULL, NULL, 0)",
            {type, id, text, revision, pointId, changedAt, changedAt});
    }
    AnalyticsEntityChange change;
    change.entityId = id;
    change.entityType = type;
    change.payload = payload;
    change.previousPayload = previous;
    cache.projectAnalyticsChange(tx, change);
}

}  // namespace nurv

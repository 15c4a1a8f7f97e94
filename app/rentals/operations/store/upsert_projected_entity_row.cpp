/*
 * Writes an entity row through the cache store, then corrects the business date of cash rows where
 * the operation's rule differs from the cache's. Both statements run on the caller's handle.
 */
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include "cache/store/entity_row_projection.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/payload_member.h"

namespace nurv {

std::optional<std::string> operationCashBusinessDate(const Json& payload, const std::string& changedAt) {
    for (const char* key : {"date", "created_at"}) {
        // A null or absent member passes to the next key, but any other value settles the answer.
        // With an empty "date" the created_at is therefore not consulted.
        const Json& value = payloadMember(payload, key);
        if (!value.is_null()) return businessDateTextOrNull(value);
    }
    return businessDateTextOrNull(Json(changedAt));
}

void upsertProjectedEntityRow(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& entityId,
                              const std::string& entityType, const std::string& changedAt, const Json& payload,
                              const std::string& pointId, std::int64_t revision) {
    EntityCacheWriteOptions options;
    options.revision = revision;
    options.changedAt = changedAt;
    options.pointId = pointId;
    cache.writeEntityCacheRecord(tx, changedAt, entityId, entityType, "upsert", payload, options);
    if (entityType != "cash_operations") return;
    // The cache's own day falls back through the other times of the row; an
    // operation's cash row keeps the day its date gives, or none.
    const std::optional<std::string> day = operationCashBusinessDate(payload, changedAt);
    // The second write is needed only when the two rules disagree. It has to follow the record
    // write, which sets the derived columns itself; an absent day is stored as NULL.
    if (day == cashRowBusinessKey(changedAt, changedAt, entityType, payload).business_date) return;
    tx.execute("UPDATE next_entity_cache SET business_date = ? WHERE entity_type = ? AND entity_id = ?",
               {day ? Json(*day) : Json(nullptr), entityType, entityId});
}

}  // namespace nurv

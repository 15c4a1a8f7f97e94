#include "rentals/operations/store/upsert_projected_entity_row.h"

namespace nurv {

void upsertProjectedEntityRow(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& entityId,
                              const std::string& entityType, const std::string& changedAt, const Json& payload,
                              const std::string& pointId, std::int64_t revision) {
    EntityCacheWriteOptions options;
    options.revision = revision;
    options.changedAt = changedAt;
    options.pointId = pointId;
    cache.writeEntityCacheRecord(tx, changedAt, entityId, entityType, "upsert", payload, options);
}

}  // namespace nurv

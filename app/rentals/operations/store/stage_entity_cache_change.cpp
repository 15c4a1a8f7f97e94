#include "cash/shifts/writes/stage_entity_cache_change.h"

namespace nurv {

void stageEntityCacheChange(BusinessOperationStore& cash, const EntityCacheChange& change) {
    const std::string eventId = newBusinessOperationUuid();
    Json cachePayload = change.payload;
    if (change.operation == "delete") {
        cachePayload = Json::object();
        cachePayload["id"] = change.entityId;
        if (change.payload.is_object()) {
            for (const auto& entry : change.payload.items()) cachePayload[entry.key()] = entry.value();
        }
    }
    OutboxEnqueueOptions options;
    options.coalesce = true;
    options.operation = change.operation;
    EntityCacheStore& cache = cash.entityCache();
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache.upsertEntityCacheRow(db, change.changedAt, change.entityId, change.entityType, cachePayload,
                                   change.revision, change.operation);
        cash.outbox().enqueueOutboxEvent(db, change.entityId, change.entityType, eventId,
                                         change.outboxPayload.value_or(change.payload), change.revision, options);
    });
}

}  // namespace nurv

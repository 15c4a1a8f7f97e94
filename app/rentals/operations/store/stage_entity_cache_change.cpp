/*
 * Writes a changed entity to the local cache and queues its outbox event through one shared
 * lambda, so both writes use the same database handle and the same transaction.
 */
#include "rentals/operations/store/stage_entity_cache_change.h"

namespace nurv {

std::string stageEntityCacheChange(BusinessOperationStore& store, const EntityCacheChange& change,
                                   SqliteDatabase* openTransaction) {
    const std::string eventId = newBusinessOperationUuid();
    Json cachePayload = change.payload;
    if (change.operation == "delete") {
        cachePayload = Json::object();
        cachePayload["id"] = change.entityId;
        if (change.payload.is_object()) {
            // The payload is copied over the id set above, so an "id" of its own wins. The merged
            // object goes to the cache only; the event carries outboxPayload or the payload as
            // given.
            for (const auto& entry : change.payload.items()) cachePayload[entry.key()] = entry.value();
        }
    }
    OutboxEnqueueOptions options;
    options.coalesce = change.coalesce;
    options.operation = change.operation;
    EntityCacheStore& cache = store.entityCache();
    const auto write = [&](SqliteDatabase& db) {
        cache.upsertEntityCacheRow(db, change.changedAt, change.entityId, change.entityType, cachePayload,
                                   change.revision, change.operation);
        return store.outbox().enqueueOutboxEvent(db, change.entityId, change.entityType, eventId,
                                                 change.outboxPayload.value_or(change.payload), change.revision,
                                                 options);
    };
    // A caller's transaction is used directly and stays the caller's to finish.
    if (openTransaction != nullptr) return write(*openTransaction);
    return cache.runEntityCacheTransaction(write);
}

}  // namespace nurv

/*
 * Packs a booking entity's new payload and revision into one EntityCacheChange and hands it to
 * stageEntityCacheChange, whose id goes back to the caller.
 */
#include "rentals/changes/actions/write_booking_entity_change.h"

#include "rentals/operations/store/stage_entity_cache_change.h"

namespace nurv {

std::string writeBookingEntityChange(BusinessOperationStore& store, const std::string& changedAt,
                                     const std::string& entityId, const std::string& entityType, const Json& payload,
                                     std::int64_t revision, bool coalesce, const std::optional<Json>& outboxPayload,
                                     SqliteDatabase* openTransaction) {
    // The signature has three adjacent strings, so a call that swaps them still compiles; check
    // the order at each caller.
    EntityCacheChange change;
    change.payload = payload;
    change.entityId = entityId;
    change.entityType = entityType;
    change.revision = revision;
    change.outboxPayload = outboxPayload;
    change.changedAt = changedAt;
    change.coalesce = coalesce;
    return stageEntityCacheChange(store, change, openTransaction);
}

}  // namespace nurv

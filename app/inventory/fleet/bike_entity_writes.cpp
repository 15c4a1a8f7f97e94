/*
 * Writes bikes to the entity cache and queues the matching outbox event in the same transaction,
 * so the local row and the event are stored together. Creations and status changes go through
 * writeBikeEntity to writeBikeEntityRows, while deletions take their own path through
 * writeBikeDeletion. Both paths first refuse a bike with a pending owner assignment. Keys owned by
 * the partner side are kept in the cached row but stripped from the events of ordinary writes.
 */
#include "inventory/fleet/bike_entity_writes.h"

#include "cache/records/inventory_availability.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/outbox_repository.h"

namespace nurv {

namespace {

// No value means there is no row; an empty object means a row whose payload is unusable.
// writeBikeEntityRows relies on the difference, as any existing row makes it drop the incoming
// partner keys.
std::optional<Json> storedBikePayload(SqliteDatabase& db, const std::string& entityId) {
    const std::optional<Json> row =
        db.queryOne("SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                    {kBikeEntityType, entityId});
    if (!row) return std::nullopt;
    const Json text = row->value("payload_json", Json());
    // The false argument turns off parse exceptions: broken text yields a discarded value, which
    // is not an object and so becomes an empty one.
    Json payload = text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json::object();
    return payload.is_object() ? payload : Json::object();
}

Json withoutPartnerKeys(Json payload) {
    for (const char* key : kPartnerOwnedBikeKeys) payload.erase(key);
    return payload;
}

std::string bikeWriteTime(const Clock& clock) { return clock.now().toUtc().toIso8601(); }

std::string requireBikeEntityId(const InventoryItemRecord& item) {
    const std::optional<std::string> id = bikeLocalRefOrNull(&item);
    if (!id) throw StateError(kBikeWithoutEntityIdText);
    return *id;
}

// The stored payload of the item with one key changed, a new updated_at and
// the next revision, written uncoalesced.
std::string writeNextBikeChange(BikeCardRepository& writes, const InventoryItemRecord& item, const char* key,
                                Json value) {
    const std::string entityId = requireBikeEntityId(item);
    const std::optional<CachedEntityRecord> stored = writes.cache.findCachedEntityById(kBikeEntityType, entityId);
    // A bike cached at revision 3 is written as 4; one not in the cache starts at 1 with a payload
    // of just the keys set below.
    const std::int64_t revision = stored ? stored->revision + 1 : 1;
    Json payload = stored ? stored->payload : Json::object();
    const std::string now = bikeWriteTime(writes.clock);
    payload["id"] = entityId;
    payload[key] = std::move(value);
    payload["updated_at"] = now;
    payload["revision"] = revision;
    return writeBikeEntity(writes, now, entityId, std::move(payload), revision, false);
}

}  // namespace

// Must run on the database of the write's own transaction, so that the check and the write see the
// same state.
void requireNoPendingBikeOwnerAssignment(SqliteDatabase& db, const std::string& entityId) {
    const std::optional<Json> table = db.queryOne(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'next_partner_bike_assignment_intents'");
    // Without the table there can be no pending assignment, and querying it would fail.
    if (!table) return;
    const std::optional<Json> pending = db.queryOne(
        "SELECT 1 AS found FROM next_partner_bike_assignment_intents WHERE bike_id = ? AND state = 'pending' "
        "LIMIT 1",
        {entityId});
    if (pending) throw StateError(kPendingOwnerAssignmentText);
}

// Expects to be called inside an open transaction, and returns what the outbox gives for the
// queued event.
std::string writeBikeEntityRows(BikeCardRepository& writes, SqliteDatabase& db, const std::string& saveTime,
                                const std::string& entityId, const Json& payload, std::int64_t revision,
                                const std::string& eventId, bool coalesce) {
    requireNoPendingBikeOwnerAssignment(db, entityId);
    Json row = payload;
    if (const std::optional<Json> stored = storedBikePayload(db, entityId)) {
        // For an existing row the stored partner keys win: incoming ones are removed, then the
        // stored ones copied back. A partner key missing from the stored payload therefore stays
        // missing, even if the caller sent one. A first write has nothing to protect and keeps the
        // payload as given.
        row = withoutPartnerKeys(std::move(row));
        for (const char* key : kPartnerOwnedBikeKeys) {
            if (stored->contains(key)) row[key] = (*stored)[key];
        }
    }
    writes.cache.upsertEntityCacheRow(db, saveTime, entityId, kBikeEntityType, row, revision);
    OutboxEnqueueOptions options;
    options.coalesce = coalesce;
    // The event is built from the caller's payload and not from row, so the partner keys restored
    // above stay local.
    return writes.outbox.enqueueOutboxEvent(db, entityId, kBikeEntityType, eventId, withoutPartnerKeys(payload),
                                            revision, options);
}

std::string writeBikeEntity(BikeCardRepository& writes, const std::string& saveTime, const std::string& entityId,
                            Json payload, std::int64_t revision, bool coalesce) {
    const std::string eventId = writes.newCatalogRecordUuid();
    return writes.cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        return writeBikeEntityRows(writes, db, saveTime, entityId, payload, revision, eventId, coalesce);
    });
}

std::string createBikeOnNext(BikeCardRepository& writes, const NewBikeInput& item,
                             const std::optional<InventoryCategoryCatalog>& registry) {
    const std::string entityId = writes.newCatalogRecordUuid();
    const std::string saveTime = bikeWriteTime(writes.clock);
    Json payload = buildServerBikePayload(item, entityId, saveTime, registry);
    // A new bike starts at revision 1, and the same time serves the payload and the cache row.
    writeBikeEntity(writes, saveTime, entityId, std::move(payload), 1);
    return entityId;
}

std::string writeNextBikeStatus(BikeCardRepository& writes, const InventoryItemRecord& item,
                                const std::string& status) {
    return writeNextBikeChange(writes, item, "status", Json(serverBikeStatus(status)));
}

std::string writeBikeDeletion(BikeCardRepository& writes, const Json& storedPayload, const std::string& entityId,
                              std::int64_t revision) {
    const std::string eventId = writes.newCatalogRecordUuid();
    const std::string now = bikeWriteTime(writes.clock);
    // The cached tombstone keeps the whole stored payload, with the id as a base in case that
    // payload has none. The outbox event below carries the id alone.
    Json tombstone = Json::object({{"id", entityId}});
    if (storedPayload.is_object()) {
        for (const auto& entry : storedPayload.items()) tombstone[entry.key()] = entry.value();
    }
    return writes.cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        requireNoPendingBikeOwnerAssignment(db, entityId);
        writes.cache.upsertEntityCacheRow(db, now, entityId, kBikeEntityType, tombstone, revision, "delete");
        OutboxEnqueueOptions options;
        options.operation = "delete";
        return writes.outbox.enqueueOutboxEvent(db, entityId, kBikeEntityType, eventId,
                                                Json::object({{"id", entityId}}), revision, options);
    });
}

std::string deleteNextBike(BikeCardRepository& writes, const InventoryItemRecord& item) {
    // Availability is tested on the item passed in, before anything is read or written.
    if (!isInventoryItemAvailable(item)) throw StateError(kBusyBikeNotDeletedText);
    const std::string entityId = requireBikeEntityId(item);
    const std::optional<CachedEntityRecord> stored = writes.cache.findCachedEntityById(kBikeEntityType, entityId);
    const std::int64_t revision = stored ? stored->revision + 1 : 1;
    // A bike missing from the cache can still be deleted: it gets a tombstone holding only its id,
    // at revision 1.
    const Json payload = stored ? stored->payload : Json::object({{"id", entityId}});
    return writeBikeDeletion(writes, payload, entityId, revision);
}

}  // namespace nurv

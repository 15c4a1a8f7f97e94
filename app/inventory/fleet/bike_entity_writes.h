#pragma once
// The `bikes` entity of the current backend: every write puts the cache row
// and its outbox event in one transaction of the entity cache, so neither
// exists without the other. A bike with a pending owner assignment is not
// written.

#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "inventory/fleet/bike_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

class EntityCacheStore;
class OutboxRepository;
class SqliteDatabase;

inline constexpr const char* kPendingOwnerAssignmentText =
    "Сначала проверь сохранённое назначение владельца велосипеда. После подтверждения можно изменить карточку.";
inline constexpr const char* kBusyBikeNotDeletedText = "Нельзя удалить занятый велосипед";

// Inside a write transaction: StateError kPendingOwnerAssignmentText while
// an owner assignment of the bike waits for the server (the table exists
// only once an owner change was asked for).
void requireNoPendingBikeOwnerAssignment(SqliteDatabase& db, const std::string& entityId);

struct BikeCardRepository {
    EntityCacheStore& cache;
    OutboxRepository& outbox;
    Clock& clock;
    // New lower-case version-4 UUIDs: entity and event ids.
    std::function<std::string()> newCatalogRecordUuid;
};

// The transaction body of writeBikeEntity: refused while an owner
// assignment of the bike is pending; the cache row keeps the cached
// partner-owned keys, the queued event (`eventId`) carries none of them.
std::string writeBikeEntityRows(BikeCardRepository& writes, SqliteDatabase& db, const std::string& saveTime,
                                const std::string& entityId, const Json& payload, std::int64_t revision,
                                const std::string& eventId, bool coalesce = true);

// Writes the entity and an "upsert" event; returns the event id. When the
// bike is cached already, its five partner-owned keys keep their stored
// values in the row; the event never carries them.
std::string writeBikeEntity(BikeCardRepository& writes, const std::string& saveTime, const std::string& entityId,
                            Json payload, std::int64_t revision, bool coalesce = true);

// A new item at revision 1; returns its entity id.
std::string createBikeOnNext(BikeCardRepository& writes, const NewBikeInput& item,
                             const std::optional<InventoryCategoryCatalog>& registry);

// The stored payload with the server form of the status, a new updated_at
// and the next revision, written uncoalesced; returns the event id. Without
// an entity id: StateError kBikeWithoutEntityIdText, nothing written.
std::string writeNextBikeStatus(BikeCardRepository& writes, const InventoryItemRecord& item, const std::string& status);

// The tombstone row ({id} followed by the stored payload, operation
// "delete") and a "delete" event of {id}; returns the event id.
std::string writeBikeDeletion(BikeCardRepository& writes, const Json& storedPayload, const std::string& entityId,
                              std::int64_t revision);
// Only a free item, with an entity id, at the next revision.
std::string deleteNextBike(BikeCardRepository& writes, const InventoryItemRecord& item);

}  // namespace nurv

#pragma once
// The writes of the catalog cards (services and spare parts) on the next
// backend: finding the cached entity of a record shown in a list, and one
// transaction that stores the card's entity row with its outbox event (an
// event still unsent for the same entity takes the new payload instead of a
// second event being queued), or its deletion.

#include "cache/store/entity_cache_store.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;
class Clock;
class OutboxRepository;

// The entity cache with its outbox, as the catalog cards write them.
class CatalogCardRepository {
public:
    explicit CatalogCardRepository(BusinessOperationStore& store) : store_(store) {}
    EntityCacheStore& entityCache();
    OutboxRepository& outbox();
    Clock& clock();
    BusinessOperationStore& operations() { return store_; }

private:
    BusinessOperationStore& store_;
};

// A UUID in any letter case, blanks around it allowed.
bool isUuidText(const std::string& text);
// The numeric id the cache's records take from their entity id.
std::int64_t numericIdOfEntityId(const std::string& entityId);

// The cached entity of a record: its entity id (`local_ref`) when that row
// is live; for a record without one, the only live row whose numeric id is
// `numericId` (two rows sharing the number find none); else the reference
// itself when it is a UUID.
std::optional<std::string> resolveCatalogEntityId(EntityCacheStore& cache, const std::string& entityType,
                                                  const std::optional<std::string>& reference, std::int64_t numericId);

// The row (operation upsert, the revision, time now) and its outbox event
// with a new event id, merged into an unsent event of the entity; both or
// neither.
void writeCatalogEntity(CatalogCardRepository& store, Instant now, const std::string& entityId,
                        const std::string& entityType, const Json& payload, std::int64_t revision);

// Marks the `parts` or `services` entity deleted (revision + 1, {id} and the
// previous payload) and queues a "delete" event of {id}; both or neither.
// StateError "<type> item does not have a new API entity id" for an empty
// reference.
void deleteCatalogEntityOnNext(CatalogCardRepository& store, const std::string& localRef,
                               const std::string& entityType);

}  // namespace nurv

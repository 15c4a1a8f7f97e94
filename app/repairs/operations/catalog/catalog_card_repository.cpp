/*
 * Finds the cached entity behind a catalog record and stores or deletes it through the entity
 * cache and its outbox. A caller first resolves the record to an entity id, then passes that id to
 * the write or the delete. Both build an EntityCacheChange and hand it to stageEntityCacheChange,
 * the one place where the row and its event are written. The repository object holds no data of
 * its own and forwards to the operation store, which must outlive it.
 */
#include "repairs/operations/catalog/catalog_card_repository.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/stage_entity_cache_change.h"

#include <regex>

namespace nurv {

EntityCacheStore& CatalogCardRepository::entityCache() { return store_.entityCache(); }
OutboxRepository& CatalogCardRepository::outbox() { return store_.outbox(); }
Clock& CatalogCardRepository::clock() { return store_.clock(); }

bool isUuidText(const std::string& text) {
    // Built once, on the first call. The whole trimmed text has to match, so a UUID in braces or
    // without hyphens is refused.
    static const std::regex uuid("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    return std::regex_match(trimText(text), uuid);
}

// The one number every cached record takes from its entity id (the UTF-8
// text's hash), so the card finds what the lists show.
std::int64_t numericIdOfEntityId(const std::string& entityId) { return stablePositiveHash31(entityId); }

// The number is tried only when the reference is blank. A reference whose row is missing or
// deleted is still returned if it is a UUID, so a result does not prove that a live row exists.
std::optional<std::string> resolveCatalogEntityId(EntityCacheStore& cache, const std::string& entityType,
                                                  const std::optional<std::string>& reference, std::int64_t numericId) {
    const std::string ref = trimText(reference.value_or(std::string()));
    if (!ref.empty()) {
        const std::optional<CachedEntityRecord> row = cache.findCachedEntityById(entityType, ref);
        if (row && row->operation != "delete") return ref;
    } else if (numericId > 0) {
        // Only a record without its entity id is found by number, and only
        // when the number names one live row.
        std::optional<std::string> found;
        // The number is a 31-bit hash, so two ids can share it. Counting matches through the whole
        // scan lets a clash give no answer rather than the wrong record.
        int matches = 0;
        for (const CachedEntityRecord& row : cache.queryEntityCacheRows(entityType)) {
            if (row.operation == "delete" || numericIdOfEntityId(row.entity_id) != numericId) continue;
            if (matches++ == 0) found = row.entity_id;
        }
        if (matches == 1) return found;
    }
    // A blank reference fails this test, so an unmatched or ambiguous number ends in no result.
    if (isUuidText(ref)) return ref;
    return std::nullopt;
}

void writeCatalogEntity(CatalogCardRepository& store, Instant now, const std::string& entityId,
                        const std::string& entityType, const Json& payload, std::int64_t revision) {
    EntityCacheChange change;
    change.payload = payload;
    change.entityId = entityId;
    change.entityType = entityType;
    change.revision = revision;
    change.changedAt = now.toUtc().toIso8601();
    change.coalesce = true;
    stageEntityCacheChange(store.operations(), change);
}

void deleteCatalogEntityOnNext(CatalogCardRepository& store, const std::string& localRef,
                               const std::string& entityType) {
    const std::string entityId = trimText(localRef);
    if (entityId.empty()) throw StateError(entityType + " item does not have a new API entity id");
    const std::optional<CachedEntityRecord> previous = store.entityCache().findCachedEntityById(entityType, entityId);
    EntityCacheChange change;
    change.entityId = entityId;
    change.entityType = entityType;
    change.operation = "delete";
    // A row at revision 7 is deleted as 8; an entity that is not cached starts from 0 and gets 1.
    change.revision = (previous ? previous->revision : 0) + 1;
    // The cached row keeps its last payload while the outbox event carries the id alone. Without a
    // previous object an empty one is stored.
    change.payload = previous && previous->payload.is_object() ? previous->payload : Json::object();
    change.outboxPayload = Json::object({{"id", entityId}});
    change.changedAt = store.clock().now().toUtc().toIso8601();
    stageEntityCacheChange(store.operations(), change);
}

}  // namespace nurv

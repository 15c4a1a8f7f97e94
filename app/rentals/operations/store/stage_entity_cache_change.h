#pragma once
// The offline-first write of one entity change: the cache row and its
// outbox event in one transaction, or neither.

#include "core/base/json.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct EntityCacheChange {
    Json payload = Json::object();
    std::string entityId;
    std::string entityType;
    std::int64_t revision = 1;
    // What the event carries; the payload when none.
    std::optional<Json> outboxPayload;
    std::string operation = "upsert";  // or "delete"
    std::optional<std::string> changedAt;
};

// Writes the row (for a delete: {"id": entity id} followed by the payload)
// and an outbox event with a new id, merged into an unsent pending event of
// the entity when there is one. Any failure rolls both back.
void stageEntityCacheChange(BusinessOperationStore& cash, const EntityCacheChange& change);

}  // namespace nurv

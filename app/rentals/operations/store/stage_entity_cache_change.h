#pragma once
// The offline-first write of one entity change: the cache row and its
// outbox event in one transaction, or neither. The cash writes and the
// booking writes of the rental changes share it.

#include "core/base/json.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class SqliteDatabase;

struct EntityCacheChange {
    Json payload = Json::object();
    std::string entityId;
    std::string entityType;
    std::int64_t revision = 1;
    // What the event carries; the payload when none.
    std::optional<Json> outboxPayload;
    std::string operation = "upsert";  // or "delete"
    std::optional<std::string> changedAt;
    // Merge into an unsent pending event of the entity when there is one.
    bool coalesce = true;
};

// Writes the row (for a delete: {"id": entity id} followed by the payload)
// and an outbox event with a new id, inside `openTransaction` when given,
// else in a transaction of its own. Any failure rolls both back (with an
// open transaction: fails it). Returns the stored event's id (an older
// pending event's when the change was merged into it).
std::string stageEntityCacheChange(BusinessOperationStore& store, const EntityCacheChange& change,
                                   SqliteDatabase* openTransaction = nullptr);

}  // namespace nurv

#pragma once
// Marks one cached entity deleted inside the caller's transaction: the row
// keeps its type and id, gets operation "delete", a revision one above the
// larger of its row's and payload's, and the change time; the analytics
// projection follows the change through the store's hook.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

class EntityCacheStore;

// `row` is the next_entity_cache row as read (entity_type, entity_id,
// payload_json, revision).
void markEntityCacheRowDeleted(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& changedAt,
                               const std::string& pointId, const Json& row);

}  // namespace nurv

#pragma once
// The writer of one entity row of a business operation: the operation's
// change time is the row's change and cache time, the operation's point is
// the row's point, and every derived column (business date, shift, parent,
// timeline) is kept current by the entity cache store.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <string>

namespace nurv {

void upsertProjectedEntityRow(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& entityId,
                              const std::string& entityType, const std::string& changedAt, const Json& payload,
                              const std::string& pointId, std::int64_t revision);

}  // namespace nurv

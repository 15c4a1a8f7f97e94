#pragma once
// The writer of one entity row of a business operation: the operation's
// change time is the row's change and cache time, the operation's point is
// the row's point, and every derived column (business date, shift, parent,
// timeline) is kept current by the entity cache store.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

void upsertProjectedEntityRow(EntityCacheStore& cache, SqliteDatabase& tx, const std::string& entityId,
                              const std::string& entityType, const std::string& changedAt, const Json& payload,
                              const std::string& pointId, std::int64_t revision);

// The business day of a cash row an operation writes: of its date when the
// payload has one (a date that gives no day, such as an empty text, gives
// none: the row is not moved to another day), else of its created_at, else
// of the change time.
std::optional<std::string> operationCashBusinessDate(const Json& payload, const std::string& changedAt);

}  // namespace nurv

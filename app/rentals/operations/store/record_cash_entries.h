#pragma once
// The cash rows of an operation: their ids checked before any write, then
// each entry written unchanged as a cash_operations row.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// Each id a lower-case server UUID, none repeated, none already cached.
void requireUniqueCashOperationIds(SqliteDatabase& tx, const Json& cashEntries);
void recordCashEntries(EntityCacheStore& cache, SqliteDatabase& tx, const Json& cashEntries, const std::string& pointId,
                       const std::string& occurredAt);

}  // namespace nurv

#pragma once
// Existence checks of an operation body on next_entity_cache, by primary key.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace nurv {

// The live row (operation not 'delete') of that type and id, or nothing.
std::optional<Json> findLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType,
                                           const std::string& entityId);
// The same row; StateError "Запись <type>/<id> не найдена в локальной базе.".
Json requireLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId);
// StateError "<type>/<id> already exists." when any row of that type and id
// exists, deleted rows included.
void requireEntityAbsent(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId);

}  // namespace nurv

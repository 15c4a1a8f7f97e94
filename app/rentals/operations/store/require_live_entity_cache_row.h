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
// The refusals staff read: the record named by recordTypeLabel (nothing of
// its type or id). "В локальной базе нет записи «прокат». Обновите данные и
// повторите." and "Запись «прокат» с таким номером уже есть в локальной
// базе.".
std::string missingEntityText(const std::string& entityType);
std::string presentEntityText(const std::string& entityType);
// The same row; StateError missingEntityText when there is none.
Json requireLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId);
// StateError presentEntityText when any row of that type and id exists,
// deleted rows included.
void requireEntityAbsent(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId);

}  // namespace nurv

#pragma once
// Decoded payloads of live next_entity_cache rows, one by id or many by ids,
// as the checks inside an operation's transaction read them.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The live row's payload; for business_operations its embedded staged
// payload when it has one. None for an absent id or row.
std::optional<Json> loadEntityPayload(SqliteDatabase& tx, const std::string& entityType,
                                      const std::optional<std::string>& entityId);
// Entity id to payload of the live rows among the ids (read 128 at a time).
std::map<std::string, Json> loadEntityPayloadsByIds(SqliteDatabase& tx, const std::string& entityType,
                                                    const std::vector<std::string>& ids);

}  // namespace nurv

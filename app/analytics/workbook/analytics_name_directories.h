#pragma once
// The directories that name the people and points of the financial workbook
// rows: user and employee names by id or local reference, point names by
// point id, read from the older read caches, the entity cache and the legacy
// points table; and the decoder of a cached payload. Identifiers and names
// are trimmed and never empty. Database errors reach the caller.

#include "core/base/json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

class SqliteDatabase;

using NameDirectory = std::map<std::string, std::string>;

// The payload as an object; an empty object for an absent text, a text that
// is no JSON and JSON that is no object.
Json decodePayloadMap(const std::optional<std::string>& payloadText);
// The same for a text that is there.
Json decodePayloadText(std::string_view payloadText);

// users_cache: fullname, else username, under the id and the local reference.
NameDirectory loadUserDisplayNames(SqliteDatabase& db);

// employees_cache names under the id and the local reference, then the
// entity cache's live employees (full_name, name, or last, first and middle
// name) under the entity id, replacing those.
NameDirectory loadEmployeeNames(SqliteDatabase& db);

// The entity cache's live rental points (name when present, else
// point_name), then the legacy points table for ids without a name yet.
NameDirectory loadPointNames(SqliteDatabase& db);

}  // namespace nurv

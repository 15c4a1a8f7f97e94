#pragma once
// The tenant directory's durable login generation: only the latest durable
// login of a device may move its change feed or its directory state. Both
// checks run inside the caller's write transaction.

#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kDirectoryLoginGenerationKey = "client_directory_login_generation";

// The stored generation: a canonical decimal from 1 to 2147483647
// ("directory_login_generation_missing" / "_corrupt").
std::int64_t readDirectoryLoginGeneration(SqliteDatabase& db);

// Without a generation: passes only while the device keeps no directory
// scope ("directory_login_generation_required"). With one: below 1 is an
// ArgumentError, else it must equal the stored one
// ("directory_login_generation_stale").
void requireDirectoryLoginGeneration(SqliteDatabase& db, const std::string& organizationId, const std::string& deviceId,
                                     std::optional<std::int64_t> localLoginGeneration);

}  // namespace nurv

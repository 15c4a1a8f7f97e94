#pragma once
// Readers of the pipeline store that raise its coded problem
// (NurvV3PilotDatabaseException) instead of a format error: integers,
// UTC timestamps, canonical UUIDs and entity types.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// An integer; else integer_invalid "<field> must be an integer.".
std::int64_t readPilotInteger(const Json& value, std::string_view field);

// A text that parses as a date-time with a zone (the result is UTC); else
// timestamp_invalid "<field> must be an explicit UTC timestamp.".
Instant readPilotUtcTimestamp(const Json& value, std::string_view field);

// The text trimmed and lower-cased, a canonical UUID (version 1-5, variant
// 8, 9, a or b); any other value counts as the empty text. Else
// uuid_invalid "<field> is not a canonical UUID.".
std::string requireCanonicalUuid(const Json& value, std::string_view field);
// Null kept, else as requireCanonicalUuid.
std::optional<std::string> readOptionalCanonicalUuid(const Json& value, std::string_view field);

// ^[a-z][a-z0-9_]{0,79}$; else entity_type_invalid.
void requirePilotEntityType(std::string_view entityType);

}  // namespace nurv

#pragma once
// Equality of two time values of operation payloads and snapshots: the same
// instant, and both written in UTC (with Z or an offset) or both in local
// time, so a local-time text never equals the UTC text of the same moment.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <optional>

namespace nurv {

// The trimmed text as an instant; none for a non-text or unreadable value.
std::optional<Instant> parseOperationTime(const Json& value);
// Two unreadable values are equal; one unreadable and one readable are not.
bool sameOperationTime(const Json& a, const Json& b);
bool sameOperationTime(const std::optional<Instant>& a, const std::optional<Instant>& b);

}  // namespace nurv

#pragma once
// The UTC times of the rental context and inventory snapshots: an ISO-8601
// date and time ending in "Z" or "+00:00", written back with three fraction
// digits (six with microseconds) and "Z".

#include "core/base/instant.h"
#include "core/base/json.h"

#include <optional>

namespace nurv {

// Nothing for a value that is not such a text.
std::optional<Instant> readSnapshotUtcTime(const Json& value);

}  // namespace nurv

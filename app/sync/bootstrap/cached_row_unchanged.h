#pragma once
// Whether a cached entity row already holds an incoming server row, so that
// an import can skip rewriting (and re-deriving) rows that come back unchanged.

#include "core/base/json.h"

namespace nurv {

// Deep equality of JSON values: numbers by value (1 equals 1.0), lists
// element by element in order, objects by their key sets whatever the key
// order, anything else by equality.
bool jsonValuesEqual(const Json& a, const Json& b);

// `cached` is a whole next_entity_cache row (all columns); `incoming` the
// server's row object. True when the cached row is an "upsert" of the same
// revision (cached unreadable 0, incoming missing 1), an equal payload, the
// same point and changed-at, and the derived columns that a write of the
// incoming row would give under the cached row's cached_at and entity_type.
bool isCachedEntityRowUnchanged(const Json& cached, const Json& incoming);

}  // namespace nurv

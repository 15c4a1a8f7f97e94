#pragma once
// The canonical JSON text of command fingerprints: keys sorted at every level
// and every number written as a real (5 becomes 5.0), so that a value that
// travelled as an integer and one that travelled as a real give one text.

#include "core/base/json.h"

#include <string>

namespace nurv {

// The value with every integer replaced by the equal real; objects and lists
// are rebuilt, other values copied.
Json numbersAsReals(const Json& value);

// canonicalJsonText of numbersAsReals(value) with the sorted-key rules.
std::string encodeJsonTextCanonical(const Json& value);

}  // namespace nurv

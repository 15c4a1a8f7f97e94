#pragma once
// The integer list rule of row values.

#include "core/json.h"

#include <cstdint>
#include <vector>

namespace nurv {

// A value that is no list (a text is no list) gives the empty list; else each
// element by the optional whole number rule, absent ones dropped, then
// repeated numbers dropped so that the first occurrence keeps its place.
std::vector<std::int64_t> coerceRowIntegerList(const Json& value);

}  // namespace nurv

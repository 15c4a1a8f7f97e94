#pragma once
// The text list rule of row values.

#include "core/json.h"

#include <string>
#include <vector>

namespace nurv {

// A value that is no list gives the empty list; else the trimmed text form
// of each element (absent ones count as empty), empty ones dropped, order and
// repetitions kept.
std::vector<std::string> coerceRowTextList(const Json& value);

}  // namespace nurv

#pragma once
// Reading a money amount or quantity that a server answer may send as a
// number or as a decimal text in either notation (12.5 or "12,5").

#include "core/base/json.h"

#include <optional>

namespace nurv {

// A number (not a boolean) gives its value; any other value is taken in its
// text form, trimmed, with commas replaced by points, and read as a decimal
// number. Nothing for text that does not read, for an absent (null) value
// and for values that are not finite.
std::optional<double> parseStatedNumber(const Json& value);

}  // namespace nurv

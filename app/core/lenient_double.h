#pragma once
// The shared lenient amount reader: numbers, and numeric texts with a decimal
// comma or point.

#include "core/json.h"

#include <optional>
#include <string_view>

namespace nurv {

// A number as a real number; otherwise the text form (null counts as "0")
// with every comma replaced by a point, read as a decimal real number; 0 when
// it does not read. Never fails: "12,5" gives 12.5, "1,234.5" and true give 0.
double toDoubleLenient(const Json& value);

// A decimal real number: optional sign, digits with an optional point (1.,
// .5 and 1.5 read), optional exponent, white space around it; "NaN" and
// "Infinity" with an optional sign. Nothing for other text.
std::optional<double> parseDecimalReal(std::string_view text);

}  // namespace nurv

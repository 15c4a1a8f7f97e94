#pragma once
// Reading a decimal real number from text, as the lenient readers do.

#include "core/base/json.h"

#include <optional>
#include <string_view>

namespace nurv {

// A decimal real number: optional sign, digits with an optional point (1.,
// .5 and 1.5 read), optional exponent, white space around it; "NaN" and
// "Infinity" with an optional sign. Nothing for other text.
std::optional<double> parseDecimalReal(std::string_view text);

}  // namespace nurv

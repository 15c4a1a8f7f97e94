/*
 * Turns a loosely typed JSON value into a finite double or nothing.
 */
#include "core/json/amount_value.h"

#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <cmath>

namespace nurv {

std::optional<double> parseStatedNumber(const Json& value) {
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        std::string text = trimText(jsonTextForm(value));
        // Every comma becomes a point, so "1,234" reads as 1.234, not as a thousand.
        std::replace(text.begin(), text.end(), ',', '.');
        number = parseDecimalReal(text);
    }
    if (number && !std::isfinite(*number)) return std::nullopt;
    return number;
}

}  // namespace nurv

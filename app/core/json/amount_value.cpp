#include "core/json/amount_value.h"

#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <cmath>

namespace nurv {

std::optional<double> parseAmountValue(const Json& value) {
    std::optional<double> amount;
    if (value.is_number()) {
        amount = value.get<double>();
    } else {
        std::string text = trimText(jsonTextForm(value));
        std::replace(text.begin(), text.end(), ',', '.');
        amount = parseDecimalReal(text);
    }
    if (amount && !std::isfinite(*amount)) return std::nullopt;
    return amount;
}

}  // namespace nurv

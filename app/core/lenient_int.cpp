#include "core/lenient_int.h"

#include "core/value_coercion.h"
#include "core/value_text_form.h"

#include <cmath>

namespace nurv {

std::int64_t toIntLenient(const Json& value, std::int64_t fallback) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(INT64_MAX) ? fallback : static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // 2^63 is the first double beyond the range; NaN fails both tests.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return fallback;
        return static_cast<std::int64_t>(number);
    }
    return parseDecimalInteger(valueTextForm(value)).value_or(fallback);
}

}  // namespace nurv

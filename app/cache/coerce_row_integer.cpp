/*
 * Reads whole numbers from JSON values in two ways: the strict pair parses the text form, while
 * the lenient pair and the id rule go through `toIntLenient`.
 */
#include "cache/coerce_row_integer.h"

#include "cache/row_text_form.h"
#include "core/lenient_numbers.h"
#include "core/text.h"
#include "core/value_coercion.h"

namespace nurv {

std::int64_t coerceRowInteger(const Json& value) {
    if (value.is_number_integer()) return tryCoerceToInteger(value).value_or(0);
    const std::string text = value.is_null() ? std::string("0") : rowTextForm(value);
    return parseDecimalIntegerText(text).value_or(0);
}

std::optional<std::int64_t> coerceRowIntegerOrNull(const Json& value) {
    // Blank text is absent, but text such as "abc" is present and gives 0.
    if (value.is_null() || isBlank(rowTextForm(value))) return std::nullopt;
    return coerceRowInteger(value);
}

std::int64_t coerceRowIntegerLenient(const Json& value) { return toIntLenient(value, 0); }

std::optional<std::int64_t> coerceRowIntegerOrNullLenient(const Json& value) {
    if (value.is_null() || isBlank(rowTextForm(value))) return std::nullopt;
    return toIntLenient(value, 0);
}

std::optional<std::int64_t> coerceRowIdOrNull(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string() && isBlank(value.get_ref<const std::string&>())) return std::nullopt;
    const std::int64_t id = toIntLenient(value, 0);
    // Zero means no id here, so unparsable text ends up absent as well, unlike in the optional
    // number rules above.
    if (id == 0) return std::nullopt;
    return id;
}

}  // namespace nurv

/*
 * Decides a flag by the JSON type first and by normalized text last, so the number 2 is true while
 * the text "2" is false.
 */
#include "cache/coerce_row_bool.h"

#include "cache/row_text_form.h"
#include "core/text.h"

namespace nurv {

bool coerceRowBool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    const std::string key = normalizedKey(rowTextForm(value));
    return key == "1" || key == "true" || key == "yes" || key == "да";
}

}  // namespace nurv

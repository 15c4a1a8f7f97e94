/*
 * Treats a non-object answer, an absent key and a value of blanks alike: each ends as empty text
 * and throws, so callers get non-empty trimmed text.
 */
#include "rentals/operations/contracts/require_json_text_field.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

std::string requireJsonTextField(const Json& object, const std::string& key) {
    const auto found = object.is_object() ? object.find(key) : object.end();
    const std::string text =
        object.is_object() && found != object.end() ? trimText(jsonTextForm(*found)) : std::string();
    if (text.empty()) throw FormatError("Отсутствует поле " + key);
    return text;
}

}  // namespace nurv

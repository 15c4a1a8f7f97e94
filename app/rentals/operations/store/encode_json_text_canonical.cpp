/*
 * Rebuilds a JSON value with its integers turned into doubles, recursing through objects and
 * lists, and hands the result to the canonical writer.
 */
#include "rentals/operations/store/encode_json_text_canonical.h"

#include "core/json/canonical_json.h"

namespace nurv {

Json numbersAsReals(const Json& value) {
    if (value.is_number_integer()) {
        // Unsigned values are read separately because one above the int64 maximum, such as
        // 18446744073709551615, would turn negative if read as int64.
        return value.is_number_unsigned() ? Json(static_cast<double>(value.get<std::uint64_t>()))
                                          : Json(static_cast<double>(value.get<std::int64_t>()));
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, member] : value.items()) out[key] = numbersAsReals(member);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) out.push_back(numbersAsReals(element));
        return out;
    }
    return value;
}

std::string encodeJsonTextCanonical(const Json& value) {
    return canonicalJsonText(numbersAsReals(value), CanonicalJsonRules::sortedKeys);
}

}  // namespace nurv

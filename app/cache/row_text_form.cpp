/*
 * Looks up row members and writes them out as text, with a missing key treated as null throughout.
 */
#include "cache/row_text_form.h"

namespace nurv {

const Json& rowValue(const Json& row, std::string_view key) {
    // Static, so the returned reference stays valid when the key is missing; otherwise it points
    // into the row.
    static const Json kNull;
    const Json* value = findMember(row, key);
    return value ? *value : kNull;
}

bool rowHasKey(const Json& row, std::string_view key) { return findMember(row, key) != nullptr; }

const Json& rowValueEither(const Json& row, std::string_view first, std::string_view second) {
    const Json& value = rowValue(row, first);
    return value.is_null() ? rowValue(row, second) : value;
}

std::string rowTextForm(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    // Texts have returned above because dump would add quotes and escapes to them.
    return value.dump();
}

std::string rowTextOr(const Json& value, std::string_view fallback) {
    return value.is_null() ? std::string(fallback) : rowTextForm(value);
}

std::optional<std::string> rowTextOrAbsent(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return rowTextForm(value);
}

}  // namespace nurv

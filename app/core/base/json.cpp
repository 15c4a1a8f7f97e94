#include "core/base/json.h"

#include "core/base/value_text_form.h"

namespace nurv {

const Json* findMember(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::optional<std::string> memberString(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

std::optional<std::int64_t> memberInteger(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr) return std::nullopt;
    if (member->is_number_unsigned() && member->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    if (member->is_number_integer()) return member->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> memberNumber(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr || !member->is_number()) return std::nullopt;
    return member->get<double>();
}

std::optional<bool> memberBool(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr || !member->is_boolean()) return std::nullopt;
    return member->get<bool>();
}

std::optional<std::string> memberText(const Json& value, std::string_view key) {
    const Json* member = findMember(value, key);
    if (member == nullptr || member->is_null()) return std::nullopt;
    return valueTextForm(*member);
}

std::optional<Json> tryParseJson(std::string_view text) {
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace nurv

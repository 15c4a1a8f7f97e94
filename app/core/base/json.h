#pragma once
// The JSON value type of the whole application. Ordered objects keep the
// insertion order of keys, and integers stay apart from reals (1 vs 1.0).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

using Json = nlohmann::ordered_json;

// The member `key` of an object, or nullptr when `value` is no object or has
// no such member.
const Json* findMember(const Json& value, std::string_view key);

// Typed reads of one member that return nothing when the member is missing,
// null or of another JSON type. No conversion between types is made; lenient
// conversions live with the value rules that need them.
std::optional<std::string> memberString(const Json& value, std::string_view key);
std::optional<std::int64_t> memberInteger(const Json& value, std::string_view key);
std::optional<double> memberNumber(const Json& value, std::string_view key);  // integer or real
std::optional<bool> memberBool(const Json& value, std::string_view key);

// The text form of a loosely typed member: a string's own text, numbers and
// booleans as JSON writes them (12, 12.0, true), lists and objects as compact
// JSON text; nothing when the member is missing or null.
std::optional<std::string> memberText(const Json& value, std::string_view key);

// Parses JSON text; nothing for text that is not JSON.
std::optional<Json> tryParseJson(std::string_view text);

}  // namespace nurv

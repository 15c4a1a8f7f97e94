#pragma once
// The JSON value type of the whole application. Ordered objects keep the
// insertion order of keys, and integers stay apart from reals (1 vs 1.0).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nurv {

using Json = nlohmann::ordered_json;

}  // namespace nurv

// The JSON library's classes for nurv::Json are compiled once, in
// json_instances.cpp, instead of in every source that uses a value: a
// source then calls them as it calls the standard library's strings.
// The parsers cover the readers of contiguous text (std::string,
// std::string_view, QByteArray, C strings).
namespace nlohmann::detail {
using JsonTextInput = iterator_input_adapter<const char*>;
using JsonStringInput = iterator_input_adapter<std::string::const_iterator>;
}  // namespace nlohmann::detail

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template class nlohmann::ordered_map<std::string, nurv::Json, std::less<>,
                                            std::allocator<std::pair<const std::string, nurv::Json>>>;
extern template class std::vector<nurv::Json>;
extern template class nlohmann::detail::iter_impl<const nurv::Json>;
extern template class nlohmann::detail::json_ref<nurv::Json>;
extern template class nlohmann::detail::serializer<nurv::Json>;
extern template class nlohmann::detail::json_sax_dom_parser<nurv::Json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<nurv::Json>;
extern template class nlohmann::detail::lexer<nurv::Json, nlohmann::detail::JsonTextInput>;
extern template class nlohmann::detail::lexer<nurv::Json, nlohmann::detail::JsonStringInput>;
extern template class nlohmann::detail::parser<nurv::Json, nlohmann::detail::JsonTextInput>;
extern template class nlohmann::detail::parser<nurv::Json, nlohmann::detail::JsonStringInput>;

namespace nurv {

// The member `key` of an object, or nullptr when `value` is no object or has
// no such member.
const Json* findMember(const Json& value, std::string_view key);

// Typed reads of one member that return nothing when the member is missing,
// null or of another JSON type. No conversion between types is made; lenient
// conversions live with the value rules that need them.
std::optional<std::string> memberString(const Json& value, std::string_view key);
std::optional<std::int64_t> memberInteger(const Json& value, std::string_view key);
std::optional<bool> memberBool(const Json& value, std::string_view key);

// The text form of a loosely typed member: a string's own text, numbers and
// booleans as JSON writes them (12, 12.0, true), lists and objects as compact
// JSON text; nothing when the member is missing or null.
std::optional<std::string> memberText(const Json& value, std::string_view key);

// Parses JSON text; nothing for text that is not JSON. A value of any depth
// is taken: a reader of outside text bounds the depth first
// (jsonNestsDeeperThan), or reads it only in place, since a deep value
// overflows the stack when it is copied or printed.
std::optional<Json> tryParseJson(std::string_view text);

// Reads the members of an object's text that `keys` names (no two alike)
// into `values` at the keys' places, setting `present` there; the other
// members are read past. A text value read into a place that holds a text
// reuses its room, so that a reader of many payloads allocates little.
// False where tryParseJson's own plain reader would not read the whole text
// as an object (a repeated key, an odd number, anything the library alone
// reads): the caller then parses the text whole. Where it is true, each
// value is the one tryParseJson gives that member.
bool readJsonObjectMembers(std::string_view text, std::span<const std::string_view> keys, std::span<Json> values,
                           std::span<char> present);

// Whether the arrays and objects of `text` nest more than `limit` levels
// deep. Strings are skipped with their escapes; the text need not be valid
// JSON, so that it can be checked before the parser (whose values copy and
// print recursively) takes it.
bool jsonNestsDeeperThan(std::string_view text, int limit);

}  // namespace nurv

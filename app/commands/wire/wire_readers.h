#pragma once
// Strict readers of the pipeline's server answers. Each refusal is a
// ContractFormatError whose message is the field name followed by a fixed
// suffix, unless a whole message is named.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::size_t kWireMaxCanonicalBytes = 4194304;

Json readJsonArrayField(const Json& value, std::string_view field);
std::vector<std::string> readStrictStringList(const Json& value, std::string_view field);
std::optional<Instant> readOptionalIsoUtcTimestampField(const Json& value, std::string_view field);
std::optional<std::int64_t> readOptionalIntegerField(const Json& value, std::string_view field);
std::optional<std::string> readOptionalStringField(const Json& value, std::string_view field);
std::string readSha256HexField(const Json& value, std::string_view field);
const Json& requireJsonObjectValue(const Json& value, std::string_view label);
// The whole message "response keys do not match its contract".
void requireResponseKeySet(const Json& object, const std::vector<std::string_view>& keys);
// Trimmed, a canonical UUID; else ArgumentError "<name> must be a lowercase UUID".
std::string requireLowercaseUuidArgument(std::string_view value, std::string_view name);
// "large response exceeds 4 MiB" past 4194304 canonical bytes.
void requireCanonicalJsonWithin4MiB(const Json& value);
// 1..160 code points, else field + " must be a non-empty string <=160".
std::string readProblemText(const Json& value, std::string_view field);

}  // namespace nurv

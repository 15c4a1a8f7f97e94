#pragma once
// Strict readers for the JSON documents exchanged with the server or kept on
// disk under a fixed contract. Each takes the value and the field name that
// its message names, and returns the typed value or raises a
// ContractFormatError whose text is the field name followed by the refusal
// (for the field grant_id: "grant_id must be a string"). No reader returns a
// default.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

[[noreturn]] void throwContractFormatError(const std::string& message);

std::string readStringField(const Json& value, std::string_view field);
// Null gives nothing; anything else must be a string.
std::optional<std::string> readOptionalContractValue(const Json& value, std::string_view field);
// An integer of 64 bits; reals (even integral ones) are refused.
std::int64_t readIntegerField(const Json& value, std::string_view field);
void requireIntegerInRange(std::int64_t value, std::int64_t min, std::int64_t max, std::string_view field);
bool readBoolField(const Json& value, std::string_view field);
// A copy of an object, members in their order.
Json readJsonObjectField(const Json& value, std::string_view field);
// The object's key set must equal the contract's: every contract key present
// and exactly as many keys as the contract lists.
void requireExactObjectKeys(const Json& object, const std::vector<std::string_view>& contractKeys);

// Lower-case UUID text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits
// 0-9a-f only, any version).
bool isLowercaseUuidText(std::string_view text);
// A lowercase UUID of version 1 to 5 and variant 8, 9, a or b.
bool isLowercaseVersionedUuidText(std::string_view text);
std::string readLowercaseUuidField(const Json& value, std::string_view field);
std::string readCanonicalUuidField(const Json& value, std::string_view field);

// Money: an optional "-", one or more digits, "." and exactly two digits, at
// most 32 code points.
void requireMoneyText(std::string_view text, std::string_view field);
void requireMaxCodePoints(std::string_view text, std::size_t limit, std::string_view field);
void requireOptionalMaxCodePoints(const std::optional<std::string>& text, std::size_t limit, std::string_view field);

}  // namespace nurv

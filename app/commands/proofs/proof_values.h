#pragma once
// Value comparisons of the result proofs. A payload value matches only a
// value of the same JSON type: a text only the same text, an integer only
// the same integer (1.0 is no integer); "none" is a member that is absent
// or null. Money in authoritative payloads is roubles text.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// k div 100, ".", k mod 100 as two digits: 150000 gives "1500.00". Only for
// amounts of 0 or more.
std::string formatKopecks(std::int64_t kopecks);

// The roubles of an amount of 0 or more as its shortest decimal text:
// 15000 gives "150", 15050 "150.5", 15055 "150.55".
std::string shortestRoublesText(std::int64_t kopecks);

// Equal values of equal JSON types at every level; object members compare
// by key whatever their order.
bool sameJsonValue(const Json& left, const Json& right);

bool memberIsNone(const Json& object, std::string_view key);
bool memberIsText(const Json& object, std::string_view key, std::string_view expected);
bool memberIsInteger(const Json& object, std::string_view key, std::int64_t expected);
// A non-empty text.
bool memberIsNonEmptyText(const Json& object, std::string_view key);
// None when the expected value is null, else the same value.
bool memberMatches(const Json& object, std::string_view key, const Json& expected);
// The text of an optional value, null for none.
Json optionalTextJson(const std::optional<std::string>& text);

// A text read as an ISO-8601 date-time that names the same microsecond as
// `expected` once converted to UTC.
bool memberIsInstant(const Json& object, std::string_view key, const Instant& expected);
// A text that parses as an ISO-8601 date-time.
bool memberIsParsableTime(const Json& object, std::string_view key);
// A text ending in "Z" or "+00:00" that parses to `expected`.
bool memberIsUtcInstant(const Json& object, std::string_view key, const Instant& expected);

// The member as an integer, or nothing for any other value.
std::optional<std::int64_t> integerValue(const Json& value);

}  // namespace nurv

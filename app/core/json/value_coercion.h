#pragma once
// Lenient reading of integers from database rows and server values, and the
// non-empty check of configuration and credential values.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// A decimal integer with an optional sign and white space around it;
// nothing for other text and for numbers outside the 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// An integer as it is; another number truncated toward zero; anything else
// by its text (a string's own text, "null", "true", ...) parsed as a decimal
// integer. Text that is no integer, and numbers outside the 64-bit range,
// raise a FormatError.
std::int64_t coerceToInteger(const Json& value);

// As coerceToInteger, but 0 where that raises.
std::int64_t coerceToIntegerOrZero(const Json& value);

// As coerceToInteger, but nothing where that raises.
std::optional<std::int64_t> tryCoerceToInteger(const Json& value);

// A decimal integer with an optional sign and white space around it;
// nothing for any other text and for numbers outside the 64-bit range.
std::optional<std::int64_t> parseDecimalIntegerText(std::string_view text);

// coerceToInteger of the row's column (a missing column reads as null).
std::int64_t readRowInteger(const Json& row, std::string_view column);

// The single value of queries such as counts: the first column of the first
// row, 0 when there is none or it is null.
std::int64_t firstColumnAsInteger(const std::vector<Json>& rows);

// The trimmed text; an ArgumentError "<name> must not be empty" when nothing
// is left.
std::string requireNonEmptyText(std::string_view text, std::string_view name);

}  // namespace nurv

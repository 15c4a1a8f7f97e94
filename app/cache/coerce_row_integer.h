#pragma once
// The whole number rules of row values. None of them fails.

#include "core/json.h"

#include <cstdint>
#include <optional>

namespace nurv {

// Whole number from text: a whole number as it is; anything else by its text
// form (absent counts as "0") parsed as a decimal whole number, so that 3.0,
// "3.5" and true give 0; unparsable gives 0.
std::int64_t coerceRowInteger(const Json& value);

// As coerceRowInteger, but absent when the value is absent or its text form
// is blank.
std::optional<std::int64_t> coerceRowIntegerOrNull(const Json& value);

// Whole number: a whole number as it is, another number cut toward zero,
// else the text form parsed; 0 when absent or unparsable.
std::int64_t coerceRowIntegerLenient(const Json& value);

// As coerceRowIntegerLenient, but absent when the value is absent or its
// text form is blank (an unparsable text gives 0, not absent).
std::optional<std::int64_t> coerceRowIntegerOrNullLenient(const Json& value);

// Absent when the value is absent or a blank text; else the whole number
// rule, and absent when that gives 0.
std::optional<std::int64_t> coerceRowIdOrNull(const Json& value);

}  // namespace nurv

#pragma once
// Lenient readers of two kinds of dashboard task fields: a revision that
// falls back to 1, and a list of distinct texts with a single-text fallback.

#include "core/base/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

// An integer as it is; another number rounded to the nearest whole number
// (halves away from zero); anything else (empty text when missing) parsed as
// a whole number; 1 when that fails.
std::int64_t readIntegerOrOne(const Json* value);

// The list's elements as trimmed texts, in order, without empty ones and
// repeats; when that gives nothing, the trimmed fallback text alone (or no
// text when it is empty). A value that is not a list counts as empty.
std::vector<std::string> readDistinctTexts(const Json* listValue, const Json* fallbackValue);

}  // namespace nurv

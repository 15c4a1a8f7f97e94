#pragma once
// The shared lenient whole-number reader with a fallback.

#include "core/json.h"

#include <cstdint>

namespace nurv {

// An integer as it is; another number cut toward zero; anything else by its
// text form (null counts as empty) parsed as a decimal whole number with an
// optional sign and white space around it; `fallback` when that fails (a
// text with a decimal point or comma, a boolean, a number beyond 64 bits).
std::int64_t toIntLenient(const Json& value, std::int64_t fallback = 0);

}  // namespace nurv

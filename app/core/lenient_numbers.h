#pragma once
// The lenient number readers of analytics facts and row records: they turn
// whatever a server or an old row holds into a number and never fail.

#include "core/json.h"

#include <cstdint>

namespace nurv {

// A number as a real number; else its text form (null counts as "0") with
// every comma read as a point, parsed as a real number; 0 when that fails or
// gives no finite number.
double toDoubleLenient(const Json& value);

// A whole number as it is; another number cut toward zero; else its text
// form parsed as a decimal whole number; `fallback` when the value is null
// or none of these works.
std::int64_t toIntLenient(const Json& value, std::int64_t fallback = 0);

}  // namespace nurv

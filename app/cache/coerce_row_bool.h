#pragma once
// The flag rule of row values.

#include "core/json.h"

namespace nurv {

// A boolean as it is; a number is true unless it equals 0; else the text
// form, trimmed and lower-cased, is true for "1", "true", "yes" and "да".
// Absent and everything else are false.
bool coerceRowBool(const Json& value);

}  // namespace nurv

#pragma once
// The text form of a row or payload value, as the lenient readers compare
// and parse it.

#include "core/base/json.h"

#include <string>

namespace nurv {

// A text as it is; an integer in decimal; a real number in the shortest form
// that reads back to it, always with a fraction for whole values (12.0), in
// exponent form below 0.000001 and from 10^21 on (1e-7, 1.5e+21), "NaN",
// "Infinity", "-Infinity"; true and false; null gives the empty text; lists,
// objects and byte strings their JSON text.
std::string valueTextForm(const Json& value);

// The real-number part of valueTextForm.
std::string realNumberText(double number);

}  // namespace nurv

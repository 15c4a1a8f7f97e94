#pragma once
// A count as a person reads it: the number and the noun's form for it.

#include <string>

namespace nurv {

// The count, a blank and the form `russianPlural` picks for it: "1 строка",
// "4 строки", "5 строк". Every count a person reads is written through it
// (scripts/check-plurals finds a count written with one fixed form).
std::string russianCount(long long count, const std::string& one, const std::string& few, const std::string& many);

}  // namespace nurv

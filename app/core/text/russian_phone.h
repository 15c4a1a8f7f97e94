#pragma once
// The canonical form of a Russian phone number, used for storage, search and
// comparison everywhere a client's phone appears.

#include <string>
#include <string_view>

namespace nurv {

// Keeps the digits: ten digits give "+7" and the digits, eleven starting
// with 8 give "+7" and the last ten, eleven starting with 7 give "+" and the
// digits; anything else gives the input trimmed, unchanged otherwise.
std::string normalizeRussianPhone(std::string_view phone);

// True when the canonical form is "+7" followed by ten digits.
bool isValidRussianPhone(std::string_view phone);

}  // namespace nurv

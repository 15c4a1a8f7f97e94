#pragma once
// The canonical form of a Russian phone number, used for storage, search and
// comparison everywhere a client's phone appears.

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Keeps the digits: ten digits give "+7" and the digits, eleven starting
// with 8 give "+7" and the last ten, eleven starting with 7 give "+" and the
// digits; anything else gives the input trimmed, unchanged otherwise.
std::string normalizeRussianPhone(std::string_view phone);

// The digit forms a typed phone is searched by: its digits and, when there
// are at least four beginning with the domestic 8, the same with the
// country code 7 instead ("8 (999) 123" gives "8999123" and "7999123"). Nothing unless the text
// holds a digit and otherwise only "+", "(", ")", "-", "." and blanks.
std::vector<std::string> typedPhoneDigitForms(std::string_view text);

// The digits of the canonical form (a stored phone as searches compare it).
std::string canonicalPhoneDigits(std::string_view phone);

// True when the canonical form is "+7" followed by ten digits.
bool isValidRussianPhone(std::string_view phone);

}  // namespace nurv

#pragma once
// The money forms of cash commands: kopeck rounding, the lenient decimal
// reader of money fields and the texts and JSON numbers amounts are written
// as.

#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

// x rounded to kopecks on its decimal value (its shortest round-trip text),
// halves away from zero: 1.005 gives 1.01.
double roundToKopecks(double x);

// None for an absent, null or blank value; else its text with "," read as
// "." as a decimal; none when unreadable, infinite or not a number.
std::optional<double> parseLenientDecimal(const Json& value);

// "1500" for a whole amount, else two decimals ("1500.50").
std::string moneyNumberText(double x);

// roundToKopecks of x: a JSON integer when whole, else a decimal.
Json moneyJsonNumber(double x);
// The same JSON number from the kopecks: 150000 gives 1500, 150050 1500.5.
Json moneyJsonNumber(Money amount);

}  // namespace nurv

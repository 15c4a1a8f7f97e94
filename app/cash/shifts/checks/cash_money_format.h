#pragma once
// The money forms of cash commands: the lenient decimal reader of money
// fields and the texts and JSON numbers amounts are written as.

#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

// None for an absent, null or blank value; else its text with "," read as
// "." as a decimal; none when unreadable, infinite or not a number.
std::optional<double> parseLenientDecimal(const Json& value);
// parseLenientDecimal of an amount in roubles, to the kopeck
// (Money::fromRoubles: held at the bound); none where it reads none.
std::optional<Money> parseLenientMoney(const Json& value);

// "1500" for a whole amount, else two decimals ("1500.50"). The readers
// refuse or hold an amount past the bound of Money where they read it, so
// every amount here is within it.
std::string moneyNumberText(Money amount);

// The amount as a JSON number: an integer when whole, else a decimal:
// 150000 kopecks give 1500, 150050 give 1500.5.
Json moneyJsonNumber(Money amount);

}  // namespace nurv

#pragma once
// Money at the edge of the program: a server's or a store's amount read as
// Money, and Money written into a payload.

#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>

namespace nurv {

// The one strict reader of money a server or a store sends: parseStatedNumber
// (a number, or a decimal text with a point or a comma) taken exactly to the
// kopeck by exactMoneyOf: 0.30000000000000004 and "0,3" are 30 kopecks,
// "120.00" and 120 are 12 000, and more decimals round to kopecks once, as
// Money::fromRoubles does. Nothing where parseStatedNumber gives nothing
// (null, NaN, infinities, no number) and for an amount past
// kMaxMoneyKopecks either way.
std::optional<Money> parseExactMoney(const Json& value);

// The amount as a JSON real number in roubles, the form the cash rows have
// always carried: 1500 ₽ is 1500.0, 250,50 ₽ is 250.5.
Json moneyJsonReal(Money amount);

}  // namespace nurv

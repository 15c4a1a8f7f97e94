#pragma once
// Shares and averages of money in whole kopecks.

#include "core/text/money.h"

#include <cstdint>

namespace nurv {

// The share of an amount that part is of whole (amount × part / whole), to
// the nearest kopeck, halves away from zero; 0 when whole is not above 0.
// part is held to 0..whole, so the share never exceeds the amount.
std::int64_t shareOfKopecks(std::int64_t amount, std::int64_t part, std::int64_t whole);

// A sum of percentage shares of money amounts (commissions, a partner's
// part): each amount's kopecks times its percent, added in hundredths of a
// kopeck, and rounded to kopecks once at the end (halves away from zero), so
// 10 % of 0,05 ₽ twice is 0,01 ₽, not 0,02 ₽.
class MoneyShareTotal {
public:
    MoneyShareTotal& add(Money amount, double percent);
    // The sum rounded once; zero where a percent was not finite.
    Money total() const;

private:
    double hundredths_ = 0;
};

// The average of amounts that sum to `sum` over `count` of them, rounded
// once to kopecks (halves away from zero): 10,01 ₽ over 2 give 5,01 ₽. Zero
// for a count below 1.
Money averageOf(Money sum, std::int64_t count);

}  // namespace nurv

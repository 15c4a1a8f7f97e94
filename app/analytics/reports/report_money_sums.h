#pragma once
// Sums of the report figures that one rounding closes: percentage shares of
// amounts (the staff's commissions) and the average of amounts (a check).

#include "core/text/money.h"

#include <cstdint>

namespace nurv {

// A sum of percentage shares of amounts: each amount's kopecks times its
// percent added in hundredths of a kopeck, rounded to kopecks once at the
// end (halves away from zero), so 10 % of 0,05 ₽ twice is 0,01 ₽, not
// 0,02 ₽. A sum that is no finite number (a percent that is none) is 0.
class MoneyShareTotal {
public:
    MoneyShareTotal& add(Money amount, double percent) {
        hundredths_ += static_cast<double>(amount.kopecks()) * percent;
        return *this;
    }
    Money total() const;

private:
    double hundredths_ = 0;
};

// The average of amounts that sum to `total` over `count` of them, rounded
// once to kopecks (halves away from zero): 10,01 ₽ over 2 give 5,01 ₽. Zero
// for a count below 1.
Money averageOfAmounts(Money total, std::int64_t count);

}  // namespace nurv

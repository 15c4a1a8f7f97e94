/*
 * Closes sums of money with a single rounding to kopecks, halves away from zero.
 */
#include "analytics/reports/report_money_sums.h"

#include <cmath>

namespace nurv {

Money MoneyShareTotal::total() const {
    if (!std::isfinite(hundredths_)) return Money();
    return Money::fromKopecks(std::llround(hundredths_ / 100.0));
}

Money averageOfAmounts(Money total, std::int64_t count) {
    if (count < 1) return Money();
    const std::int64_t kopecks = total.kopecks();
    std::int64_t quotient = kopecks / count;
    const std::int64_t rest = kopecks % count;
    // Doubled as unsigned so that a large rest cannot overflow: -1001 over 2 gives -500 rest -1,
    // and 2 >= 2 moves it to -501.
    const std::uint64_t twiceRest = 2 * static_cast<std::uint64_t>(rest < 0 ? -rest : rest);
    if (twiceRest >= static_cast<std::uint64_t>(count)) quotient += kopecks < 0 ? -1 : 1;
    return Money::fromKopecks(quotient);
}

}  // namespace nurv

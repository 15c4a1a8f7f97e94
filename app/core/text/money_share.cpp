/*
 * Divides money in kopecks and rounds each result once, halves away from zero. MoneyShareTotal
 * keeps its running sum unrounded, and total() reads it without changing it, so more amounts may
 * be added afterwards.
 */
#include "core/text/money_share.h"

#include <algorithm>
#include <cmath>

namespace nurv {

std::int64_t shareOfKopecks(std::int64_t amount, std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return 0;
    part = std::clamp<std::int64_t>(part, 0, whole);
    // In long double: the amounts are bounded, their product need not fit in int64.
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(amount) * part / whole));
}

MoneyShareTotal& MoneyShareTotal::add(Money amount, double percent) {
    hundredths_ += static_cast<double>(amount.kopecks()) * percent;
    return *this;
}

Money MoneyShareTotal::total() const {
    if (!std::isfinite(hundredths_)) return Money();
    return Money::fromKopecks(std::llround(hundredths_ / 100.0));
}

Money averageOf(Money sum, std::int64_t count) {
    if (count < 1) return Money();
    const std::int64_t kopecks = sum.kopecks();
    std::int64_t quotient = kopecks / count;
    const std::int64_t rest = kopecks % count;
    // The average moves away from zero when twice the remainder reaches count: -1001 over 2 leaves
    // -500 and rest -1, and 2 >= 2 gives -501. Unsigned, because the doubled remainder may pass
    // int64.
    const std::uint64_t twiceRest = 2 * static_cast<std::uint64_t>(rest < 0 ? -rest : rest);
    if (twiceRest >= static_cast<std::uint64_t>(count)) quotient += kopecks < 0 ? -1 : 1;
    return Money::fromKopecks(quotient);
}

}  // namespace nurv

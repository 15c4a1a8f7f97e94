#include "core/text/money.h"

#include "core/base/errors.h"
#include "core/text/hundredths.h"

#include <cmath>
#include <limits>

namespace nurv {

namespace {

[[noreturn]] void refuseMoneyOverflow() { throw ArgumentError("Money: the result is past the range of kopecks."); }

}  // namespace

Money Money::fromRoubles(double roubles) { return Money(hundredthsOf(roubles)); }

Money Money::operator-() const {
    if (kopecks_ == std::numeric_limits<std::int64_t>::min()) refuseMoneyOverflow();
    return Money(-kopecks_);
}

Money& Money::operator+=(Money other) {
    if (__builtin_add_overflow(kopecks_, other.kopecks_, &kopecks_)) refuseMoneyOverflow();
    return *this;
}

Money& Money::operator-=(Money other) {
    if (__builtin_sub_overflow(kopecks_, other.kopecks_, &kopecks_)) refuseMoneyOverflow();
    return *this;
}

Money Money::times(std::int64_t count) const {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(kopecks_, count, &product)) refuseMoneyOverflow();
    return Money(product);
}

Money Money::percentShare(double percent) const {
    if (!std::isfinite(percent)) throw ArgumentError("Money: the percent is not a finite number.");
    // Hundredths of a kopeck, rounded to kopecks once.
    const double kopecks = std::round(static_cast<double>(kopecks_) * percent / 100.0);
    // 2^63 as a double: the first value past the range of int64.
    constexpr double kPastInt64 = 9223372036854775808.0;
    if (!(kopecks < kPastInt64 && kopecks >= -kPastInt64)) refuseMoneyOverflow();
    return Money(static_cast<std::int64_t>(kopecks));
}

std::optional<Money> exactMoneyOf(double roubles) {
    if (!std::isfinite(roubles)) return std::nullopt;
    // Compared before counting: fromRoubles holds an amount past the bound
    // at it, which a reader must refuse rather than take.
    constexpr double kBound = static_cast<double>(kMaxMoneyKopecks) / 100.0;
    if (roubles > kBound || roubles < -kBound) return std::nullopt;
    return Money::fromRoubles(roubles);
}

}  // namespace nurv

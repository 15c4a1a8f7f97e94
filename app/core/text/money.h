#pragma once
// Money as one value: a whole count of kopecks, signed. It converts from and
// to a double only through the named functions below, so that a rounding or
// a comparison of money is never written on a double again; a double stays
// only where a number is no money (a percent, a rate, hours).

#include "core/text/money_format.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class Money {
public:
    // Zero.
    constexpr Money() = default;

    static constexpr Money fromKopecks(std::int64_t kopecks) { return Money(kopecks); }
    // The largest amount the readers take either way (kMaxMoneyKopecks).
    static constexpr Money bound() { return Money(kMaxMoneyKopecks); }

    // The amount a double in roubles stands for: its decimal value (the
    // double's shortest text) rounded to kopecks once, halves away from zero
    // (hundredthsOf: 0.1 + 0.2 is 30 kopecks, 2.675 is 268), 0 when not
    // finite, held at kMaxMoneyKopecks either way. For a number the program
    // reads leniently and for a rate times hours; the readers of what a
    // server or a store sends use exactMoneyOf, which refuses those.
    static Money fromRoubles(double roubles);

    constexpr std::int64_t kopecks() const { return kopecks_; }
    // The amount in roubles (kopecks / 100): the JSON number of a payload and
    // the number a chart or a rate works with.
    double roubles() const { return static_cast<double>(kopecks_) / 100.0; }

    constexpr bool isZero() const { return kopecks_ == 0; }
    constexpr bool isPositive() const { return kopecks_ > 0; }
    constexpr bool isNegative() const { return kopecks_ < 0; }
    // -1, 0 or 1.
    constexpr int sign() const { return (kopecks_ > 0) - (kopecks_ < 0); }
    // Within kMaxMoneyKopecks either way.
    constexpr bool isWithinBound() const { return kopecks_ >= -kMaxMoneyKopecks && kopecks_ <= kMaxMoneyKopecks; }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) = default;

    // Sums, differences and products leave no overflow behind: a result past
    // the range of int64 is refused with an ArgumentError, never wrapped or
    // held at the edge.
    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    // The amount times a whole count: a line's money from its unit price.
    Money times(std::int64_t count) const;
    // `percent` % of the amount, rounded once to kopecks, halves away from
    // zero: 10 % of 0,05 ₽ is 0,01 ₽, 10 % of -0,05 ₽ is -0,01 ₽. A percent
    // that is not finite is refused with an ArgumentError.
    Money percentShare(double percent) const;

private:
    explicit constexpr Money(std::int64_t kopecks) : kopecks_(kopecks) {}
    std::int64_t kopecks_ = 0;
};

// The one strict reader of an amount a server or a store states as a
// number in roubles: exactly the kopecks it states, its decimal value (the
// double's shortest text) rounded to kopecks once, so 0.1 + 0.2 is 30
// kopecks and 120.5 is 12 050 (as fromRoubles). Nothing for NaN, an
// infinity and an amount past kMaxMoneyKopecks either way.
std::optional<Money> exactMoneyOf(double roubles);

// The money texts, from the kopecks, exact at any size (written in
// money_format.cpp). The text of every amount a person reads: a whole amount
// without decimals, otherwise a decimal comma and two kopeck digits; the
// whole part grouped by groupThousands, then U+00A0 and "₽": 150 000 kopecks
// give "1 500 ₽", 100 050 "1 000,50 ₽", 1 230 "12,30 ₽".
std::string formatRublesExact(Money amount);
// The amount a money field is prefilled with, written as the screen beside
// it writes amounts: formatRublesExact without its "₽" (615 450 kopecks give
// "6 154,50", 500 000 "5 000"), which readTypedKopecks reads back exactly.
std::string formatFieldAmount(Money amount);
// Two decimals and a "." point ("1500.50"): the money text of payloads, keys
// and messages (formatKopecksTwoDecimals).
std::string formatMoneyTwoDecimals(Money amount);
// The amount in whole roubles, halves away from zero (kopecksToWholeRoubles):
// 1 458 850 kopecks give "14589", -40 "0". Not grouped.
std::string wholeRoublesText(Money amount);
// wholeRoublesText grouped by groupThousands and followed by U+00A0 and
// "₽": 123 450 kopecks give "1 235 ₽".
std::string formatRublesWhole(Money amount);
// The amount for an edit field, without decimals when whole and with two
// otherwise ("1500", "1499.50"): a form saved unchanged reads back the
// stored amount.
std::string formatEditAmount(Money amount);

}  // namespace nurv

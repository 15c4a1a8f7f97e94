#pragma once
// Money as users see it and as payloads carry it: whole roubles with grouped
// thousands, amounts with a decimal comma, amounts with two decimals, and
// amounts rounded to kopecks. Every text is the same under any C or Qt
// locale of the process (no printf or locale-aware conversion).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nurv {

// The money text of every amount a person reads: rounded to kopecks
// (roundMoney2), a whole amount without decimals, otherwise a decimal comma
// and two kopeck digits; the whole part grouped by groupThousands, then
// U+00A0 and "₽": 1500 gives "1 500 ₽", 1000.5 "1 000,50 ₽", 12.3 "12,30 ₽",
// 0.999 "1 ₽".
// A non-finite amount is refused with an ArgumentError.
std::string formatRublesExact(double amount);

// The amount rounded to kopecks (roundMoney2) with exactly two decimals and
// a "." point, whatever the process's locale: 1500.5 gives "1500.50", 2.675
// "2.68". The money text of payloads, keys and messages. A non-finite amount
// gives its realNumberText.
std::string formatMoneyTwoDecimals(double amount);
// The same text from whole kopecks, exact at any size: 150050 gives
// "1500.50", -5 "-0.05".
std::string formatKopecksTwoDecimals(std::int64_t kopecks);

// A number that is no money (a percent) for an edit field, to the hundredth
// (halves away from zero, on its decimal value), written without decimals
// when whole and with two otherwise ("40", "7.50"), as formatEditAmount
// writes amounts: a form saved unchanged reads back the stored number.
std::string formatEditHundredths(double value);

// The value with exactly `decimals` decimals and a "." point under any locale
// of the process, rounded as printf's "%.Nf" in the C locale rounds: 2.5 with 3
// gives "2.500". For texts that printf would write with the locale's point.
std::string fixedPointText(double value, int decimals);

// fixedPointText with a decimal comma: the text of a share, an hour count or
// any other fractional number a person reads ("3,2" for 3.24 with 1).
std::string decimalCommaText(double value, int decimals);

// Inserts U+00A0 between groups of three digits of an integer text; a
// leading "-" is kept unless the rest is exactly "0" ("-0" gives "0").
std::string groupThousands(std::string_view text);

// Rounds to two decimals, halves away from zero, on the decimal value the
// double stands for (its shortest round-trip text): 1.005 gives 1.01 and
// 2.675 gives 2.68. Zero results are +0.0; NaN and infinities pass through.
double roundMoney2(double amount);

// The largest magnitude of kopecks that moneyToKopecks gives: 2^53, past
// which a double holds no longer every whole kopeck. A thousand such amounts
// add up within int64; a sum of more of them goes through addKopecks.
inline constexpr std::int64_t kMaxMoneyKopecks = std::int64_t{1} << 53;

// Money judged in whole kopecks: the amount rounded by roundMoney2 and
// counted in kopecks, 0 for a non-finite amount; an amount beyond
// kMaxMoneyKopecks either way saturates at it (a server's 1e300 is that
// bound, never an overflow). Every threshold and every equality of money
// held as a double goes through these, never through a floating tolerance
// (1.12 against 1.13 differ, 0.7 × 1300 is 910).
std::int64_t moneyToKopecks(double amount);
// a + b, held to the range of int64 where the sum would leave it: for sums
// of kopecks over rows of any number and size.
std::int64_t addKopecks(std::int64_t a, std::int64_t b);
std::int64_t subtractKopecks(std::int64_t a, std::int64_t b);
// kopecks × count, held to the range of int64 the same way: a line's money
// from a unit price and a quantity that a server sent.
std::int64_t multiplyKopecks(std::int64_t kopecks, std::int64_t count);

// Whole kopecks as the roubles of code that carries amounts as doubles:
// 150050 gives 1500.5.
double kopecksToMoney(std::int64_t kopecks);
// Whole kopecks rounded to whole roubles, halves away from zero: 1458850
// gives 14589, -150 gives -2.
std::int64_t kopecksToWholeRoubles(std::int64_t kopecks);

// A sum, difference or total of money amounts held as doubles, added in
// whole kopecks: each amount is counted by moneyToKopecks when it is added,
// so 0.1 + 0.2 is exactly 30 kopecks and 19 783.51 - 5 195.01 exactly
// 1 458 850; the one rounding to roubles happens where the sum is shown.
class MoneySum {
public:
    MoneySum() = default;
    explicit MoneySum(double amount) { add(amount); }
    MoneySum& add(double amount) {
        kopecks_ += moneyToKopecks(amount);
        return *this;
    }
    MoneySum& subtract(double amount) {
        kopecks_ -= moneyToKopecks(amount);
        return *this;
    }
    MoneySum& operator+=(double amount) { return add(amount); }
    MoneySum& operator-=(double amount) { return subtract(amount); }
    MoneySum& operator+=(const MoneySum& other) {
        kopecks_ += other.kopecks_;
        return *this;
    }
    MoneySum& operator-=(const MoneySum& other) {
        kopecks_ -= other.kopecks_;
        return *this;
    }
    std::int64_t kopecks() const { return kopecks_; }
    // The sum in roubles, exact to the kopeck.
    double money() const { return kopecksToMoney(kopecks_); }

private:
    std::int64_t kopecks_ = 0;
};

// A sum of percentage shares of money amounts (commissions, a partner's
// part): each amount counted in kopecks, times its percent, added in
// hundredths of a kopeck, and rounded to kopecks once at the end (halves
// away from zero), so 10 % of 0,05 twice is 0,01, not 0,02.
class MoneyShareSum {
public:
    MoneyShareSum& add(double amount, double percent) {
        hundredths_ += static_cast<double>(moneyToKopecks(amount)) * percent;
        return *this;
    }
    std::int64_t kopecks() const;
    double money() const { return kopecksToMoney(kopecks()); }

private:
    double hundredths_ = 0;
};

// The average of amounts that sum to `kopecks` over `count` of them,
// rounded once to kopecks (halves away from zero): 1 001 kopecks over 2 give
// 5,01. 0 for a count below 1.
double averageMoney(std::int64_t kopecks, std::int64_t count);

// The amounts' sum, exact to the kopeck (MoneySum).
double sumMoney(std::initializer_list<double> amounts);

}  // namespace nurv

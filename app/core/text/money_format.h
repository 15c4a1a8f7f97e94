#pragma once
// The texts and whole-kopeck arithmetic beneath Money (money.h declares the
// money texts, written here): grouped thousands, two decimals from kopecks,
// the bound of kopecks, and the texts of numbers that are no money. Every
// text is the same under any C or Qt locale of the process (no printf or
// locale-aware conversion).

#include <cstdint>
#include <string>
#include <string_view>

namespace nurv {

// Whole kopecks with exactly two decimals and a "." point, exact at any
// size, whatever the process's locale: 150050 gives "1500.50", -5 "-0.05".
// The money text of payloads, keys and messages (formatMoneyTwoDecimals).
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

// The largest magnitude of kopecks the readers of money take
// (Money::fromRoubles holds a double at it): 2^53, past which a double holds
// no longer every whole kopeck. A thousand such amounts add up within int64;
// a sum of more of them goes through addKopecks.
inline constexpr std::int64_t kMaxMoneyKopecks = std::int64_t{1} << 53;

// a + b, held to the range of int64 where the sum would leave it: for sums
// of kopecks over rows of any number and size.
std::int64_t addKopecks(std::int64_t a, std::int64_t b);
std::int64_t subtractKopecks(std::int64_t a, std::int64_t b);
// kopecks × count, held to the range of int64 the same way: a line's money
// from a unit price and a quantity that a server sent.
std::int64_t multiplyKopecks(std::int64_t kopecks, std::int64_t count);

// Whole kopecks rounded to whole roubles, halves away from zero: 1458850
// gives 14589, -150 gives -2.
std::int64_t kopecksToWholeRoubles(std::int64_t kopecks);

}  // namespace nurv

#include "core/text/money_format.h"

#include "core/base/errors.h"
#include "core/base/value_text_form.h"
#include "core/text/hundredths.h"
#include "core/text/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace nurv {

static_assert(kMaxMoneyKopecks == kMaxExactHundredths, "a kopeck is a hundredth of a rouble");

namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";

bool moneyFormatIsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isWordChar(char c) {
    return moneyFormatIsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

std::string wholeRoublesText(Money amount) { return std::to_string(kopecksToWholeRoubles(amount.kopecks())); }

std::string fixedPointText(double value, int decimals) {
    // std::to_chars never looks at the locale, unlike printf.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, written.ptr);
}

std::string decimalCommaText(double value, int decimals) {
    std::string text = fixedPointText(value, decimals);
    if (const std::size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

std::string groupThousands(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view rest = negative ? text.substr(1) : text;

    // A separator goes before position i when i is inside a word (the
    // characters on both sides are word characters) and the digits that run
    // from i to the next non-digit are a non-zero multiple of three.
    std::string out;
    out.reserve(rest.size() + rest.size() / 3 * kNoBreakSpace.size() + 1);
    std::size_t runEnd = 0;  // end of the digit run that contains i
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (moneyFormatIsAsciiDigit(rest[i]) && i > 0 && isWordChar(rest[i - 1])) {
            if (runEnd <= i) {
                runEnd = i;
                while (runEnd < rest.size() && moneyFormatIsAsciiDigit(rest[runEnd])) ++runEnd;
            }
            if ((runEnd - i) % 3 == 0) out += kNoBreakSpace;
        }
        out += rest[i];
    }
    if (negative && rest != "0") out.insert(out.begin(), '-');
    return out;
}

std::string formatRublesWhole(Money amount) {
    return groupThousands(wholeRoublesText(amount)) + std::string(kNoBreakSpace) + "₽";
}

namespace {

// The money text a person reads from a "." text of the amount (whole, or
// with two decimals): ".00" dropped, a decimal comma, grouped thousands,
// U+00A0 and "₽".
std::string rublesTextOf(std::string text) {
    if (text.ends_with(".00")) text.resize(text.size() - 3);
    if (text == "-0") text = "0";
    // The sign apart: groupThousands drops it from a whole part of "-0",
    // which would show -0,01 ₽ as 0,01 ₽.
    const bool negative = text.starts_with('-');
    if (negative) text.erase(0, 1);
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : "," + text.substr(point + 1);
    return (negative ? "-" : "") + groupThousands(whole) + fraction + std::string(kNoBreakSpace) + "₽";
}

std::string withoutRoubleSign(std::string text) {
    const std::string sign = std::string(kNoBreakSpace) + "₽";
    if (text.ends_with(sign)) text.resize(text.size() - sign.size());
    return text;
}

}  // namespace

std::string formatRublesExact(Money amount) { return rublesTextOf(formatMoneyTwoDecimals(amount)); }

std::string formatFieldAmount(Money amount) { return withoutRoubleSign(formatRublesExact(amount)); }

std::string formatMoneyTwoDecimals(Money amount) { return formatKopecksTwoDecimals(amount.kopecks()); }

std::string formatKopecksTwoDecimals(std::int64_t kopecks) {
    // Unsigned, so that the smallest int64 has a magnitude too.
    const std::uint64_t magnitude =
        kopecks < 0 ? 0 - static_cast<std::uint64_t>(kopecks) : static_cast<std::uint64_t>(kopecks);
    const std::uint64_t cents = magnitude % 100;
    return (kopecks < 0 ? "-" : "") + std::to_string(magnitude / 100) + (cents < 10 ? ".0" : ".") +
           std::to_string(cents);
}

std::int64_t addKopecks(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t subtractKopecks(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t multiplyKopecks(std::int64_t kopecks, std::int64_t count) {
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(kopecks, count, &product)) return product;
    return (kopecks < 0) == (count < 0) ? std::numeric_limits<std::int64_t>::max()
                                        : std::numeric_limits<std::int64_t>::min();
}

std::int64_t kopecksToWholeRoubles(std::int64_t kopecks) {
    const std::int64_t whole = kopecks / 100;
    const std::int64_t rest = kopecks % 100;
    if (rest >= 50) return whole + 1;
    if (rest <= -50) return whole - 1;
    return whole;
}

namespace {

// Hundredths written without decimals when whole and with two otherwise.
std::string editText(std::int64_t kopecks) {
    const std::int64_t whole = std::llabs(kopecks) / 100;
    const std::int64_t cents = std::llabs(kopecks) % 100;
    char buffer[64];
    const char* sign = kopecks < 0 ? "-" : "";
    if (cents == 0) {
        std::snprintf(buffer, sizeof buffer, "%s%lld", sign, static_cast<long long>(whole));
    } else {
        std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", sign, static_cast<long long>(whole),
                      static_cast<long long>(cents));
    }
    return buffer;
}

}  // namespace

std::string formatEditAmount(Money amount) { return editText(amount.kopecks()); }

std::string formatEditHundredths(double value) { return editText(hundredthsOf(value)); }

}  // namespace nurv

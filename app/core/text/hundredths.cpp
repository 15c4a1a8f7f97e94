#include "core/text/hundredths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace nurv {

namespace {

bool hundredthsIsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Adds one to a text of decimal digits, growing it on a carry out.
void incrementHundredthsDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

double roundToHundredths(double value) {
    if (!std::isfinite(value) || value == 0.0) return value == 0.0 ? 0.0 : value;

    // Shortest round-trip text in scientific form: "-d.ddde+XX".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const bool negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos)) {
        if (hundredthsIsAsciiDigit(c)) digits += c;
    }
    int exponent = 0;
    std::string_view exponentText = text.substr(ePos + 1);
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // The value is 0.<digits> × 10^(exponent + 1); keep the digits down to
    // the hundredths and round on the first dropped digit.
    const long keep = static_cast<long>(exponent) + 3;
    std::string kept;
    bool roundUp = false;
    if (keep >= 0) {
        const auto keepCount = static_cast<std::size_t>(keep);
        kept = digits.substr(0, std::min(keepCount, digits.size()));
        if (kept.size() < keepCount) kept.append(keepCount - kept.size(), '0');
        roundUp = keepCount < digits.size() && digits[keepCount] >= '5';
    }
    if (roundUp) incrementHundredthsDigits(kept);
    if (kept.find_first_not_of('0') == std::string::npos) return 0.0;

    if (kept.size() < 3) kept.insert(0, 3 - kept.size(), '0');
    std::string decimal = negative ? "-" : "";
    decimal += kept.substr(0, kept.size() - 2);
    decimal += '.';
    decimal += kept.substr(kept.size() - 2);
    double result = 0.0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), result);
    return result;
}

std::int64_t hundredthsOf(double value) {
    if (!std::isfinite(value)) return 0;
    // Compared before rounding: roundToHundredths spells a huge value digit
    // by digit, and llround of a value past int64 is no number.
    constexpr double kBound = static_cast<double>(kMaxExactHundredths) / 100.0;
    if (value >= kBound) return kMaxExactHundredths;
    if (value <= -kBound) return -kMaxExactHundredths;
    return std::clamp<std::int64_t>(std::llround(roundToHundredths(value) * 100.0), -kMaxExactHundredths,
                                    kMaxExactHundredths);
}

}  // namespace nurv

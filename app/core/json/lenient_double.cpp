#include "core/json/lenient_double.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace nurv {

namespace {

bool lenientDoubleIsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of ASCII digits at `pos`.
std::size_t digitRun(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && lenientDoubleIsDigit(text[end])) ++end;
    return end - pos;
}

// The decimal exponent of the first non-zero digit of digits[.fraction]
// followed by the exponent (saturated far beyond any double); nothing when
// every digit is zero.
std::optional<std::int64_t> leadingDecimalExponent(std::string_view integer, std::string_view fraction,
                                                   bool negativeExponent, std::string_view exponent) {
    std::int64_t lead = 0;
    if (const std::size_t first = integer.find_first_not_of('0'); first != std::string_view::npos) {
        lead = static_cast<std::int64_t>(integer.size() - first) - 1;
    } else if (const std::size_t firstFraction = fraction.find_first_not_of('0');
               firstFraction != std::string_view::npos) {
        lead = -static_cast<std::int64_t>(firstFraction) - 1;
    } else {
        return std::nullopt;
    }
    constexpr std::int64_t kSaturated = 1000000000;
    std::int64_t power = 0;
    for (char c : exponent) power = std::min<std::int64_t>(power * 10 + (c - '0'), kSaturated);
    return lead + (negativeExponent ? -power : power);
}

}  // namespace

std::optional<double> parseDecimalReal(std::string_view text) {
    const std::string trimmed = trimText(text);
    std::string_view body = trimmed;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (body == "Infinity") {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }

    std::size_t pos = 0;
    const std::size_t integerDigits = digitRun(body, pos);
    pos += integerDigits;
    std::size_t fractionDigits = 0;
    if (pos < body.size() && body[pos] == '.') {
        ++pos;
        fractionDigits = digitRun(body, pos);
        pos += fractionDigits;
    }
    if (integerDigits + fractionDigits == 0) return std::nullopt;
    const std::string_view integer = body.substr(0, integerDigits);
    const std::string_view fraction = body.substr(integerDigits + (fractionDigits > 0 ? 1 : 0), fractionDigits);
    bool negativeExponent = false;
    std::string_view exponent;
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        ++pos;
        if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
            negativeExponent = body[pos] == '-';
            ++pos;
        }
        const std::size_t exponentDigits = digitRun(body, pos);
        if (exponentDigits == 0) return std::nullopt;
        exponent = body.substr(pos, exponentDigits);
        pos += exponentDigits;
    }
    if (pos != body.size()) return std::nullopt;

    double number = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: overflow reads as infinity, underflow
        // as zero, as a decimal reader with IEEE semantics does. Which one
        // it is follows from the first significant digit's place, not from
        // the exponent's sign alone ("0.000…01" without an exponent is tiny).
        const std::optional<std::int64_t> lead = leadingDecimalExponent(integer, fraction, negativeExponent, exponent);
        number = lead && *lead >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -number : number;
}

}  // namespace nurv

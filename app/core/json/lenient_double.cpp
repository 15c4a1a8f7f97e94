#include "core/json/lenient_double.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace nurv {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of ASCII digits at `pos`.
std::size_t digitRun(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - pos;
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
    bool negativeExponent = false;
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        ++pos;
        if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
            negativeExponent = body[pos] == '-';
            ++pos;
        }
        const std::size_t exponentDigits = digitRun(body, pos);
        if (exponentDigits == 0) return std::nullopt;
        pos += exponentDigits;
    }
    if (pos != body.size()) return std::nullopt;

    double number = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: overflow reads as infinity, underflow
        // as zero, as a decimal reader with IEEE semantics does.
        number = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -number : number;
}

}  // namespace nurv

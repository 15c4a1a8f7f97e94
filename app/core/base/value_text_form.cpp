/*
 * Turns a JSON value into plain text by its type, with real numbers taking the longer path. The
 * shortest scientific digits of a number are split into sign, digit run and decimal exponent, and
 * these parts are laid out again in plain or exponent form. NaN, the infinities and zero are
 * answered first, so the splitting sees only finite non-zero numbers.
 */
#include "core/base/value_text_form.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace nurv {

std::string realNumberText(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
    if (number == 0) return std::signbit(number) ? "-0.0" : "0.0";

    // The shortest round-trip digits and their decimal exponent.
    char buffer[64];
    // Without a precision argument, to_chars yields the fewest digits that read back to the same
    // double: 1234.5 gives "1.2345e+03", so digits become "12345" and the exponent 3.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, ePos);
    // The copy supplies the terminating zero atoi needs; atoi also takes the sign and leading
    // zeros, so "-07" reads as -7.
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }

    const double magnitude = std::fabs(number);
    // Past this branch the exponent lies in -6..20, which bounds the zero padding below.
    if (magnitude < 1e-6 || magnitude >= 1e21) {
        std::string text = sign + digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(exponent));
        return text;
    }
    // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
    if (exponent < 0) {
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // 1200 has digits "12" and four integer places: two zeros are added, giving "1200.0".
    if (digits.size() <= integerDigits) {
        return sign + digits + std::string(integerDigits - digits.size(), '0') + ".0";
    }
    return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

std::string valueTextForm(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return {};
        case Json::value_t::string:
            // Returned directly, since dump() would add quotes and escapes.
            return value.get_ref<const std::string&>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return realNumberText(value.get<double>());
        default:
            return value.dump();
    }
}

}  // namespace nurv

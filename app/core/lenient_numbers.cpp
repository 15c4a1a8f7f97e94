#include "core/lenient_numbers.h"

#include "core/text.h"
#include "core/value_coercion.h"

#include <charconv>
#include <cmath>
#include <string>

namespace nurv {

namespace {

// A plain decimal real number ("12", "-1.5", "2e3", ".5"); the whole text
// must be the number.
bool parseRealText(std::string_view text, double& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return false;  // rules out "inf", "nan" and hex forms
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

double toDoubleLenient(const Json& value) {
    if (value.is_number()) return value.get<double>();
    std::string text = value.is_null() ? std::string("0") : value.is_string() ? value.get<std::string>() : value.dump();
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    double number = 0;
    return parseRealText(trimText(text), number) ? number : 0.0;
}

std::int64_t toIntLenient(const Json& value, std::int64_t fallback) {
    return tryCoerceToInteger(value).value_or(fallback);
}

}  // namespace nurv

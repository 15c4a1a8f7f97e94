/*
 * Parses text or a JSON value to a double, reporting failure as none instead of throwing.
 */
#include "rentals/operations/store/real_from_text.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <charconv>
#include <string>
#include <system_error>

namespace nurv {

std::optional<double> realFromText(std::string_view raw) {
    const std::string text = trimText(std::string(raw));
    if (text.empty()) return std::nullopt;
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Parsing must also reach the end of the text: "12.5" is accepted, while "12,5" stops at the
    // comma and "12 km" at the space, so both give none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

std::optional<double> realFromValue(const Json& value) {
    if (value.is_number()) return value.get<double>();
    return realFromText(value.is_null() ? std::string() : jsonTextForm(value));
}

}  // namespace nurv

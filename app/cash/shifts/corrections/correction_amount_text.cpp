#include "cash/shifts/corrections/correction_amount_text.h"

#include "core/base/text.h"

#include <algorithm>
#include <charconv>

namespace nurv {

std::optional<double> parseCorrectionAmountText(const std::string& text) {
    std::string t = trimText(text);
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.empty() || t.front() == '+') return std::nullopt;
    double value = 0;
    const char* end = t.data() + t.size();
    const auto [next, error] = std::from_chars(t.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || next != end) return std::nullopt;
    return value;
}

}  // namespace nurv

#include "core/text/stock_quantity.h"

#include "core/base/value_text_form.h"
#include "core/text/money_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace nurv {

std::string formatStockQuantity(double quantity) {
    if (!std::isfinite(quantity)) return realNumberText(quantity);
    const bool whole = quantity == std::trunc(quantity);
    std::string text = fixedPointText(quantity, whole ? 0 : 3);
    if (!whole) {
        while (text.ends_with('0')) text.pop_back();
        if (text.ends_with('.')) text.pop_back();
    }
    // -0.0004 rounds to "-0": a quantity that shows as zero has no sign.
    if (text == "-0") text = "0";
    return text;
}

double roundedToHundredths(double value) {
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    const std::size_t point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 <= 2) return value == 0.0 ? 0.0 : value;
    const bool up = text[point + 3] >= '5';
    text.resize(point + 3);
    if (up) {
        std::size_t at = text.size();
        while (at > 0) {
            --at;
            if (text[at] == '.') continue;
            if (text[at] == '-') {
                text.insert(at + 1, 1, '1');
                break;
            }
            if (text[at] != '9') {
                ++text[at];
                break;
            }
            text[at] = '0';
            if (at == 0) text.insert(0, 1, '1');
        }
    }
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded == 0.0 ? 0.0 : rounded;
}

std::string formatQuantityHundredths(double quantity) {
    if (!std::isfinite(quantity)) return realNumberText(quantity);
    std::string text = fixedPointText(roundedToHundredths(quantity), 2);
    if (text.ends_with(".00")) {
        text.resize(text.size() - 3);
    } else if (text.ends_with('0')) {
        text.pop_back();
    }
    if (const std::size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

}  // namespace nurv

#include "core/text/stock_quantity.h"

#include "core/base/value_text_form.h"
#include "core/text/hundredths.h"
#include "core/text/money_format.h"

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

std::string formatQuantityHundredths(double quantity) {
    if (!std::isfinite(quantity)) return realNumberText(quantity);
    std::string text = fixedPointText(roundToHundredths(quantity), 2);
    if (text.ends_with(".00")) {
        text.resize(text.size() - 3);
    } else if (text.ends_with('0')) {
        text.pop_back();
    }
    if (const std::size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

}  // namespace nurv

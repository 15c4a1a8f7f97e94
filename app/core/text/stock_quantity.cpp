#include "core/text/stock_quantity.h"

#include "core/base/value_text_form.h"

#include <cmath>
#include <cstdio>

namespace nurv {

std::string formatStockQuantity(double quantity) {
    if (!std::isfinite(quantity)) return realNumberText(quantity);
    char buffer[400];
    const bool whole = quantity == std::trunc(quantity);
    const int n = std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.3f", quantity);
    std::string text(buffer, static_cast<std::size_t>(n));
    if (!whole) {
        while (text.ends_with('0')) text.pop_back();
        if (text.ends_with('.')) text.pop_back();
    }
    // -0.0004 rounds to "-0": a quantity that shows as zero has no sign.
    if (text == "-0") text = "0";
    return text;
}

}  // namespace nurv

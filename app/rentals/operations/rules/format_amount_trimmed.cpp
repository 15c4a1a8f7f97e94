#include "rentals/operations/rules/format_amount_trimmed.h"

#include "core/base/value_text_form.h"

#include <cmath>
#include <cstdio>

namespace nurv {

std::string formatAmountTrimmed(double x) {
    if (!std::isfinite(x)) return realNumberText(x);
    char buffer[400];
    if (x == std::trunc(x)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", x);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.2f", x);
    std::string text = buffer;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

}  // namespace nurv

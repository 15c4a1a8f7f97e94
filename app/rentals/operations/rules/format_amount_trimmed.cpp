#include "rentals/operations/rules/format_amount_trimmed.h"

#include "core/base/value_text_form.h"
#include "core/text/money_format.h"

#include <cmath>

namespace nurv {

std::string formatAmountTrimmed(double x) {
    if (!std::isfinite(x)) return realNumberText(x);
    std::string text = formatMoneyTwoDecimals(x);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

}  // namespace nurv

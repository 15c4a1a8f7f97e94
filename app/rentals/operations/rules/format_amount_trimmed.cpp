/*
 * Trims trailing zeros and then a bare point from the two-decimal text, so 1500.00 gives 1500.
 */
#include "rentals/operations/rules/format_amount_trimmed.h"

#include "core/text/money.h"

namespace nurv {

std::string formatAmountTrimmed(Money amount) {
    std::string text = formatMoneyTwoDecimals(amount);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

}  // namespace nurv

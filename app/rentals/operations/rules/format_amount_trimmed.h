#pragma once
// Amounts as the rental dialogs prefill them: no decimals for whole values,
// otherwise two decimals without trailing zeros, "." as the separator.

#include "core/text/money.h"

#include <string>

namespace nurv {

// 150 000 kopecks give "1500", 1 250 "12.5", 1 205 "12.05".
std::string formatAmountTrimmed(Money amount);

}  // namespace nurv

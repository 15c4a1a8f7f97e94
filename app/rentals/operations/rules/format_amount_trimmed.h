#pragma once
// Amounts as the rental dialogs prefill them: no decimals for whole values,
// otherwise two decimals without trailing zeros, "." as the separator.

#include <string>

namespace nurv {

// 1500 gives "1500", 12.5 "12.5", 12.05 "12.05", 12.001 "12".
std::string formatAmountTrimmed(double x);

}  // namespace nurv

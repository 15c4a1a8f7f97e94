#pragma once
// Stock quantities as the parts screens write them.

#include <string>

namespace nurv {

// A whole number without decimals ("3"); any other number with three
// decimals, trailing zeros and then a trailing point removed (2.5 gives
// "2.5", 0.1234 "0.123"). A result that reads as zero has no sign; a
// non-finite number gives its realNumberText.
std::string formatStockQuantity(double quantity);

}  // namespace nurv

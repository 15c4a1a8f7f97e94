#pragma once
// Stock quantities as the parts screens write them.

#include <string>

namespace nurv {

// A whole number without decimals ("3"); any other number with three
// decimals, trailing zeros and then a trailing point removed (2.5 gives
// "2.5", 0.1234 "0.123"). A result that reads as zero has no sign; a
// non-finite number gives its realNumberText.
std::string formatStockQuantity(double quantity);

// A quantity as the rejection messages write it: rounded to hundredths on its
// decimal value (its shortest round-trip text), halves away from zero, then
// ",00" dropped, else a trailing zero after one decimal digit dropped, with a
// decimal comma: 2.5 gives "2,5", 3 "3", 0.125 "0,13". Thousands are not
// grouped; a result that reads as zero has no sign; a non-finite number gives
// its realNumberText.
std::string formatQuantityHundredths(double quantity);

}  // namespace nurv

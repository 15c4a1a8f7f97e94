/*
 * Tests for presence before reading the value, then pads on the left: 42 gives "042".
 */
#include "core/text/inventory_number.h"

namespace nurv {

std::string formatInventoryNumber(std::optional<std::int64_t> number) {
    if (!number || *number < 1) return "…";
    std::string digits = std::to_string(*number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

}  // namespace nurv

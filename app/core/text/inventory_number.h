#pragma once
// The inventory number as labels and lists show it.

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// Zero-padded to at least three digits (7 gives "007", 1234 stays "1234");
// an absent number or one below 1 gives "…".
std::string formatInventoryNumber(std::optional<std::int64_t> number);

}  // namespace nurv

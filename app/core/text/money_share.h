#pragma once
// A share of an amount of money in whole kopecks.

#include <cstdint>

namespace nurv {

// The share of an amount that part is of whole (amount × part / whole), to
// the nearest kopeck, halves away from zero; 0 when whole is not above 0.
// part is held to 0..whole, so the share never exceeds the amount.
std::int64_t shareOfKopecks(std::int64_t amount, std::int64_t part, std::int64_t whole);

}  // namespace nurv

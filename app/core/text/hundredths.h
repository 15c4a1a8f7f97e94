#pragma once
// A number rounded to its hundredths on the decimal value it stands for: the
// one rounding of kopecks, of percents and of hours written to the hundredth.

#include <cstdint>

namespace nurv {

// Rounds to two decimals, halves away from zero, on the decimal value the
// double stands for (its shortest round-trip text): 1.005 gives 1.01 and
// 2.675 gives 2.68. Zero results are +0.0; NaN and infinities pass through.
double roundToHundredths(double value);

// The largest count of hundredths hundredthsOf gives either way: 2^53, past
// which a double holds no longer every whole hundredth.
inline constexpr std::int64_t kMaxExactHundredths = std::int64_t{1} << 53;

// The value counted in whole hundredths after roundToHundredths: 2.675 gives
// 268, 0.1 + 0.2 gives 30; 0 for a value that is not finite; a value past
// kMaxExactHundredths either way is held at it.
std::int64_t hundredthsOf(double value);

}  // namespace nurv

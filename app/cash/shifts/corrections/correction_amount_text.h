#pragma once
// The strict reading of an amount typed into a correction dialog.

#include <optional>
#include <string>

namespace nurv {

// The typed amount (readTypedMoney: "1 000,50", "1000 ₽"); none when it is
// no amount (an exponent, a third decimal, letters, nothing).
std::optional<double> parseCorrectionAmountText(const std::string& text);

}  // namespace nurv

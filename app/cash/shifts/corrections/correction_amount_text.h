#pragma once
// The strict reading of an amount typed into a correction dialog.

#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

// The typed amount (readTypedAmount: "1 000,50", "1000 ₽"); none when it is
// no amount (an exponent, a third decimal, letters, nothing).
std::optional<Money> parseCorrectionAmountText(const std::string& text);

}  // namespace nurv

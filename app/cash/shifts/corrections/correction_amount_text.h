#pragma once
// The strict reading of an amount typed into a correction dialog.

#include <optional>
#include <string>

namespace nurv {

// The trimmed text with every comma read as a point, as a number; none when
// it is not wholly a number ("1 000" is not).
std::optional<double> parseCorrectionAmountText(const std::string& text);

}  // namespace nurv

#pragma once
// The stock shortage texts of the server's sale and repair refusals
// ("Недостаточно запчасти «Цепь»: остаток 0, требуется 2"), rewritten as
// short messages when no rejection rule knew the failure.

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The message for a plain error text (not lower-cased, without the detail)
// that matches one of the four shortage patterns, ignoring letter case
// (Cyrillic included); nothing when none matches. Amounts keep the server's
// digits with a point as separator.
std::optional<std::string> describeStockShortageText(std::string_view text);

}  // namespace nurv

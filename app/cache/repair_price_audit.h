#pragma once
// The manual price audit note that the repair editor appends to a repair's
// problem description when a price is set by hand.

#include <string>
#include <string_view>

namespace nurv {

// The text trimmed, without its trailing audit block: one or more line
// breaks, "Аудит ручной цены ремонта" in any case, and either the end of the
// text or " | " and the audit fields up to the end; then trimmed again.
std::string stripRepairPriceAudit(std::string_view text);

}  // namespace nurv

#pragma once
// The entity types whose change touches the cash drawer.

#include <array>
#include <string_view>

namespace nurv {

inline constexpr std::array<std::string_view, 4> cashTableGroup = {"cash_operations", "cash_shifts", "global_settings",
                                                                   "business_operations"};

bool isCashTableGroupMember(std::string_view name);

}  // namespace nurv

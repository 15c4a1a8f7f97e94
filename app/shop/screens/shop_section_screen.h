#pragma once
// The shop section «Магазин» in place of its placeholder: the shop page over
// the shell's workspace, its sales through the shop's sale host, its
// history from the local sales journal, corrections through the cash
// flows and receipt reprints through the register services.

#include "shell/state/app_shell_state.h"

#include <optional>
#include <set>
#include <string>

namespace nurv {

class SectionScreenRegistry;

void registerShopSectionScreens(SectionScreenRegistry& registry);

// The points whose sales the history shows: none (every point) for a user
// with access to all points, else the lower-cased server ids of the points
// in the user's scope. The point picked in the workspace narrows nothing.
std::optional<std::set<std::string>> shopSalesPointsInScope(const ShellPointScope& scope);

}  // namespace nurv

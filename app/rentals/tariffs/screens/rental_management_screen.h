#pragma once
// The rental management workspace as the super-administrator's control
// centre screen on the next backend, over the shell's category registry.

#include "shell/frame/section_screen_registry.h"

namespace nurv {

// Adds the control centre's entry: a super-administrator on the next
// backend gets the rental management workspace; anyone else keeps the
// section's placeholder.
void registerRentalManagementScreens(SectionScreenRegistry& registry);

}  // namespace nurv

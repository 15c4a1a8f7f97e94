#pragma once
// The clients section in the shell's workspace: its screen, and the
// runtime's hooks that other forms and the global search use to create a
// client or open a client's card.

#include "shell/frame/section_screen_registry.h"

namespace nurv {

// Adds the clients section's entry; the section's state and dialogs are
// made at their first use (the services exist only once the runtime has
// been initialised). Without the sign-in's preference store the section
// keeps its placeholder.
void registerClientSectionScreens(SectionScreenRegistry& registry);

}  // namespace nurv

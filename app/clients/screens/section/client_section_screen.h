#pragma once
// The clients section in the shell's workspace: its screen, and the
// runtime's hooks that other forms and the global search use to create a
// client or open a client's card.

#include "clients/scanning/passport_scanner.h"
#include "shell/frame/section_screen_registry.h"

namespace nurv {

// Adds the clients section's entry; the section's state and dialogs are
// made at their first use (the services exist only once the runtime has
// been initialised). Without the sign-in's preference store the section
// keeps its placeholder. `decorateScanner` wraps the computer's document
// scanner (the application adds the passport auto-crop).
void registerClientSectionScreens(SectionScreenRegistry& registry, PassportScannerDecorator decorateScanner = {});

}  // namespace nurv

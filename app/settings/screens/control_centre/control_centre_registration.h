#pragma once
// The control centre as the workspace section «Центр управления»: its
// screen over the shell's loaded data, the server requests with their right
// checks, and the journal panel the quick actions and the title bar open.

#include "shell/frame/section_screen_registry.h"

namespace nurv {

class AppShell;

// The section's one entry: the control centre screen for a login that may
// open any of its pages.
void registerControlCentreScreen(SectionScreenRegistry& registry);

// The quick actions' journal panel and page loader: the control centre's
// activity journal over the shell's server.
void installControlCentreJournal(AppShell& shell);

}  // namespace nurv

#pragma once
// The home section's work desk over the shell's runtime: its inputs read
// from the signed-in user's scope and the cache (only the running rentals,
// on the cache's index of them), its handlers bound to the shell's roads,
// and an in-place refresh, so that fresh workspace lists reach the shown
// desk without building it anew.

#include "shell/home/work_desk_panel.h"

class QWidget;

namespace nurv {

class AppShellRuntime;

// What the desk shows now, and the key of its identity.
WorkDeskInputs shellWorkDeskInputs(AppShellRuntime& runtime, std::string* identityKey = nullptr);
WorkDeskHandlers shellWorkDeskHandlers(AppShellRuntime& runtime);

// A new desk with its inputs; its section refresh takes the runtime's
// current inputs into the same panel. The caller owns it; the runtime
// outlives it.
WorkDeskPanel* buildShellWorkDesk(AppShellRuntime& runtime, QWidget* parent = nullptr);

}  // namespace nurv

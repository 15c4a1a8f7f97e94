#pragma once
// The rental management pages of the super-administrator's control centre
// on the next backend, over the shell's category registry.

#include "navigation/settings/control_centre_page.h"

#include <vector>

namespace nurv {

class AppShellRuntime;

// The control centre's catalogue and settings pages: the settings screens'
// pages over the rental management pages when they are installed (the
// rental pages only for a super-administrator on the next backend), else,
// for that super-administrator, the rental screens' own catalogue page with
// the rental categories and the rental management page.
std::vector<ControlCentrePage> controlCentreCataloguePagesOf(AppShellRuntime& runtime);

}  // namespace nurv

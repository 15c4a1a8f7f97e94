#pragma once
// Replacing one target's document in a published layout bundle, and the test
// for a document nobody has arranged (such a bundle is left out of the
// settings a publication sends).

#include "navigation/layout/ui_layout_json.h"

namespace nurv {

// Every document of the bundle with the layout's target is replaced by it;
// without one it is appended. The result passes the bundle rules again
// (LayoutProfileShapeError otherwise).
UiLayoutBundle withTargetLayout(const UiLayoutBundle& bundle, const UiLayoutProfile& layout);

// Sidebar width 2000 and no order, hidden sections, titles, custom
// sections, panel overrides or folders.
bool isUntouchedLayoutProfile(const UiLayoutProfile& layout);

}  // namespace nurv

#pragma once
// Makes every section toolbar built from now on follow the workspace layout:
// its elements, identified by the kinds and texts the toolbar kit gave them,
// go into a `ToolbarEditor` (group id = toolbar id + "_items") inside the
// toolbar's sized `SectionToolbarBox`.

namespace nurv {

void installWorkspaceToolbarArranger();

}  // namespace nurv

#pragma once
// Which control centre pages a login may open, which of them the screen
// offers under the workspace layout, which one is selected when the
// selection is no longer offered, and the entries of the page strip.

#include "navigation/catalog/catalog_tables.h"
#include "navigation/sections/workspace_sections.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// A page of the layout's control centre list: section, title, visible flag.
using ControlCentreSectionEntry = ControlCentreShellTab;
using ControlCentreSectionEntries = std::optional<std::vector<ControlCentreSectionEntry>>;

// The fifteen pages in their default order.
const std::vector<ControlCentreSection>& defaultControlCentreSections();
// The layout id of a page ("shift_settings", "export", ...).
std::string controlCentreLayoutId(ControlCentreSection section);

// Partner: none; a super-administrator word: all, less partners and rental
// unless the role is exactly "super_admin"; otherwise the pages whose
// permission key the decoded permissions grant, in default order.
std::vector<ControlCentreSection> visibleControlCentreSections(std::string_view role, std::string_view permissions);

// The allowed pages less those the layout hides.
std::set<ControlCentreSection> navigableControlCentreSections(const std::set<ControlCentreSection>& allowed,
                                                              const ControlCentreSectionEntries& entries);

// The selection kept when offered; else overview when nothing is offered;
// else the first offered of the layout's sections then the default order.
ControlCentreSection fallbackControlCentreSection(ControlCentreSection selected,
                                                  const std::set<ControlCentreSection>& offered,
                                                  const ControlCentreSectionEntries& entries);

struct ControlCentreNavigationEntry {
    ControlCentreSection section;
    std::string icon;  // a name of the application's icon set
    std::string title;
    friend bool operator==(const ControlCentreNavigationEntry&, const ControlCentreNavigationEntry&) = default;
};

// The built-in fifteen without a layout; with one, its visible entries in
// its order under its titles, then the built-in ones it does not name.
std::vector<ControlCentreNavigationEntry> controlCentreNavigationEntries(const ControlCentreSectionEntries& entries);

}  // namespace nurv

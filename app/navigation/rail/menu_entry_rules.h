#pragma once
// Which menu entries the tabs bar and the sidebar show, which one is
// selected and what opening one does, and the entries the rail is given:
// built from the layout in force, the user's rights and the shell's
// selection.

#include "navigation/frame/windows_section_frame.h"
#include "navigation/rail/navigation_group.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct NavigationItem {
    AppSection section;
    std::string icon;
    std::string title;
};
// The 24 built-in items in their order.
const std::vector<NavigationItem>& navigationItemCatalogue();
// The item of a section key ("super_admin_center", ...), or none.
std::optional<NavigationItem> navigationItemForKey(const std::string& key);
// superAdminCenter, users, points, export, diagnostics.
bool isControlCentreSection(AppSection section);

bool isSectionTabVisible(const SectionNavigationInputs& inputs, AppSection section);
bool isMenuEntryVisible(const SectionNavigationInputs& inputs, const std::string& id);
bool isSidebarEntryVisible(const SectionNavigationInputs& inputs, const std::string& id);
bool isNavigationEntrySelected(const SectionNavigationInputs& inputs, const std::string& id);
void openNavigationEntry(const SectionNavigationInputs& inputs, const std::string& id);

// The keys of the allowed sections.
std::set<std::string> allowedSectionKeys(const SectionNavigationInputs& inputs);
// The catalogue group of the id, else its custom section's group, else "Разделы".
std::string navigationGroupTitle(const UiLayoutProfile& profile, const std::string& id);
NavigationGroup buildNavigationEntry(const SectionNavigationInputs& inputs, const std::string& id);
// The rail's entries in normal mode: grouped by menu group without folders,
// folders as groups of their shown sections otherwise.
std::vector<NavigationGroup> sidebarNavigationEntries(const SectionNavigationInputs& inputs);
// The ids the editing list of the sidebar shows (without folders: settings
// kept; with folders: folder ids and entries that pass the menu rules).
std::vector<std::string> sidebarEditingEntries(const SectionNavigationInputs& inputs);

}  // namespace nurv

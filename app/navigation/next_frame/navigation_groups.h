#pragma once
// The navigation groups of the next workspace frame: the default group
// table shaped by the saved section order and hidden sections, or the
// groups of a delivered menu catalogue; the group of a section and the
// fallback group; the group order that the navigation edits move.

#include "navigation/catalog/catalog_document.h"
#include "navigation/next_frame/main_window_top_bar.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct NavigationGroupRow {
    std::string_view groupId;
    std::string_view title;
    std::vector<std::pair<std::string_view, std::string_view>> sections;  // key, title
};

// The eight default groups in table order.
const std::vector<NavigationGroupRow>& defaultNavigationGroupTable();
// The groups that hold a section which may never be hidden.
std::set<std::string> nonHideableNavigationGroups();
// The table's section keys of a group id; empty for an unknown id.
std::vector<std::string> navigationGroupSectionKeys(const std::string& groupId);

using VisibleSectionTest = std::function<bool(const std::string& sectionKey)>;

// The default group ids in the saved order's sequence, the rest in table
// order; none when nothing of the table is listed or a group's sections are
// split by another group's.
std::optional<std::vector<std::string>> navigationGroupOrder(const std::vector<std::string>& sectionOrder);
// The keys of no table group first, then each group's table keys.
std::vector<std::string> sectionOrderFromGroupOrder(const std::vector<std::string>& groupOrder,
                                                    const std::vector<std::string>& allSectionKeys);

std::vector<NavGroupEntry> defaultNavigationGroups(const VisibleSectionTest& visible,
                                                   const std::set<std::string>& hiddenSections,
                                                   const std::vector<std::string>& sectionOrder);
// The default groups whose visible sections are all hidden.
std::vector<NavGroupEntry> hiddenNavigationGroups(const VisibleSectionTest& visible,
                                                  const std::set<std::string>& hiddenSections);
// Enabled top-level entries make groups; a section key belongs to the first
// entry that claims it.
std::vector<NavGroupEntry> menuCatalogNavigationGroups(const CatalogDocument& menu, const VisibleSectionTest& visible);

const NavGroupEntry* navigationGroupOfSection(const std::vector<NavGroupEntry>& groups, const std::string& key);
const NavGroupEntry* menuCatalogGroupOfScreen(const CatalogDocument& menu, const std::vector<NavGroupEntry>& groups,
                                              const std::string& key);
// The first group holding `rental`, else the first group.
const NavGroupEntry* fallbackNavigationGroup(const std::vector<NavGroupEntry>& groups);

// The remembered key when the group still holds it, else its first key.
std::string rememberedSectionOfGroup(const NavGroupEntry& group, const std::map<std::string, std::string>& remembered);

// The section order after moving `groupId` by `offset` among the shown
// groups; none when the id is not shown or the move leaves the list.
std::optional<std::vector<std::string>> movedNavigationSectionOrder(const std::vector<NavGroupEntry>& shown,
                                                                    const std::string& groupId, int offset,
                                                                    const std::vector<std::string>& sectionOrder,
                                                                    const std::vector<std::string>& allSectionKeys);

}  // namespace nurv

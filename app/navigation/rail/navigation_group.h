#pragma once
// One entry of the navigation menu as the rail receives it, and what the
// rail makes of the list: only single entries (groups and folders replaced
// by their members) with a gap between two entries of different rail groups.

#include <functional>
#include <string>
#include <vector>

namespace nurv {

struct NavigationGroup {
    std::string key;
    std::string title;
    std::string icon;  // the entry's own icon, used when the rail has none for the key
    bool selected = false;
    std::function<void()> action;
    std::vector<NavigationGroup> members;
    int badge = 0;
};

// Every entry with members replaced by its members, recursively, in order.
std::vector<NavigationGroup> flattenSidebarEntries(const std::vector<NavigationGroup>& entries);

// "work", "stock", "team", "money", "admin", or "custom" for every other key.
std::string navigationRailGroup(const std::string& key);
// The name of the rail's drawn icon of a key (ui/controls/app_icons'
// files: "bike", "calendar"…), or empty.
std::string navigationRailIcon(const std::string& key);

struct NavigationRailRow {
    bool gap = false;
    std::string key;  // "navigation_gap_" + next key for a gap, else the entry key
    NavigationGroup entry;
};
// The flattened entries with a gap before each entry whose rail group differs
// from the one before it.
std::vector<NavigationRailRow> listSidebarEntries(const std::vector<NavigationGroup>& entries);

}  // namespace nurv

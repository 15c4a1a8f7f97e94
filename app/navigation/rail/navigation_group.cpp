/*
 * Flattens the nested menu entries and turns them into the rows the rail draws. listSidebarEntries
 * walks the flat list and looks up the rail group of each key in a fixed table; a change of group
 * between neighbours becomes a gap row. The icon table takes no part in that walk and answers
 * lookups by key on its own.
 */
#include "navigation/rail/navigation_group.h"

#include <map>

namespace nurv {

namespace {

// Goes depth first, so members take their parent's place in the order. The parent itself is
// dropped, with its action and badge. A, a folder of B and C, then D give A, B, C, D.
void flattenInto(const std::vector<NavigationGroup>& entries, std::vector<NavigationGroup>& out) {
    for (const NavigationGroup& entry : entries) {
        if (entry.members.empty())
            out.push_back(entry);
        else
            flattenInto(entry.members, out);
    }
}

}  // namespace

std::vector<NavigationGroup> flattenSidebarEntries(const std::vector<NavigationGroup>& entries) {
    std::vector<NavigationGroup> flat;
    flattenInto(entries, flat);
    return flat;
}

// The keys tasks and activity_log have an icon below but no group here, so both come out as
// custom.
std::string navigationRailGroup(const std::string& key) {
    static const std::map<std::string, std::string> groups = {
        {"home", "work"},         {"clients", "work"},    {"rental", "work"},
        {"bookings", "work"},     {"inventory", "stock"}, {"parts", "stock"},
        {"workshop", "stock"},    {"repair", "stock"},    {"services", "stock"},
        {"shop", "stock"},        {"employees", "team"},  {"payroll", "team"},
        {"schedule", "team"},     {"cash", "money"},      {"reports", "money"},
        {"analytics", "money"},   {"settings", "admin"},  {"super_admin_center", "admin"},
        {"users", "admin"},       {"points", "admin"},    {"export", "admin"},
        {"diagnostics", "admin"},
    };
    const auto found = groups.find(key);
    return found == groups.end() ? "custom" : found->second;
}

std::string navigationRailIcon(const std::string& key) {
    // The program's drawn icons, so that every machine draws them alike.
    static const std::map<std::string, std::string> icons = {
        {"home", "grid"},          {"clients", "person"},
        {"rental", "bike"},        {"bookings", "calendar"},
        {"inventory", "box"},      {"parts", "tools"},
        {"workshop", "tools"},     {"repair", "spanner_circle"},
        {"services", "edit"},      {"shop", "cash_register"},
        {"employees", "person"},   {"payroll", "banknotes"},
        {"schedule", "calendar"},  {"cash", "cash_machine"},
        {"reports", "document"},   {"analytics", "chart"},
        {"tasks", "check_circle"}, {"activity_log", "history"},
        {"settings", "gear"},      {"super_admin_center", "shield"},
        {"users", "person"},       {"points", "pin"},
        {"export", "download"},    {"diagnostics", "chart"},
    };
    const auto found = icons.find(key);
    return found == icons.end() ? std::string() : found->second;
}

std::vector<NavigationRailRow> listSidebarEntries(const std::vector<NavigationGroup>& entries) {
    std::vector<NavigationRailRow> rows;
    std::string lastGroup;
    for (const NavigationGroup& entry : flattenSidebarEntries(entries)) {
        const std::string group = navigationRailGroup(entry.key);
        // The first row gets no gap above it. Home, clients, parts give home, clients,
        // navigation_gap_parts, parts, because work changes to stock. Just the previous entry
        // counts, so a group that returns later gets a new gap.
        if (!rows.empty() && group != lastGroup) rows.push_back({true, "navigation_gap_" + entry.key, {}});
        rows.push_back({false, entry.key, entry});
        lastGroup = group;
    }
    return rows;
}

}  // namespace nurv

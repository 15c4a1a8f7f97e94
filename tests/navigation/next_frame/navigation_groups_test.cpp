/*
 * Checks how flat lists of section keys become ordered navigation groups, and how those groups are
 * hidden, looked up, moved and written back as a section order. Expected values are spelled out as
 * literal keys, so a change to the group table or its order shows up here. The default groups come
 * from a built-in table filtered by a visibility callback and hidden keys, while the catalog test
 * builds groups from menu entries instead. The move test feeds its result back through the order
 * parser, tying the two directions together.
 */
#include "navigation/next_frame/navigation_groups.h"

#include "catalog_entries.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::menuEntry;
using Keys = std::vector<std::string>;

// Accepts any key, so the groups that come back depend on the hidden keys and the saved order
// alone.
VisibleSectionTest everything() {
    return [](const std::string&) { return true; };
}

// Keeps the order of the groups, so comparing the result checks position as well as membership.
Keys idsOf(const std::vector<NavGroupEntry>& groups) {
    Keys ids;
    for (const NavGroupEntry& g : groups) ids.push_back(g.groupId);
    return ids;
}

// The order used when no saved order applies; groups a saved order leaves out also follow in this
// sequence.
const Keys kTableOrder = {"grp_rental", "grp_cash",    "grp_clients", "grp_workshop",
                          "grp_shop",   "grp_reports", "grp_team",    "grp_admin"};

TEST(NavigationGroupOrder, SavedOrders) {
    struct Case {
        const char* name;
        Keys sectionOrder;
        std::optional<Keys> expected;
    };
    // A group takes the place of its first key, provided its keys form one run. In rental, cash,
    // bookings the rental group appears on both sides of cash, so the result is nullopt. With cash
    // alone, grp_cash leads and the other seven groups follow in table order.
    const Case cases[] = {
        {"rental split by cash falls back", {"rental", "cash", "bookings"}, std::nullopt},
        {"only cash puts its group first",
         {"cash"},
         Keys{"grp_cash", "grp_rental", "grp_clients", "grp_workshop", "grp_shop", "grp_reports", "grp_team",
              "grp_admin"}},
        {"keys of no group are skipped", {"home", "help", "custom_x"}, std::nullopt},
        {"adjacent keys of one group stay one",
         {"home", "shop", "parts", "rental", "bookings"},
         Keys{"grp_shop", "grp_rental", "grp_cash", "grp_clients", "grp_workshop", "grp_reports", "grp_team",
              "grp_admin"}},
    };
    // The case name is printed on a mismatch, since the loop shares one assertion.
    for (const Case& c : cases) EXPECT_EQ(navigationGroupOrder(c.sectionOrder), c.expected) << c.name;
}

TEST(NextNavigationGroups, DefaultGroupsFollowOrderHiddenAndVisibility) {
    auto visible = [](const std::string& key) { return key != "users" && key != "export"; };
    // Hiding cash empties grp_cash and drops the group, while hiding analytics removes a single
    // section. Clients and rental then lead, and the remaining groups keep table order.
    const std::vector<NavGroupEntry> groups =
        defaultNavigationGroups(visible, {"cash", "analytics"}, {"clients", "rental"});
    EXPECT_EQ(idsOf(groups),
              (Keys{"grp_clients", "grp_rental", "grp_workshop", "grp_shop", "grp_reports", "grp_team", "grp_admin"}));
    // Index 4 is grp_reports: analytics is hidden and export is not visible, which leaves reports.
    EXPECT_EQ(groups[4].sectionKeys, (Keys{"reports"}));
    EXPECT_EQ(groups[5].sectionKeys, (Keys{"employees", "payroll", "schedule"}));
    EXPECT_EQ(groups[1].sectionTitles.at("bookings"), "Брони");
    // A split order keeps the table order.
    EXPECT_EQ(idsOf(defaultNavigationGroups(everything(), {}, {"rental", "cash", "bookings"})), kTableOrder);
}

TEST(NextNavigationGroups, HiddenGroupsAndTheAdminGroup) {
    EXPECT_EQ(nonHideableNavigationGroups(), (std::set<std::string>{"grp_admin"}));
    auto visible = [](const std::string& key) { return key != "services"; };
    // A group counts as hidden once its visible sections are all in the hidden list. Workshop
    // qualifies because services is not visible, but rental does not, since bookings is still
    // shown.
    const std::vector<NavGroupEntry> hidden = hiddenNavigationGroups(visible, {"cash", "workshop", "repair", "rental"});
    EXPECT_EQ(idsOf(hidden), (Keys{"grp_cash", "grp_workshop"}));
    EXPECT_EQ(hidden[1].sectionKeys, (Keys{"workshop", "repair"}));
    EXPECT_TRUE(hidden[1].sectionTitles.empty());
}

TEST(NextNavigationGroups, MenuCatalogGroups) {
    CatalogDocument menu;
    menu.kind = "menu";
    // A top-level entry with a key forms its own group, and one without a key gathers its
    // children. Titles are trimmed, and a section key already used by an earlier group is not
    // added again.
    menu.entries = {
        menuEntry("rent", " Аренда ", "rental"),
        menuEntry("rent_again", "Снова аренда", "rental"),  // the key is taken
        menuEntry("stock", "Склад", std::nullopt),
        menuEntry("stock_parts", " Детали ", "parts", true, "stock"),
        menuEntry("stock_off", "Выключено", "shop", false, "stock"),
        menuEntry("stock_rent", "Аренда ещё раз", "rental", true, "stock"),
        menuEntry("off", "Выключенная группа", std::nullopt, false),
        menuEntry("off_child", "Ребёнок", "cash", true, "off"),
        menuEntry("hidden", "Нельзя", "users"),
        menuEntry("empty", "Пусто", std::nullopt),
    };
    auto visible = [](const std::string& key) { return key != "users"; };
    const std::vector<NavGroupEntry> groups = menuCatalogNavigationGroups(menu, visible);
    // Stops the test on a mismatch, because the lines below index both groups.
    ASSERT_EQ(idsOf(groups), (Keys{"rent", "stock"}));
    EXPECT_EQ(groups[0].title, "Аренда");
    EXPECT_EQ(groups[0].sectionTitles.at("rental"), "Аренда");
    EXPECT_EQ(groups[1].sectionKeys, (Keys{"parts"}));
    EXPECT_EQ(groups[1].sectionTitles.at("parts"), "Детали");

    EXPECT_EQ(menuCatalogGroupOfScreen(menu, groups, "parts")->groupId, "stock");
    EXPECT_EQ(menuCatalogGroupOfScreen(menu, groups, "cash"), nullptr);  // its parent made no group
    // The stock group is found although its sectionKeys hold just parts: the stock_rent entry
    // still ties the rental screen to that parent.
    EXPECT_EQ(menuCatalogGroupOfScreen(menu, groups, "rental")->groupId, "stock");
}

TEST(NextNavigationGroups, LookupAndRememberedSection) {
    const std::vector<NavGroupEntry> groups = defaultNavigationGroups(everything(), {}, {});
    EXPECT_EQ(navigationGroupOfSection(groups, "services")->groupId, "grp_workshop");
    EXPECT_EQ(navigationGroupOfSection(groups, "home"), nullptr);
    EXPECT_EQ(fallbackNavigationGroup(groups)->groupId, "grp_rental");
    const std::vector<NavGroupEntry> noRental = defaultNavigationGroups(everything(), {"rental", "bookings"}, {});
    EXPECT_EQ(fallbackNavigationGroup(noRental)->groupId, "grp_cash");
    EXPECT_EQ(fallbackNavigationGroup({}), nullptr);

    // Index 3 is grp_workshop in table order; the reference stays valid while groups lives.
    const NavGroupEntry& workshop = groups[3];
    EXPECT_EQ(rememberedSectionOfGroup(workshop, {{"grp_workshop", "repair"}}), "repair");
    // A remembered key outside the group is ignored, so cash gives way to the first section,
    // workshop.
    EXPECT_EQ(rememberedSectionOfGroup(workshop, {{"grp_workshop", "cash"}}), "workshop");
    EXPECT_EQ(rememberedSectionOfGroup(workshop, {}), "workshop");
}

TEST(NextNavigationGroups, MovesSwapWithTheShownNeighbour) {
    const Keys all = {"home",     "custom_a",   "rental",  "bookings", "cash",      "clients", "workshop",
                      "services", "repair",     "shop",    "parts",    "inventory", "reports", "analytics",
                      "export",   "employees",  "payroll", "schedule", "users",     "points",  "super_admin_center",
                      "settings", "diagnostics"};
    // grp_cash is hidden, so moving the rental group down swaps it with the clients group.
    const std::vector<NavGroupEntry> shown = defaultNavigationGroups(everything(), {"cash"}, {});
    const std::optional<Keys> moved = movedNavigationSectionOrder(shown, "grp_rental", +1, {}, all);
    // Must hold before moved is dereferenced below.
    ASSERT_TRUE(moved);
    EXPECT_EQ(*navigationGroupOrder(*moved), (Keys{"grp_clients", "grp_cash", "grp_rental", "grp_workshop", "grp_shop",
                                                   "grp_reports", "grp_team", "grp_admin"}));
    // Keys of no group stay in front.
    EXPECT_EQ((Keys{moved->begin(), moved->begin() + 2}), (Keys{"home", "custom_a"}));
    // No move is possible past the first or last shown group, or for an unknown id, and the result
    // is then empty.
    EXPECT_FALSE(movedNavigationSectionOrder(shown, "grp_rental", -1, {}, all));
    EXPECT_FALSE(movedNavigationSectionOrder(shown, "grp_admin", +1, {}, all));
    EXPECT_FALSE(movedNavigationSectionOrder(shown, "grp_unknown", +1, {}, all));
}

TEST(NextNavigationGroups, SectionOrderFromGroupOrder) {
    // Ungrouped x and y come first in their existing order, then the sections of the listed
    // groups. Bookings is added from the rental group even though the input order lacks it.
    EXPECT_EQ(sectionOrderFromGroupOrder({"grp_cash", "grp_rental"}, {"x", "rental", "cash", "y"}),
              (Keys{"x", "y", "cash", "rental", "bookings"}));
}

}  // namespace
}  // namespace nurv

/*
 * Checks which sections the menu offers, which entry counts as selected, where opening a key
 * leads, and how the stored section order turns into rail entries and an editing list. A test
 * first fills the fixture's inputs with allowed sections, rights, callbacks or a layout, then
 * passes them to the rule functions. Built-in sections, folders and custom sections share one
 * space of string keys, so results are compared as lists of keys. The rail and the editing list
 * are built from the same layout but differ on purpose in how they treat folders and settings.
 */
#include "navigation/rail/menu_entry_rules.h"

#include "navigation/sections/workspace_sections.h"
#include "section_navigation_fixture.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::allSections;

// The fixture under the name these tests use; `setLayout` replaces the layout.
struct Inputs : testing::SectionNavigationFixture {
    void setLayout(UiLayoutProfileParts parts) { setParts(std::move(parts)); }
};

// Flattening puts a folder's members in place of the folder, so a folder's own key does not show
// up here. Tests that look for the folder itself read the unflattened entries.
std::vector<std::string> keysOf(const std::vector<NavigationGroup>& entries) {
    std::vector<std::string> keys;
    for (const NavigationGroup& e : flattenSidebarEntries(entries)) keys.push_back(e.key);
    return keys;
}

TEST(MenuEntryRules, TabAndRailVisibility) {
    Inputs all;
    // Takes the list by value and returns the shortened copy.
    const auto without = [](std::vector<AppSection> list, AppSection s) {
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
        return list;
    };
    // The users section depends on two things. While the super admin centre is allowed, users has
    // no tab of its own; once the centre is gone, the tab appears, provided the administration
    // right is there. Analytics depends on the super admin role instead, and repair stays hidden
    // even with all rights.
    const struct {
        const char* what;
        std::vector<AppSection> allowed;
        bool administration;
        bool superAdmin;
        AppSection section;
        bool tab;
    } cases[] = {
        {"repair never", allSections(), true, true, AppSection::repair, false},
        {"users under the centre", allSections(), true, true, AppSection::users, false},
        {"users without the centre", without(allSections(), AppSection::superAdminCenter), true, true,
         AppSection::users, true},
        {"users without the right", without(allSections(), AppSection::superAdminCenter), false, true,
         AppSection::users, false},
        {"analytics for super admins", allSections(), true, true, AppSection::analytics, true},
        {"analytics for others", allSections(), true, false, AppSection::analytics, false},
        {"not allowed", without(allSections(), AppSection::cash), true, true, AppSection::cash, false},
        {"settings as a plain tab", allSections(), true, true, AppSection::settings, true},
        {"centre needs the right", allSections(), false, true, AppSection::superAdminCenter, false},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so rights set for one do not leak into the next.
        Inputs in;
        in.inputs.visibleSections = c.allowed;
        in.inputs.canOpenAdministration = c.administration;
        in.inputs.superAdminRoleWord = c.superAdmin;
        EXPECT_EQ(isSectionTabVisible(in.inputs, c.section), c.tab) << c.what;
    }
    // Settings is visible as a plain tab in the table above, but it is not a menu or sidebar
    // entry. The menu check also refuses a custom key missing from the layout, while the sidebar
    // check lets a custom key through.
    EXPECT_FALSE(isMenuEntryVisible(all.inputs, "settings"));
    EXPECT_FALSE(isMenuEntryVisible(all.inputs, "help"));
    EXPECT_FALSE(isMenuEntryVisible(all.inputs, "custom_missing"));
    EXPECT_FALSE(isSidebarEntryVisible(all.inputs, "settings"));
    EXPECT_TRUE(isSidebarEntryVisible(all.inputs, "custom_anything"));
}

TEST(MenuEntryRules, SelectionAndOpening) {
    Inputs in;
    std::vector<std::string> opened;
    in.inputs.selectedSection = AppSection::cash;
    in.inputs.openSection = [&](AppSection s) { opened.push_back(appSectionKey(s)); };
    in.inputs.openCustomSection = [&](const std::string& id) { opened.push_back(id); };
    EXPECT_TRUE(isNavigationEntrySelected(in.inputs, "cash"));
    // The built-in selection is still cash at this point. A selected custom section overrides it,
    // so two entries are not marked at once.
    in.inputs.selectedCustomSection = "custom_memo";
    EXPECT_FALSE(isNavigationEntrySelected(in.inputs, "cash"));
    EXPECT_TRUE(isNavigationEntrySelected(in.inputs, "custom_memo"));
    // Both callbacks write to one list, which shows that the key decides the route: a built-in key
    // goes to openSection, a custom one to openCustomSection.
    openNavigationEntry(in.inputs, "super_admin_center");
    openNavigationEntry(in.inputs, "custom_memo");
    EXPECT_EQ(opened, (std::vector<std::string>{"super_admin_center", "custom_memo"}));
}

TEST(MenuEntryRules, RailGroupsSectionsOfOneMenuGroup) {
    Inputs in;
    UiLayoutProfileParts parts = in.layout.parts();
    // Inventory comes last here but belongs to the same menu group as parts. The rail pulls it up
    // behind parts, which moves rental from third place to fourth.
    parts.sectionOrder = {"home", "parts", "rental", "inventory"};
    in.setLayout(parts);
    const std::vector<std::string> keys = keysOf(sidebarNavigationEntries(in.inputs));
    // Stops the test before the iterators below could run past the end. More keys may follow the
    // four that were ordered, so only the front is compared.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"home", "parts", "inventory", "rental"}));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "settings"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "help"), 0);
}

TEST(MenuEntryRules, FoldersStandInTheirPlace) {
    Inputs in;
    UiLayoutProfileParts parts = in.layout.parts();
    parts.sectionOrder = {"home", "folder_1", "cash", "folder_2"};
    // The second folder holds repair, which is never shown, and users, which sits under the super
    // admin centre. With no member left to show, the folder itself disappears from both lists.
    parts.sectionFolders = {{"folder_1", "Склад", {"shop", "parts"}}, {"folder_2", "Пусто", {"repair", "users"}}};
    in.setLayout(parts);
    const std::vector<NavigationGroup> entries = sidebarNavigationEntries(in.inputs);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[1].key, "folder_1");
    EXPECT_EQ(keysOf({entries[1]}), (std::vector<std::string>{"shop", "parts"}));
    // A folder of hidden or refused sections gives nothing.
    for (const NavigationGroup& e : entries) EXPECT_NE(e.key, "folder_2");
    EXPECT_EQ(keysOf(entries)[0], "home");
    // The flattened list begins home, shop, parts, cash, so cash is at index 3 although it is the
    // third entry of the rail.
    EXPECT_EQ(keysOf(entries)[3], "cash");
    // The editing list keeps a folder as a single key, without its members, so that it can be
    // moved as one piece.
    const std::vector<std::string> editing = sidebarEditingEntries(in.inputs);
    EXPECT_EQ(std::vector<std::string>(editing.begin(), editing.begin() + 3),
              (std::vector<std::string>{"home", "folder_1", "cash"}));
    EXPECT_EQ(std::count(editing.begin(), editing.end(), "folder_2"), 0);
}

TEST(MenuEntryRules, EditingListWithoutFoldersKeepsSettings) {
    Inputs in;
    // The layout is left as the fixture supplies it. Settings can be placed while editing although
    // the rail does not show it; repair and users stay out here too.
    const std::vector<std::string> editing = sidebarEditingEntries(in.inputs);
    EXPECT_EQ(std::count(editing.begin(), editing.end(), "settings"), 1);
    EXPECT_EQ(std::count(editing.begin(), editing.end(), "repair"), 0);
    EXPECT_EQ(std::count(editing.begin(), editing.end(), "users"), 0);
}

TEST(MenuEntryRules, BookingsCarryTheBadge) {
    Inputs in;
    in.inputs.badge = 4;
    EXPECT_EQ(buildNavigationEntry(in.inputs, "bookings").badge, 4);
    // The count is the same in the inputs, but an entry other than bookings gets 0.
    EXPECT_EQ(buildNavigationEntry(in.inputs, "cash").badge, 0);
    EXPECT_EQ(navigationGroupTitle(in.layout, "parts"), "Склад");
    // A custom key with no group of its own falls back to the general title.
    EXPECT_EQ(navigationGroupTitle(in.layout, "custom_x"), "Разделы");
}

}  // namespace
}  // namespace nurv

/*
 * Tests the edits behind dragging entries in the menu editor: making and dissolving folders,
 * moving sections in, out and within them, and reordering. Each operation takes a profile and
 * returns a new one, so the tests reuse one starting profile for several edits. Results are read
 * from the folders and from the first entries of the editor's list. A folder left with one member
 * is dissolved, and a good part of the cases follow from that rule. Requests that can't be met
 * either throw LayoutProfileShapeError or return the profile unchanged, depending on the
 * operation.
 */
#include "navigation/layout/menu_layout_operations.h"

#include "layout_profile_fixture.h"
#include "navigation/layout/layout_navigation.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The order may name just a few sections. Each folder passed in should also be named in the order,
// as the tests do, to fix its place at top level.
UiLayoutProfile windowsProfile(std::vector<std::string> order, std::vector<SectionFolder> folders = {}) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionOrder = std::move(order);
    parts.sectionFolders = std::move(folders);
    return UiLayoutProfile(parts);
}

// The editor's list goes on with the rest of the catalogue, so tests compare its start alone. The
// size is capped by min(), since resize() would otherwise pad a short list with empty strings.
std::vector<std::string> head(const UiLayoutProfile& profile, std::size_t n) {
    std::vector<std::string> list = buildSectionKeyList(profile);
    list.resize(std::min(n, list.size()));
    return list;
}

TEST(MenuLayoutOperations, DroppingAOnBMakesNewFolderAtTheEarlierPlace) {
    const UiLayoutProfile profile = windowsProfile({"home", "clients", "rental", "bookings"});
    const UiLayoutProfile result = createFolderFromSections(profile, "clients", "bookings");
    ASSERT_EQ(result.sectionFolders().size(), 1u);
    EXPECT_EQ(result.sectionFolders()[0], (SectionFolder{"folder_1", "Новая папка", {"clients", "bookings"}}));
    // clients was at index 1 and bookings at 3. The folder takes index 1, and rental moves up
    // behind it.
    EXPECT_EQ(head(result, 3), (std::vector<std::string>{"home", "folder_1", "rental"}));
    // Dragged before target: the members keep their list order.
    const UiLayoutProfile reversed = createFolderFromSections(profile, "bookings", "clients");
    EXPECT_EQ(reversed.sectionFolders()[0].sectionIds, (std::vector<std::string>{"clients", "bookings"}));
}

TEST(MenuLayoutOperations, RefusedFolderCreations) {
    const UiLayoutProfile profile = windowsProfile({"home", "clients", "rental"});
    EXPECT_THROW(createFolderFromSections(profile, "clients", "clients"), LayoutProfileShapeError);
    const UiLayoutProfile foldered = createFolderFromSections(profile, "clients", "rental");
    // Both sections have to be outside any folder. Here the dragged one is already in folder_1,
    // and in the next line the target is.
    EXPECT_THROW(createFolderFromSections(foldered, "clients", "home"), LayoutProfileShapeError);
    EXPECT_THROW(createFolderFromSections(foldered, "home", "rental"), LayoutProfileShapeError);
}

TEST(MenuLayoutOperations, SixteenFoldersAreTheLimit) {
    UiLayoutProfileParts parts = testing::partsWithTwelveCustomSections();
    UiLayoutProfile profile(parts);
    int made = 0;
    while (true) {
        std::vector<std::string> free;
        // The list is collected again on each pass, because the two sections just used have moved
        // into a folder.
        for (const std::string& id : buildSectionKeyList(profile)) {
            // home and settings are held back on purpose. They are still free after the loop, so
            // the last call can fail only because of the limit and not because a section is
            // already in a folder.
            if (!profile.isFolder(id) && id != "home" && id != "settings") free.push_back(id);
        }
        // Sixteen folders need 32 free sections. Stopping at 16 keeps the refused creation out of
        // the loop; running out of sections earlier makes the ASSERT below fail.
        if (free.size() < 2 || made == 16) break;
        profile = createFolderFromSections(profile, free[0], free[1]);
        ++made;
    }
    ASSERT_EQ(made, 16);
    EXPECT_EQ(profile.sectionFolders().back().id, "folder_16");
    EXPECT_THROW(createFolderFromSections(profile, "home", "settings"), LayoutProfileShapeError);
}

TEST(MenuLayoutOperations, PromoteAndDissolve) {
    const UiLayoutProfile two =
        windowsProfile({"home", "folder_1", "cash"}, {{"folder_1", "Папка", {"parts", "shop"}}});
    // Taking one of two members out dissolves the folder in its place.
    const UiLayoutProfile promoted = promoteSectionFromFolder(two, "shop");
    EXPECT_TRUE(promoted.sectionFolders().empty());
    // Promoting shop leaves parts alone, so the folder goes. Both stand in its place in member
    // order, the promoted one second, before cash.
    EXPECT_EQ(head(promoted, 4), (std::vector<std::string>{"home", "parts", "shop", "cash"}));
    // Taking one of three out puts it right after the folder.
    const UiLayoutProfile three =
        windowsProfile({"home", "folder_1", "cash"}, {{"folder_1", "Папка", {"parts", "shop", "services"}}});
    const UiLayoutProfile one = promoteSectionFromFolder(three, "parts");
    EXPECT_EQ(one.sectionFolders()[0].sectionIds, (std::vector<std::string>{"shop", "services"}));
    // Two members are enough for the folder to stay, so parts can't take its place and goes to
    // index 2, right behind it.
    EXPECT_EQ(head(one, 4), (std::vector<std::string>{"home", "folder_1", "parts", "cash"}));
    // Not in a folder: unchanged.
    EXPECT_EQ(promoteSectionFromFolder(three, "cash"), three);
    const UiLayoutProfile dissolved = dissolveSectionFolder(three, "folder_1");
    EXPECT_EQ(head(dissolved, 5), (std::vector<std::string>{"home", "parts", "shop", "services", "cash"}));
    // An unknown folder id is ignored here, unlike in moveSectionWithinFolder, which throws for
    // it.
    EXPECT_EQ(dissolveSectionFolder(three, "folder_9"), three);
}

TEST(MenuLayoutOperations, MovingIntoAndWithinFolders) {
    const UiLayoutProfile profile =
        windowsProfile({"home", "folder_1", "folder_2", "cash"},
                       {{"folder_1", "Склад", {"parts", "shop"}}, {"folder_2", "Люди", {"employees", "payroll"}}});
    // A member of a two-member folder moved elsewhere dissolves its folder.
    const UiLayoutProfile moved = moveSectionIntoFolder(profile, "shop", "folder_2");
    ASSERT_EQ(moved.sectionFolders().size(), 1u);
    EXPECT_EQ(moved.sectionFolders()[0].sectionIds, (std::vector<std::string>{"employees", "payroll", "shop"}));
    EXPECT_EQ(head(moved, 4), (std::vector<std::string>{"home", "parts", "folder_2", "cash"}));
    // A top-level section moves in at the end and leaves the top level.
    const UiLayoutProfile top = moveSectionIntoFolder(profile, "cash", "folder_1");
    EXPECT_EQ(top.sectionFolders()[0].sectionIds, (std::vector<std::string>{"parts", "shop", "cash"}));
    EXPECT_EQ(head(top, 3), (std::vector<std::string>{"home", "folder_1", "folder_2"}));
    // parts is already in folder_1, so nothing moves, not even to the end of the folder.
    EXPECT_EQ(moveSectionIntoFolder(profile, "parts", "folder_1"), profile);
    // Within: the position counts after the removal and is clamped.
    const UiLayoutProfile within = moveSectionWithinFolder(top, "folder_1", 0, "cash");
    EXPECT_EQ(within.sectionFolders()[0].sectionIds, (std::vector<std::string>{"cash", "parts", "shop"}));
    // Without parts the members are shop, cash, so the largest position is 2. 99 is cut to that,
    // and parts goes last.
    const UiLayoutProfile last = moveSectionWithinFolder(top, "folder_1", 99, "parts");
    EXPECT_EQ(last.sectionFolders()[0].sectionIds, (std::vector<std::string>{"shop", "cash", "parts"}));
    // home is not a member of folder_1. A move within a folder never brings a section in; that is
    // what moveSectionIntoFolder is for.
    EXPECT_THROW(moveSectionWithinFolder(top, "folder_1", 0, "home"), LayoutProfileShapeError);
    EXPECT_THROW(moveSectionWithinFolder(top, "folder_7", 0, "cash"), LayoutProfileShapeError);
}

TEST(MenuLayoutOperations, TitlesGroupsAndRequiredEntries) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionTitles = {{"cash", "Деньги"}};
    parts.customSections = {{"custom_memo", "Памятка", "Памятки", {{"x", NurvCustomBlockType::text, "", "т"}}}};
    parts.sectionOrder = {"home", "folder_1"};
    parts.sectionFolders = {{"folder_1", "Склад", {"parts", "shop"}}};
    const UiLayoutProfile profile(parts);
    // The override wins over the catalogue title. The next lines show the other sources: the
    // custom section's own title and the folder's title.
    EXPECT_EQ(layoutEntryTitle(profile, "cash"), "Деньги");
    EXPECT_EQ(layoutEntryTitle(profile, "custom_memo"), "Памятка");
    EXPECT_EQ(layoutEntryTitle(profile, "folder_1"), "Склад");
    // clients has no override, so the title comes from the catalogue. Only its presence is
    // checked, which leaves the wording there free to change.
    EXPECT_FALSE(layoutEntryTitle(profile, "clients").empty());
    EXPECT_THROW(layoutEntryTitle(profile, "nothing_here"), LayoutProfileShapeError);
    EXPECT_EQ(layoutGroupLabel(profile, "custom_memo"), "Памятки");
    // A folder's group label is not its title: folder_1 is called "Склад" but is labelled "Свой
    // раздел".
    EXPECT_EQ(layoutGroupLabel(profile, "folder_1"), "Свой раздел");
    EXPECT_TRUE(isRequiredMenuEntry("home"));
    EXPECT_TRUE(isRequiredMenuEntry("settings"));
    EXPECT_TRUE(isRequiredMenuEntry("super_admin_center"));
    EXPECT_FALSE(isRequiredMenuEntry("cash"));
    // The second argument adds keys to the required ones for this call; cash alone is not
    // required, as the line above shows.
    EXPECT_TRUE(isRequiredMenuEntry("cash", {"cash"}));
    EXPECT_EQ(findFolderOfSection(profile, "shop")->id, "folder_1");
    // folder_1 is taken, so the next number is offered.
    EXPECT_EQ(nextFolderId(profile), "folder_2");
}

TEST(MenuLayoutOperations, ListMovesLandWhereDropped) {
    const std::vector<std::string> list = {"a", "b", "c", "d"};
    // The target index counts in the list after the entry is taken out. Moving a from 0 to 2
    // leaves b, c, d and inserts a before d.
    EXPECT_EQ(moveListEntry(list, 0, 2), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(moveListEntry(list, 3, 0), (std::vector<std::string>{"d", "a", "b", "c"}));
    // A target past the end is cut to the end, while a source past the end, as in the next line,
    // leaves the list as it was.
    EXPECT_EQ(moveListEntry(list, 1, 99), (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(moveListEntry(list, 9, 0), list);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(MenuLayoutOperations, VisibleOrderReplacesShownPlacesOnly) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionOrder = {"home", "clients", "rental", "cash"};
    // The shown sections hold places 0, 1 and 3, and rental holds 2. Writing cash, home, clients
    // into the shown places in turn gives cash, home, rental, clients.
    const UiLayoutProfile profile(parts);
    // "rental" is not shown (say, no right): it keeps its place.
    const std::optional<UiLayoutProfile> moved = withVisibleSectionOrder(profile, {"cash", "home", "clients"});
    // An empty result stands for "no change", so it has to be ruled out before moved is
    // dereferenced.
    ASSERT_TRUE(moved);
    const std::vector<std::string> order = moved->sectionOrder();
    // Only the first four entries are compared, so the check doesn't depend on what the stored
    // order may hold after them.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"cash", "home", "rental", "clients"}));
    // The same shown order again changes nothing.
    EXPECT_FALSE(withVisibleSectionOrder(*moved, {"cash", "home", "clients"}));
}

}  // namespace
}  // namespace nurv

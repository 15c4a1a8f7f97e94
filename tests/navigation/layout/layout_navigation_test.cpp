/*
 * Checks how a layout profile turns into the menu a user sees, and how a menu catalogue document
 * is merged into a profile. The first two tests combine order, hidden sections, folders and
 * allowed keys, and compare the visible lists with the editor's list. The later ones feed menu
 * documents to withMenuCatalog and read back the order, folders and titles. Many expected lists
 * are computed from the section catalogue, so they follow it when entries are added.
 */
#include "navigation/layout/layout_navigation.h"
#include "catalog_entries.h"
#include "navigation/layout/with_menu_catalog.h"
#include "navigation/sections/workspace_sections.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

std::set<std::string> allWindowsKeys() { return catalogSectionKeys(NurvLayoutTarget::windows); }

// Keeps the catalogue's own order, which a std::set of keys such as allWindowsKeys() can't do, as
// it sorts them. Tests append the result after the entries that a profile orders explicitly.
std::vector<std::string> catalogOrderWithout(const std::set<std::string>& left) {
    std::vector<std::string> keys;
    for (const SectionCatalogEntry& entry : sectionCatalogForTarget(NurvLayoutTarget::windows)) {
        if (left.count(std::string(entry.key)) == 0) keys.emplace_back(entry.key);
    }
    return keys;
}

TEST(LayoutNavigationTest, TopLevelTable) {
    const CustomSection custom{"custom_info", "Инфо", "Мои", {{"content", NurvCustomBlockType::text, "", "x"}}};
    struct Row {
        const char* name;
        UiLayoutProfileParts parts;
        std::set<std::string> allowed;
        std::vector<std::string> expected;
    };
    UiLayoutProfileParts hidden;
    hidden.hiddenSections = {"shop", "users"};
    UiLayoutProfileParts ordered;
    // The order names the folder and the custom section but not repair or workshop. Those are
    // members of the folder, so they must not turn up at top level even though the catalogue has
    // them.
    ordered.sectionOrder = {"cash", "folder_service", "custom_info"};
    ordered.customSections = {custom};
    ordered.sectionFolders = {{"folder_service", "Сервис", {"repair", "workshop"}}};
    UiLayoutProfileParts hiddenFolder = ordered;
    hiddenFolder.hiddenSections = {"repair"};
    UiLayoutProfileParts customLast;
    customLast.customSections = {custom};
    UiLayoutProfileParts settingsOnly;
    // Takes away workshop alone. The other member of the folder, repair, is dropped by
    // hiddenSections in the same row, so the folder becomes empty for two different reasons at
    // once.
    const std::set<std::string> noRepairs = [] {
        auto keys = catalogSectionKeys(NurvLayoutTarget::windows);
        keys.erase("workshop");
        return keys;
    }();
    const Row rows[] = {
        {"catalogue order minus hidden and not allowed", hidden,
         [] {
             auto keys = catalogSectionKeys(NurvLayoutTarget::windows);
             keys.erase("cash");
             return keys;
         }(),
         catalogOrderWithout({"shop", "users", "cash"})},
        {"ordered entries first, folder members skipped", ordered, allWindowsKeys(),
         [] {
             std::vector<std::string> keys{"cash", "folder_service", "custom_info"};
             for (const std::string& key : catalogOrderWithout({"cash", "repair", "workshop"})) keys.push_back(key);
             return keys;
         }()},
        {"folder with nothing shown is left out", hiddenFolder, noRepairs,
         [] {
             std::vector<std::string> keys{"cash", "custom_info"};
             for (const std::string& key : catalogOrderWithout({"cash", "repair", "workshop"})) keys.push_back(key);
             return keys;
         }()},
        {"custom section shown though no allowed key names it", customLast, {"Home"}, {"home", "custom_info"}},
        {"nothing allowed", settingsOnly, {}, {}},
    };
    // The row with "Home" also shows that allowed keys are matched without regard to case: it
    // yields home. The custom section follows it although it is not among the allowed keys.
    for (const Row& row : rows) {
        EXPECT_EQ(visibleTopLevelEntries(UiLayoutProfile(row.parts), row.allowed), row.expected) << row.name;
    }
    // A malformed allowed key is an error and is not skipped as unknown, even with a default
    // profile.
    EXPECT_THROW(visibleTopLevelEntries(UiLayoutProfile(settingsOnly), {"9lives"}), LayoutProfileShapeError);
}

TEST(LayoutNavigationTest, FolderSectionsFlatOrderAndEditorList) {
    UiLayoutProfileParts parts;
    parts.sectionOrder = {"folder_service", "home"};
    parts.hiddenSections = {"repair"};
    parts.sectionFolders = {{"folder_service", "Сервис", {"repair", "settings", "workshop"}}};
    const UiLayoutProfile profile(parts);
    const std::set<std::string> allowed = {"home", "repair", "settings"};
    // Three members shrink to one: repair is hidden, workshop is not allowed, settings remains.
    // The folder id is matched without regard to case.
    EXPECT_EQ(visibleFolderSections(profile, "Folder_Service", allowed), (std::vector<std::string>{"settings"}));
    // The flat order has no folder ids. The folder's place is taken by its visible members, so
    // folder_service, home becomes settings, home.
    EXPECT_EQ(visibleSectionOrder(profile, allowed), (std::vector<std::string>{"settings", "home"}));
    EXPECT_FALSE(findSectionFolder(profile, "folder_other").has_value());
    // An unknown folder gives an empty result from findSectionFolder but an exception here, so
    // callers that are unsure should look it up first.
    EXPECT_THROW(visibleFolderSections(profile, "folder_other", allowed), LayoutProfileShapeError);
    // The editor's list takes no allowed keys, so it does not depend on the user's rights. It
    // starts with the profile's order and goes on with the catalogue entries not yet placed.
    const std::vector<std::string> editor = buildSectionKeyList(profile);
    EXPECT_EQ(editor.front(), "folder_service");
    EXPECT_EQ(editor[1], "home");
    EXPECT_EQ(std::count(editor.begin(), editor.end(), "repair"), 0);
    // Two ordered entries plus 22 catalogue keys, less home and the three folder members, make 20.
    // The 22 has to change along with the Windows catalogue.
    EXPECT_EQ(editor.size(), 2u + 22u - 4u);  // home repeats; three folder members left out
}

using testing::menuEntry;

CatalogDocument menu(std::vector<CatalogEntry> entries) { return {"org", "menu", 3, std::move(entries)}; }

TEST(LayoutNavigationTest, WithMenuCatalogTable) {
    const CustomSection custom{"custom_info", "Инфо", "Мои", {{"content", NurvCustomBlockType::text, "", "x"}}};
    // The custom section and the sidebar width have no counterpart in the menu document; they are
    // here to show that the merge carries them over from the published profile.
    UiLayoutProfileParts base;
    base.customSections = {custom};
    base.sidebarWidthBasisPoints = 2500;
    const UiLayoutProfile published(base);

    const CatalogDocument document = menu({
        menuEntry("home", "Дашборд", "home"),
        menuEntry("cash", " Деньги ", "cash", false),
        menuEntry("settings", "Настройки", "settings", false),
        menuEntry("help", "Помощь", "help"),
        menuEntry("service", " Сервис ", std::nullopt),
        menuEntry("repair", "Ремонт", "repair", true, "service"),
        menuEntry("workshop", "Цех", "workshop", true, "service"),
        menuEntry("parts", "Запчасти", "parts", false, "service"),
        menuEntry("home_again", "Дом", "home", true, "service"),
        menuEntry("single", "Один", std::nullopt),
        menuEntry("shop", "Магазин", "shop", true, "single"),
    });
    const UiLayoutProfile result = withMenuCatalog(published, document);
    // The order follows the document. help names no section that is kept, and home_again repeats
    // home, so both drop out. service gives a folder from its two visible members, while its
    // hidden member parts comes right after the folder at top level. single has one member, so
    // shop stands alone. Custom sections the document doesn't mention go last.
    EXPECT_EQ(result.sectionOrder(),
              (std::vector<std::string>{"home", "cash", "settings", "folder_service", "parts", "shop", "custom_info"}));
    // settings is switched off in the document just like cash, but it is not hidden.
    EXPECT_EQ(result.hiddenSections(), (std::set<std::string>{"cash", "parts"}));
    ASSERT_EQ(result.sectionFolders().size(), 1u);
    EXPECT_EQ(result.sectionFolders()[0], (SectionFolder{"folder_service", "Сервис", {"repair", "workshop"}}));
    // Titles are trimmed, and just cash and workshop get an override. The title of home_again has
    // no effect, since that entry was dropped as a repeat.
    EXPECT_EQ(result.sectionTitles(),
              (std::vector<std::pair<std::string, std::string>>{{"cash", "Деньги"}, {"workshop", "Цех"}}));
    EXPECT_EQ(result.sidebarWidthBasisPoints(), 2500);
    EXPECT_EQ(result.customSections().size(), 1u);

    // Other kinds and other targets are left alone.
    CatalogDocument status = document;
    status.kind = "status";
    EXPECT_EQ(withMenuCatalog(published, status), published);
    UiLayoutProfileParts android;
    android.target = NurvLayoutTarget::androidPhone;
    EXPECT_EQ(withMenuCatalog(UiLayoutProfile(android), document), UiLayoutProfile(android));
}

TEST(LayoutNavigationTest, MenuGroupsThatGiveNoFolder) {
    const UiLayoutProfile published = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    // With a title of 49 characters the group gives no folder. Its members are not lost: they
    // stand at top level in the document's order.
    const std::string longTitle(49, 'g');
    const UiLayoutProfile longGroup = withMenuCatalog(
        published,
        menu({menuEntry("grp", longTitle, std::nullopt), menuEntry("repair", "Ремонт", "repair", true, "grp"),
              menuEntry("parts", "Запчасти", "parts", true, "grp")}));
    EXPECT_TRUE(longGroup.sectionFolders().empty());
    EXPECT_EQ(longGroup.sectionOrder(), (std::vector<std::string>{"repair", "parts"}));

    std::vector<CatalogEntry> entries;
    const std::vector<std::string> keys = catalogOrderWithout({});
    // The groups take keys[0] to keys[21], two each, so no section is used twice and the catalogue
    // must have at least 22 entries. The groups share one title, which must not merge them: they
    // differ by id.
    for (int group = 0; group < 11; ++group) {
        const std::string id = "g" + std::to_string(group);
        entries.push_back(menuEntry(id, "Группа", std::nullopt));
        entries.push_back(menuEntry(keys[group * 2], "a", keys[group * 2], true, id));
        entries.push_back(menuEntry(keys[group * 2 + 1], "b", keys[group * 2 + 1], true, id));
    }
    // 11 groups of two: 11 folders (under the limit of 16).
    EXPECT_EQ(withMenuCatalog(published, menu(entries)).sectionFolders().size(), 11u);
    // A long group id is cut so that the folder id keeps to 64 characters.
    const std::string longId = "a" + std::string(63, 'b');
    const UiLayoutProfile cut = withMenuCatalog(
        published,
        menu({menuEntry(longId, "Группа", std::nullopt), menuEntry("repair", "Ремонт", "repair", true, longId),
              menuEntry("parts", "Запчасти", "parts", true, longId)}));
    ASSERT_EQ(cut.sectionFolders().size(), 1u);
    // "folder_" has 7 characters, so 57 of the 64 in the group id still fit: 7 + 57 = 64.
    EXPECT_EQ(cut.sectionFolders()[0].id, "folder_" + longId.substr(0, 57));
}

}  // namespace
}  // namespace nurv

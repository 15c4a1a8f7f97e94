// Renaming menu entries and adding, changing and deleting custom sections.

#include "navigation/layout/menu_entry_edits.h"

#include "navigation/layout/layout_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Sets up both sizes of folder that deletion treats differently: custom_1 sits in one of two
// members, custom_2 in one of three. custom_1 is also hidden and has a title override, so that
// deleting or renaming it has something to clear.
UiLayoutProfile sample() {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.customSections = {customSectionWithContent("custom_1", "Памятка", "Мои разделы", "Текст"),
                            customSectionWithContent("custom_2", "Касса", "Мои разделы", "Шаги")};
    parts.sectionOrder = {"home", "folder_1", "folder_2", "clients"};
    parts.sectionFolders = {{"folder_1", "Свои", {"custom_1", "rental"}},
                            {"folder_2", "Три", {"custom_2", "cash", "shop"}}};
    parts.hiddenSections = {"custom_1"};
    parts.sectionTitles = {{"custom_1", "Старое"}, {"clients", "Гости"}};
    return UiLayoutProfile(parts);
}

std::string titleOf(const UiLayoutProfile& profile, const std::string& id) {
    for (const auto& [key, title] : profile.sectionTitles()) {
        if (key == id) return title;
    }
    return "<none>";
}

TEST(MenuEntryEdits, RenameTable) {
    const UiLayoutProfile profile = sample();
    const UiLayoutProfile folder = renameMenuEntry(profile, "folder_1", "  Склад ");
    EXPECT_EQ(folder.sectionFolders()[0].title, "Склад");
    const UiLayoutProfile custom = renameMenuEntry(profile, "custom_1", "Новая");
    EXPECT_EQ(custom.customSections()[0].title, "Новая");
    // The new name goes into the section itself and the override "Старое" is removed, so that one
    // title is left instead of two that disagree.
    EXPECT_EQ(titleOf(custom, "custom_1"), "<none>");
    EXPECT_EQ(custom.customSections()[0].blocks, profile.customSections()[0].blocks);
    // A built-in section: its catalogue title removes the override, another sets it.
    EXPECT_EQ(titleOf(renameMenuEntry(profile, "clients", "Клиенты"), "clients"), "<none>");
    EXPECT_EQ(titleOf(renameMenuEntry(profile, "rental", "Аренда"), "rental"), "Аренда");
    // A blank name is no error and doesn't clear the override: the profile comes back equal, with
    // "Гости" still in place.
    EXPECT_EQ(renameMenuEntry(profile, "clients", "   "), profile);
}

TEST(MenuEntryEdits, AddAndEditCustomSection) {
    const UiLayoutProfile added = addCustomMenuSection(sample(), 1767225600000000, "Инструкция", "Памятки", "Шаг 1");
    const CustomSection& section = added.customSections().back();
    // The id is custom_ followed by the number passed in, so the caller has to pass a different
    // number for each section.
    EXPECT_EQ(section.id, "custom_1767225600000000");
    ASSERT_EQ(section.blocks.size(), 1u);
    EXPECT_EQ(section.blocks[0].id, "content");
    EXPECT_EQ(section.blocks[0].type, NurvCustomBlockType::instruction);
    EXPECT_EQ(section.blocks[0].title, "");
    EXPECT_EQ(section.blocks[0].body, "Шаг 1");
    EXPECT_EQ(buildSectionKeyList(added).back(), section.id);
    EXPECT_FALSE(added.hiddenSections().contains(section.id));

    const UiLayoutProfile edited = editCustomMenuSection(sample(), "custom_2", "Касса 2", "Смена", "Новые шаги");
    EXPECT_EQ(edited.customSections()[1], customSectionWithContent("custom_2", "Касса 2", "Смена", "Новые шаги"));
    // sample() builds an equal profile on each call, so comparing with a fresh one shows that the
    // other section is untouched.
    EXPECT_EQ(edited.customSections()[0], sample().customSections()[0]);
}

TEST(MenuEntryEdits, DeleteCustomSectionFromFolders) {
    // Two members left: the folder stays without it.
    const UiLayoutProfile fromThree = deleteCustomMenuSection(sample(), "custom_2");
    ASSERT_EQ(fromThree.sectionFolders().size(), 2u);
    // The order of the remaining members is kept, and the folder still has the two it needs.
    EXPECT_EQ(fromThree.sectionFolders()[1].sectionIds, (std::vector<std::string>{"cash", "shop"}));
    // One member left: the folder goes and its member takes its place.
    const UiLayoutProfile fromTwo = deleteCustomMenuSection(sample(), "custom_1");
    ASSERT_EQ(fromTwo.sectionFolders().size(), 1u);
    EXPECT_EQ(fromTwo.sectionFolders()[0].id, "folder_2");
    const std::vector<std::string> order = buildSectionKeyList(fromTwo);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "home");
    // folder_1 stood at index 1, between home and folder_2; its last member rental now has that
    // index.
    EXPECT_EQ(order[1], "rental");
    // The hidden mark and the override go together with the section, so no id is left that points
    // to nothing. The override for clients has to survive.
    EXPECT_FALSE(fromTwo.hiddenSections().contains("custom_1"));
    EXPECT_EQ(titleOf(fromTwo, "custom_1"), "<none>");
    EXPECT_EQ(titleOf(fromTwo, "clients"), "Гости");
    ASSERT_EQ(fromTwo.customSections().size(), 1u);
    EXPECT_EQ(fromTwo.customSections()[0].id, "custom_2");
}

}  // namespace
}  // namespace nurv

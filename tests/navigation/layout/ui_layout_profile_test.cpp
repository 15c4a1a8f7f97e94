/*
 * Tests the rules a layout profile applies when it is constructed from parts: keys and titles are
 * normalised, and parts that break a limit raise the shape error. A table changes one aspect of
 * fresh default parts per row and records whether the constructor accepts the result. The last
 * test covers copying with some fields replaced, unhiding sections and the helpers that check a
 * single id or text.
 */
#include "navigation/layout/ui_layout_profile.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv {
namespace {

// Builds a section with a single block. The defaults make a section the constructor accepts, so a
// table row that varies the id, type or body is refused for that change alone.
CustomSection customSection(const std::string& id, NurvCustomBlockType type = NurvCustomBlockType::text,
                            const std::string& body = "Текст") {
    return {id, "Инфо", "Мои разделы", {{"content", type, "", body}}};
}

TEST(UiLayoutProfileTest, ConstructorNormalisesKeysAndTitles) {
    UiLayoutProfileParts parts;
    parts.sectionOrder = {" Clients", "HOME"};
    parts.hiddenSections = {"shop", "Analytics"};
    // The first and third keys both normalise to clients. The later title wins but takes the
    // earlier one's place, so two entries remain and clients stays first.
    parts.sectionTitles = {{"clients", "Гости"}, {"rental", " Выдача "}, {" CLIENTS", "Клиенты!"}};
    // An id that starts with a digit comes out with a prefix: 1st_list becomes panel_1st_list.
    parts.panelOverrides = {{"1st_list", "rental", NurvLayoutBreakpoint::compact, 0, true, 10000, 100}};
    const UiLayoutProfile profile(parts);
    EXPECT_EQ(profile.sectionOrder(), (std::vector<std::string>{"clients", "home"}));
    EXPECT_EQ(profile.hiddenSections(), (std::set<std::string>{"analytics", "shop"}));
    ASSERT_EQ(profile.sectionTitles().size(), 2u);
    EXPECT_EQ(profile.sectionTitles()[0], (std::pair<std::string, std::string>{"clients", "Клиенты!"}));
    EXPECT_EQ(profile.sectionTitle("rental"), "Выдача");
    EXPECT_EQ(profile.panelOverrides()[0].id, "panel_1st_list");
}

TEST(UiLayoutProfileTest, EdgeValuesTable) {
    using Change = std::function<void(UiLayoutProfileParts&)>;
    // One change to default parts and whether the constructor should accept the outcome; the name
    // is printed when a row fails.
    struct Row {
        const char* name;
        Change change;
        bool accepted;
    };
    const Row rows[] = {
        {"title of 48",
         [](auto& p) {
             p.sectionTitles = {{"clients", std::string(48, 'a')}};
         },
         true},
        {"cyrillic title of 48",
         [](auto& p) {
             // The Cyrillic letter takes two bytes in UTF-8, so this title is 49 bytes but 48
             // characters long. It is accepted while 49 Latin letters are not: the limit counts
             // characters.
             p.sectionTitles = {{"clients", std::string(48, 'a').replace(0, 1, "я")}};
         },
         true},
        {"title of 49",
         [](auto& p) {
             p.sectionTitles = {{"clients", std::string(49, 'a')}};
         },
         false},
        {"tab and line feed",
         [](auto& p) {
             p.sectionTitles = {{"clients", "a\tb\nc"}};
         },
         true},
        {"carriage return",
         [](auto& p) {
             // Tab and line feed pass in the row above, so the refusal is about the carriage
             // return and not about control characters in general.
             p.sectionTitles = {{"clients", "a\rb"}};
         },
         false},
        {"blank title",
         [](auto& p) {
             // Not empty as given, but nothing is left once the blanks are trimmed.
             p.sectionTitles = {{"clients", "   "}};
         },
         false},
        {"sidebar 1200", [](auto& p) { p.sidebarWidthBasisPoints = 1200; }, true},
        {"sidebar 4200", [](auto& p) { p.sidebarWidthBasisPoints = 4200; }, true},
        {"sidebar 1199", [](auto& p) { p.sidebarWidthBasisPoints = 1199; }, false},
        {"heading with empty body",
         [](auto& p) { p.customSections = {customSection("custom_a", NurvCustomBlockType::heading, "")}; }, true},
        {"text with empty body",
         [](auto& p) { p.customSections = {customSection("custom_a", NurvCustomBlockType::text, "")}; }, false},
        {"custom id without prefix", [](auto& p) { p.customSections = {customSection("info_a")}; }, false},
        {"repeated custom ids",
         [](auto& p) {
             // The ids differ in case only and become the same key once normalised.
             p.customSections = {customSection("custom_a"), customSection("Custom_A")};
         },
         false},
        {"thirteen custom sections",
         [](auto& p) {
             // One more than the twelve allowed. The ids run from custom_0 to custom_12 and are
             // distinct, so the count is what gets refused.
             for (int i = 0; i < 13; ++i) p.customSections.push_back(customSection("custom_" + std::to_string(i)));
         },
         false},
        {"65 ordered keys",
         [](auto& p) {
             // The keys k0 to k64 are distinct, so repetition cannot be the cause of the refusal.
             for (int i = 0; i < 65; ++i) p.sectionOrder.push_back("k" + std::to_string(i));
         },
         false},
        {"custom section ordered and titled",
         [](auto& p) {
             // A section defined in the same parts can be ordered, titled and hidden by its id,
             // like a catalogue section.
             p.customSections = {customSection("custom_a")};
             p.sectionOrder = {"custom_a"};
             p.sectionTitles = {{"custom_a", "Своё"}};
             p.hiddenSections = {"custom_a"};
         },
         true},
        {"folder titled",
         [](auto& p) {
             // The folder already carries its own title, and a second one through the title list
             // is refused.
             p.sectionOrder = {"folder_a"};
             p.sectionFolders = {{"folder_a", "A", {"cash", "reports"}}};
             p.sectionTitles = {{"folder_a", "B"}};
         },
         false},
        {"custom section in a folder",
         [](auto& p) {
             p.customSections = {customSection("custom_x")};
             p.sectionOrder = {"folder_a"};
             p.sectionFolders = {{"folder_a", "A", {"cash", "custom_x"}}};
         },
         true},
        {"panel of an unknown section",
         [](auto& p) {
             p.panelOverrides = {{"list", "help", NurvLayoutBreakpoint::wide, 0, true, 100, 100}};
         },
         false},
    };
    for (const Row& row : rows) {
        // Fresh parts for each row, so one row's change cannot leak into the next.
        UiLayoutProfileParts parts;
        row.change(parts);
        bool accepted = true;
        try {
            UiLayoutProfile profile(parts);
        } catch (const LayoutProfileShapeError&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, row.accepted) << row.name;
    }
}

TEST(UiLayoutProfileTest, CopyAndUnhide) {
    UiLayoutProfileParts parts;
    parts.hiddenSections = {"shop", "cash"};
    const UiLayoutProfile profile(parts);
    // Unhiding a section that was not hidden gives back an equal profile rather than an error.
    EXPECT_EQ(withSectionsUnhidden(profile, {"reports"}), profile);
    EXPECT_EQ(withSectionsUnhidden(profile, {"shop"}).hiddenSections(), (std::set<std::string>{"cash"}));
    // A copy goes through the same checks as a new profile: settings may not be hidden.
    EXPECT_THROW(copyUiLayoutProfile(profile, {.hiddenSections = std::vector<std::string>{"settings"}}),
                 LayoutProfileShapeError);
    // A field left out of the change keeps the value of the profile being copied.
    EXPECT_EQ(copyUiLayoutProfile(profile, {.sidebarWidthBasisPoints = 3000}).hiddenSections(),
              profile.hiddenSections());
    EXPECT_THROW(requireFolderId("group_a"), LayoutProfileShapeError);
    EXPECT_EQ(requireFolderId(" Folder_A "), "folder_a");
    // Surrounding blanks are trimmed: five characters go in and one comes out.
    EXPECT_EQ(requireLayoutText("  a  ", 1, false), "a");
}

}  // namespace
}  // namespace nurv

/*
 * Drives the menu layout editor through its widgets, with clicks and drags on named objects, and
 * compares the profile it works on with the one it returns. A test builds a profile and hands it
 * to EditorFixture, which shows the editor with scripted answers in place of its dialogs; it then
 * reads workingProfile() for the changes so far or result() for what Apply returned. Answers must
 * be set before the click that opens a dialog, because the hook runs inside that click. Messages
 * and dialog requests are collected in vectors, so a refusal can be checked together with an
 * unchanged profile.
 */
#include "navigation/editor/menu_layout_editor.h"

#include "../../ui/ui_screenshots.h"
#include "layout_profile_fixture.h"
#include "navigation/layout/layout_navigation.h"
#include "support/legibility_check.h"
#include "support/text_contrast.h"
#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Fixes the start of the menu: the tests that compare positions after a drag rely on clients
// standing second and rental third.
UiLayoutProfile orderedProfile() {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionOrder = {"home", "clients", "rental", "bookings"};
    return UiLayoutProfile(parts);
}

// Answers of the editor's small dialogs, with what they were asked.
struct FakeDialogs {
    std::optional<std::string> title;
    std::optional<CustomSectionInput> texts;
    bool confirm = true;
    // One entry for each request, written before the answer is given: the kind of dialog and, for
    // titles and deletions, the title it was shown.
    std::vector<std::string> asked;
    // Holds what the section dialog was last opened with: empty when a section is being added, its
    // present texts when one is edited.
    std::optional<CustomSectionInput> prefilled;
    std::function<void()> whileOpen;  // runs inside the dialog

    // The hooks capture this, so the FakeDialogs object has to stay where it is and outlive the
    // editor that received them.
    MenuLayoutEditorDialogs hooks() {
        MenuLayoutEditorDialogs d;
        d.askTitle = [this](QWidget*, const std::string& current) {
            asked.push_back("title:" + current);
            // Runs after the request is recorded but before the answer is returned, which lets a
            // test change the editor while it is still waiting.
            if (whileOpen) whileOpen();
            return title;
        };
        d.editCustomSection = [this](QWidget*, const std::optional<CustomSectionInput>& current) {
            asked.push_back("custom");
            prefilled = current;
            if (whileOpen) whileOpen();
            return texts;
        };
        d.confirmDelete = [this](QWidget*, const std::string& sectionTitle) {
            asked.push_back("delete:" + sectionTitle);
            if (whileOpen) whileOpen();
            return confirm;
        };
        // A fixed clock makes the id of a new section predictable: it becomes
        // custom_1765880000123456.
        d.nowMicros = [] { return std::int64_t(1765880000123456); };
        return d;
    }
};

struct EditorFixture {
    std::vector<std::string> messages;
    FakeDialogs dialogs;
    // Declared last and so destroyed first, while messages and dialogs, which its callbacks write
    // to, still exist.
    std::unique_ptr<MenuLayoutEditor> editor;

    explicit EditorFixture(UiLayoutProfile profile) {
        editor = std::make_unique<MenuLayoutEditor>(
            std::move(profile), std::set<std::string>{}, [this](const std::string& m) { messages.push_back(m); },
            nullptr, dialogs.hooks());
        // drag() does not scroll as click() does, so the window is made tall enough to give the
        // list's rows room.
        editor->resize(900, 3000);
        editor->show();
        QApplication::processEvents();
    }
    QWidget* find(const QString& key) const { return editor->findChild<QWidget*>(key); }
    void click(const QString& key) {
        auto* button = qobject_cast<QAbstractButton*>(find(key));
        // A failed ASSERT here leaves only this helper; the calling test goes on to its next line.
        ASSERT_NE(button, nullptr) << key.toStdString();
        // The pointer reaches only what the list's viewport shows.
        for (QScrollArea* area : editor->findChildren<QScrollArea*>()) {
            if (area->isAncestorOf(button)) area->ensureWidgetVisible(button);
        }
        // The scrolling has to take effect before the click, or the button might not yet be where
        // the pointer goes.
        QApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QApplication::processEvents();
    }
    void drag(const QString& source, const QString& target) {
        QWidget* from = find(source);
        QWidget* to = find(target);
        ASSERT_NE(from, nullptr) << source.toStdString();
        ASSERT_NE(to, nullptr) << target.toStdString();
        QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, from->rect().center());
        // The release goes to the source widget, as it does while a pressed button holds the
        // mouse. Its position is the target's centre converted to the source's coordinates, so it
        // usually lies outside the source, and the editor has to find the target from it.
        QTest::mouseRelease(from, Qt::LeftButton, Qt::NoModifier,
                            from->mapFromGlobal(to->mapToGlobal(to->rect().center())));
        QApplication::processEvents();
    }
};

TEST(MenuLayoutEditor, DroppingASectionOnAnotherMakesAFolder) {
    EditorFixture f(orderedProfile());
    f.drag("drag_layout_section_bookings", "layout_section_clients");
    const UiLayoutProfile& working = f.editor->workingProfile();
    ASSERT_EQ(working.sectionFolders().size(), 1u);
    // The folder takes the section dropped on first and the dragged one second, and gets the first
    // free id and a default title.
    EXPECT_EQ(working.sectionFolders()[0], (SectionFolder{"folder_1", "Новая папка", {"clients", "bookings"}}));
    EXPECT_NE(f.find("layout_folder_folder_1"), nullptr);
    EXPECT_NE(f.find("layout_folder_child_folder_1_clients"), nullptr);
    // Out again through the take-out zone: the folder dissolves in place.
    f.drag("drag_layout_section_bookings", "windows_layout_promote_drop_zone");
    EXPECT_TRUE(f.editor->workingProfile().sectionFolders().empty());
    // With bookings gone, clients would be alone in the folder, so it takes the folder's place,
    // and bookings lands right behind it, ahead of rental. Only the first three entries are
    // compared.
    EXPECT_EQ(std::vector<std::string>(f.editor->topLevel().begin(), f.editor->topLevel().begin() + 3),
              (std::vector<std::string>{"home", "clients", "bookings"}));
    QTest::mouseClick(static_cast<QPushButton*>(f.find("apply_windows_layout_sections")), Qt::LeftButton);
    ASSERT_TRUE(f.editor->result());
    EXPECT_EQ(f.editor->result()->sectionOrder(), f.editor->topLevel());
}

TEST(MenuLayoutEditor, ApplyWithoutChangesReturnsTheSameProfile) {
    const UiLayoutProfile input = orderedProfile();
    EditorFixture f(input);
    QTest::mouseClick(static_cast<QPushButton*>(f.find("apply_windows_layout_sections")), Qt::LeftButton);
    ASSERT_TRUE(f.editor->result());
    EXPECT_EQ(*f.editor->result(), input);
    EditorFixture g(input);
    QTest::mouseClick(static_cast<QPushButton*>(g.find("cancel_windows_layout_sections")), Qt::LeftButton);
    // Cancelling leaves the result empty, which is how a caller tells it from an Apply without
    // changes.
    EXPECT_FALSE(g.editor->result());
}

// The next backend's window has no desk: its row is not listed, and the
// desk keeps its place in the order the editor returns.
TEST(MenuLayoutEditor, ALeftOutSectionIsNotListedAndKeepsItsPlace) {
    const UiLayoutProfile input = orderedProfile();
    EditorFixture f(input);
    f.editor->leaveOut({"home"});
    // Rows removed with deleteLater() stay in the tree until their deferred delete events are
    // delivered. Sending those explicitly keeps find() from returning a row that is on its way
    // out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.find("layout_root_home"), nullptr);
    EXPECT_NE(f.find("layout_root_clients"), nullptr);
    EditorFixture g(input);
    g.editor->leaveOut({"home"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<std::string> before = g.editor->topLevel();
    // This drag uses the reorder handles, which change places and make no folder, unlike a drop on
    // a section card.
    g.drag("reorder_layout_rental", "reorder_layout_clients");
    std::vector<std::string> expected = before;
    // Index 0 is home, which has no row but still counts in the order; clients and rental at 1 and
    // 2 change places.
    std::swap(expected[1], expected[2]);
    EXPECT_EQ(g.editor->topLevel(), expected) << ::testing::PrintToString(before);
    // Applied on f, where nothing but leaveOut() was called, so the returned profile must equal
    // the input with home included.
    QTest::mouseClick(static_cast<QPushButton*>(f.find("apply_windows_layout_sections")), Qt::LeftButton);
    ASSERT_TRUE(f.editor->result());
    EXPECT_EQ(*f.editor->result(), input);
}

TEST(MenuLayoutEditor, DropsOnChildrenOfTheOwnFolderOnlyReorder) {
    UiLayoutProfileParts parts = orderedProfile().parts();
    // A folder stands in the order under its own id, and its children are listed only inside the
    // folder.
    parts.sectionOrder = {"home", "folder_1", "rental"};
    parts.sectionFolders = {{"folder_1", "Склад", {"parts", "shop"}}};
    EditorFixture f{UiLayoutProfile(parts)};
    const UiLayoutProfile before = f.editor->workingProfile();
    // On itself: nothing.
    f.drag("drag_layout_section_shop", "layout_folder_child_folder_1_shop");
    EXPECT_EQ(f.editor->workingProfile(), before);
    f.drag("drag_layout_section_shop", "layout_folder_child_folder_1_parts");
    // Dropping shop on its sibling puts it before parts. The same gesture between two loose
    // sections would have made a folder.
    EXPECT_EQ(f.editor->workingProfile().sectionFolders()[0].sectionIds, (std::vector<std::string>{"shop", "parts"}));
}

TEST(MenuLayoutEditor, SixteenFoldersRefuseTheDropWithTheMessage) {
    UiLayoutProfileParts parts = testing::partsWithTwelveCustomSections();
    UiLayoutProfile profile(parts);
    int made = 0;
    std::vector<std::string> loose;
    for (const std::string& id : buildSectionKeyList(profile)) loose.push_back(id);
    // home and settings stay loose; the 32 others make 16 folders.
    loose.erase(std::remove(loose.begin(), loose.end(), "home"), loose.end());
    loose.erase(std::remove(loose.begin(), loose.end(), "settings"), loose.end());
    std::vector<SectionFolder> folders;
    // Pairs the ids two at a time; the i + 1 bound keeps a leftover single id from being read past
    // the end, and made stops the loop at 16.
    for (std::size_t i = 0; i + 1 < loose.size() && made < 16; i += 2, ++made)
        folders.push_back({"folder_" + std::to_string(made + 1), "Папка", {loose[i], loose[i + 1]}});
    parts.sectionFolders = folders;
    parts.sectionOrder = {"home", "settings"};
    for (const SectionFolder& folder : folders) parts.sectionOrder.push_back(folder.id);
    EditorFixture f{UiLayoutProfile(parts)};
    const UiLayoutProfile before = f.editor->workingProfile();
    // Both sections are loose, so this drop would need a seventeenth folder.
    f.drag("drag_layout_section_settings", "layout_section_home");
    EXPECT_EQ(f.messages, (std::vector<std::string>{kLayoutMoveRefusedMessage}));
    EXPECT_EQ(f.editor->workingProfile(), before);
}

TEST(MenuLayoutEditor, RequiredEntriesCannotBeHidden) {
    EditorFixture f(orderedProfile());
    EXPECT_FALSE(f.editor->findChild<QCheckBox*>("layout_visibility_home")->isEnabled());
    auto* clients = f.editor->findChild<QCheckBox*>("layout_visibility_clients");
    ASSERT_TRUE(clients->isEnabled());
    // The click clears the check mark, and the section then appears among the hidden ones.
    clients->click();
    EXPECT_TRUE(f.editor->workingProfile().hiddenSections().contains("clients"));
}

TEST(MenuLayoutEditor, AddsEditsAndDeletesACustomSection) {
    EditorFixture f(orderedProfile());
    f.dialogs.texts = CustomSectionInput{"Памятка кассира", "Памятки", "Считать сдачу дважды."};
    f.click("add_custom_layout_section");
    ASSERT_EQ(f.dialogs.asked, (std::vector<std::string>{"custom"}));
    EXPECT_FALSE(f.dialogs.prefilled);
    const std::string id = "custom_1765880000123456";
    ASSERT_EQ(f.editor->workingProfile().customSections().size(), 1u);
    // This reference is used only until the next edit; after that the checks fetch the section
    // from the working profile anew.
    const CustomSection& added = f.editor->workingProfile().customSections()[0];
    EXPECT_EQ(added.id, id);
    // The single text from the dialog becomes one untitled instruction block with the id
    // "content".
    EXPECT_EQ(
        added.blocks,
        (std::vector<CustomSectionBlock>{{"content", NurvCustomBlockType::instruction, "", "Считать сдачу дважды."}}));
    EXPECT_EQ(f.editor->topLevel().back(), id);
    EXPECT_FALSE(f.editor->workingProfile().hiddenSections().contains(id));
    EXPECT_NE(f.find(QStringLiteral("layout_section_") + QString::fromStdString(id)), nullptr);

    // Editing is prefilled with the section's texts and keeps its id.
    f.dialogs.texts = CustomSectionInput{"Памятка", "Касса", "Новый текст"};
    f.click(QStringLiteral("edit_custom_layout_section_") + QString::fromStdString(id));
    ASSERT_TRUE(f.dialogs.prefilled);
    EXPECT_EQ(*f.dialogs.prefilled, (CustomSectionInput{"Памятка кассира", "Памятки", "Считать сдачу дважды."}));
    EXPECT_EQ(f.editor->workingProfile().customSections()[0].group, "Касса");
    EXPECT_EQ(f.editor->workingProfile().customSections()[0].blocks[0].body, "Новый текст");

    // Deleting asks first; "Отмена" keeps it, "Удалить" removes it.
    f.dialogs.confirm = false;
    f.click(QStringLiteral("delete_custom_layout_section_") + QString::fromStdString(id));
    // The question names the section by its edited title, not the one it was added with.
    EXPECT_EQ(f.dialogs.asked.back(), "delete:Памятка");
    EXPECT_EQ(f.editor->workingProfile().customSections().size(), 1u);
    f.dialogs.confirm = true;
    f.click(QStringLiteral("delete_custom_layout_section_") + QString::fromStdString(id));
    EXPECT_TRUE(f.editor->workingProfile().customSections().empty());
    // Deleting must also take the id out of the menu order, or an entry without a section would
    // remain there.
    EXPECT_EQ(std::count(f.editor->topLevel().begin(), f.editor->topLevel().end(), id), 0);
}

TEST(MenuLayoutEditor, ThirteenthCustomSectionIsRefusedWithTheMessage) {
    EditorFixture f{UiLayoutProfile(testing::partsWithTwelveCustomSections())};
    f.dialogs.texts = CustomSectionInput{"Ещё", "Памятки", "Текст"};
    const UiLayoutProfile before = f.editor->workingProfile();
    f.click("add_custom_layout_section");
    // The limit is checked before the dialog opens, so the user is not asked for texts that would
    // then be refused.
    EXPECT_TRUE(f.dialogs.asked.empty());
    EXPECT_EQ(f.messages, (std::vector<std::string>{kCustomSectionLimitMessage}));
    EXPECT_EQ(f.editor->workingProfile(), before);
}

TEST(MenuLayoutEditor, RenamesEntriesAndDropsAnswersAfterClosing) {
    UiLayoutProfileParts parts = orderedProfile().parts();
    parts.sectionOrder = {"home", "folder_1", "rental"};
    parts.sectionFolders = {{"folder_1", "Склад", {"parts", "shop"}}};
    EditorFixture f{UiLayoutProfile(parts)};
    f.dialogs.title = "Продажи";
    f.click("rename_layout_folder_folder_1");
    // The dialog is opened with the folder's present title.
    EXPECT_EQ(f.dialogs.asked.back(), "title:Склад");
    EXPECT_EQ(f.editor->workingProfile().sectionFolders()[0].title, "Продажи");
    f.dialogs.title = "Выдача";
    f.click("rename_layout_section_rental");
    EXPECT_EQ(f.editor->workingProfile().sectionTitle("rental"), "Выдача");
    // An answer that arrives after the editor closed changes nothing.
    const UiLayoutProfile before = f.editor->workingProfile();
    f.dialogs.title = "Поздно";
    // Closes the editor from inside the title dialog, so "Поздно" is returned to an editor that
    // has already been rejected. The object itself still exists, as the fixture owns it.
    f.dialogs.whileOpen = [&] { f.editor->reject(); };
    f.click("rename_layout_section_parts");
    EXPECT_EQ(f.editor->workingProfile(), before);
    EXPECT_FALSE(f.editor->result());
}

TEST(MenuLayoutEditor, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        UiLayoutProfileParts parts = orderedProfile().parts();
        parts.sectionOrder = {"home", "folder_1", "clients", "rental"};
        parts.sectionFolders = {{"folder_1", "Склад", {"parts", "shop"}}};
        parts.customSections = {{"custom_memo",
                                 "Памятка кассира",
                                 "Памятки",
                                 {{"content", NurvCustomBlockType::instruction, "", "Считать сдачу дважды."}}}};
        parts.sectionOrder.push_back("custom_memo");
        EditorFixture f{UiLayoutProfile(parts)};
        f.editor->resize(900, 760);
        QApplication::processEvents();
        // The handles, the title and the drop zone carry no font signs.
        EXPECT_EQ(testing::iconFindingWidgets(*f.editor), std::vector<QString>{}) << dark;
        EXPECT_TRUE(testing::saveScreenshot(
            *f.editor, dark ? QStringLiteral("menu_layout_editor_dark") : QStringLiteral("menu_layout_editor_light")));
        // The pixel checks look up widget positions in this one picture, so the editor must keep
        // its size until they are done; the resize to 420 px comes after them.
        const QImage shot = f.editor->grab().toImage();
        const auto at = [&](const char* name, QPoint offset) {
            auto* widget = f.editor->findChild<QWidget*>(QString::fromLatin1(name));
            EXPECT_NE(widget, nullptr) << name;
            // A missing widget is reported above and yields an invalid colour, so the remaining
            // checks still run.
            return widget ? shot.pixelColor(widget->mapTo(f.editor.get(), offset)) : QColor();
        };
        // "Применить" is the filled primary button; "Отмена" a text button on
        // the dialog's own background, in both themes.
        const AppColors& c = currentAppColors();
        // The point lies close to the left edge of the button, where its fill can be read and not
        // its text.
        EXPECT_EQ(at("apply_windows_layout_sections", QPoint(4, 12)), c.primary) << dark;
        EXPECT_EQ(at("cancel_windows_layout_sections", QPoint(4, 12)), c.pageBackground) << dark;
        // The reorder handles beside the cards lie on the same background.
        EXPECT_EQ(at("layout_root_home", QPoint(2, 50)), c.pageBackground) << dark;
        // Measured on the layout the shot was taken of.
        if (dark) {
            for (const auto& finding : testing::lowContrastTexts(*f.editor, shot)) ADD_FAILURE() << finding;
        }
        // The list's scroll bar is the theme's: no light track in the dark set.
        f.editor->resize(900, 420);
        // The rows do not fit into 420 px, so the list needs its scroll bar, and the events must
        // run before the bar is visible.
        QApplication::processEvents();
        int bars = 0;
        for (QScrollBar* bar : f.editor->findChildren<QScrollBar*>()) {
            if (!bar->isVisible()) continue;
            ++bars;
            // In the light theme the bars are only counted; the darkness check applies to the dark
            // set.
            if (!dark) continue;
            const QImage drawn = bar->grab().toImage();
            for (int y = 0; y < drawn.height(); y += 3)
                for (int x = 0; x < drawn.width(); ++x)
                    ASSERT_LT(drawn.pixelColor(x, y).lightness(), 128) << x << "," << y;
        }
        // Without a visible bar the loop above would have checked nothing and still passed.
        EXPECT_GE(bars, 1);
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv

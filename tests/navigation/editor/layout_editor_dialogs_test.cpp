// The reason dialog of a shared layout change, the reset choice, the menu
// title dialog and the custom section editor, driven
// by keyboard and mouse offscreen, with light and dark screenshots.

#include "navigation/editor/custom_section_editor.h"
#include "navigation/editor/layout_change_reason_dialog.h"
#include "navigation/editor/layout_reset_choice_dialog.h"
#include "navigation/editor/section_title_dialog.h"

#include "../../ui/ui_screenshots.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Finds a descendant widget by type and object name. ASSERT macros need a function returning void,
// so a missing widget is recorded with EXPECT, which prints the name that was looked for.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(LayoutChangeReasonDialog, PrefilledReasonContinuesTrimmed) {
    LayoutChangeReasonDialog dialog("Настройка интерфейса Windows для сотрудников");
    dialog.show();
    auto* field = child<QLineEdit>(dialog, "windows_layout_global_reason");
    EXPECT_EQ(field->text(), QStringLiteral("Настройка интерфейса Windows для сотрудников"));
    EXPECT_EQ(field->maxLength(), 500);
    // Selecting the prefilled text makes the typed characters replace it instead of being added to
    // it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  Kassa 1  "));
    QTest::mouseClick(child<QPushButton>(dialog, "continue_layout_reason"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), "Kassa 1");
    // The dialog's own result() hides QDialog::result(), so the qualified call is needed to read
    // the accept code. The unqualified one gives the reason text, or nothing when no reason was
    // accepted.
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
}

TEST(LayoutChangeReasonDialog, ShortReasonStaysOpenWithError) {
    // The second input has six characters but only two after trimming, so surrounding spaces do
    // not help a reason reach the minimum length.
    const struct { const char* typed; } cases[] = {{""}, {"  ab  "}};
    for (const auto& c : cases) {
        LayoutChangeReasonDialog dialog("");
        dialog.show();
        auto* field = child<QLineEdit>(dialog, "windows_layout_global_reason");
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // Return in the field submits just as the continue button does, so the length check has to
        // cover this way too.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(dialog.result()) << c.typed;
        EXPECT_TRUE(dialog.isVisible());
        auto* error = child<QLabel>(dialog, "windows_layout_global_reason_error");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), QString::fromUtf8(kLayoutReasonTooShortError));
    }
}

TEST(LayoutChangeReasonDialog, CancelGivesNothing) {
    LayoutChangeReasonDialog dialog("Настройка");
    dialog.show();
    // The prefilled text would be long enough to submit, yet cancelling must not hand it back as a
    // reason.
    QTest::mouseClick(child<QPushButton>(dialog, "cancel_layout_reason"), Qt::LeftButton);
    EXPECT_FALSE(dialog.result());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(LayoutResetChoiceDialog, EachOptionGivesItsScope) {
    // Each button closes the dialog, and only the scope tells them apart. Cancel gives an empty
    // optional, so a caller has to check for it before resetting anything.
    const struct {
        const char* key;
        std::optional<LayoutResetScope> scope;
    } cases[] = {
        {"reset_windows_layout_personal", LayoutResetScope::personal},
        {"reset_windows_layout_global", LayoutResetScope::global},
        {"cancel_layout_reset", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new dialog for each case keeps the scope chosen in the previous round from carrying
        // over.
        LayoutResetChoiceDialog dialog;
        dialog.show();
        QTest::mouseClick(child<QPushButton>(dialog, c.key), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), c.scope) << c.key;
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(SectionTitleDialog, AppliesTrimmedTitleOrNothing) {
    SectionTitleDialog dialog("Клиенты");
    dialog.show();
    auto* field = child<QLineEdit>(dialog, "windows_layout_section_title");
    EXPECT_EQ(field->text(), QStringLiteral("Клиенты"));
    EXPECT_EQ(field->maxLength(), 48);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  Guests "));
    // Return applies the title without a button click, and the two leading spaces and the trailing
    // one are dropped: "  Guests " becomes "Guests".
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), "Guests");

    SectionTitleDialog cancelled("Клиенты");
    cancelled.show();
    QTest::mouseClick(child<QPushButton>(cancelled, "cancel_layout_section_title"), Qt::LeftButton);
    EXPECT_FALSE(cancelled.result());
}

TEST(CustomSectionEditor, NeedsAllThreeTexts) {
    // Without a section to edit, the editor opens as a new one. The group is already filled in, so
    // only the title and the body are left for the user.
    CustomSectionEditor dialog(std::nullopt);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Новый раздел"));
    EXPECT_EQ(child<QLineEdit>(dialog, "custom_layout_group")->text(), QStringLiteral("Мои разделы"));
    QTest::keyClicks(child<QLineEdit>(dialog, "custom_layout_title"), QStringLiteral(" Memo "));
    // The first save is made without a body. It must leave the dialog open with the error shown
    // and the typed title kept, because the second save below relies on that title.
    QTest::mouseClick(child<QPushButton>(dialog, "save_custom_layout_section"), Qt::LeftButton);
    EXPECT_FALSE(dialog.result());
    EXPECT_TRUE(dialog.isVisible());
    auto* error = child<QLabel>(dialog, "custom_layout_error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QString::fromUtf8(kCustomSectionFieldsMissingError));
    QTest::keyClicks(child<QPlainTextEdit>(dialog, "custom_layout_body"), QStringLiteral("Step 1"));
    QTest::mouseClick(child<QPushButton>(dialog, "save_custom_layout_section"), Qt::LeftButton);
    // The title typed as " Memo " comes back trimmed, and the group is the default that nobody
    // typed.
    EXPECT_EQ(dialog.result(), (CustomSectionInput{"Memo", "Мои разделы", "Step 1"}));
}

TEST(CustomSectionEditor, EditingStartsFromTheSection) {
    // A given section switches the window title to editing and fills the fields, so saving without
    // a change returns an equal section.
    CustomSectionEditor dialog(CustomSectionInput{"Памятка", "Смена", "Текст"});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменить раздел"));
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "custom_layout_body")->toPlainText(), QStringLiteral("Текст"));
    QTest::mouseClick(child<QPushButton>(dialog, "save_custom_layout_section"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), (CustomSectionInput{"Памятка", "Смена", "Текст"}));
}

TEST(LayoutEditorDialogs, Screenshots) {
    // Every dialog is constructed inside the loop, after the mode is set, so each is built under
    // the theme it is captured in. The suffix keeps the light and dark images from overwriting
    // each other.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        LayoutChangeReasonDialog reason("Настройка интерфейса Windows для сотрудников");
        reason.show();
        QTest::mouseClick(child<QLineEdit>(reason, "windows_layout_global_reason"), Qt::LeftButton);
        // Emptying the prefilled reason and pressing Return brings up the too-short error, so the
        // image shows the dialog in its error state.
        reason.findChild<QLineEdit*>("windows_layout_global_reason")->clear();
        QTest::keyClick(reason.findChild<QLineEdit*>("windows_layout_global_reason"), Qt::Key_Return);
        // Pending layout and paint events are handled before the capture, otherwise the image
        // could show the dialog before the error label has its place. The captures below do the
        // same after show().
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(reason, QStringLiteral("layout_change_reason_dialog") + suffix));
        LayoutResetChoiceDialog choice;
        choice.show();
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(choice, QStringLiteral("layout_reset_choice_dialog") + suffix));
        SectionTitleDialog title("Клиенты");
        title.show();
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(title, QStringLiteral("section_title_dialog") + suffix));
        // The body has two lines, so the image shows how the editor lays out text with a line
        // break.
        CustomSectionEditor editor(
            CustomSectionInput{"Памятка кассира", "Памятки", "1. Откройте смену.\n2. Проверьте кассу."});
        editor.show();
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(editor, QStringLiteral("custom_section_editor") + suffix));
    }
    // Restores light mode for tests that run later in the same process.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv

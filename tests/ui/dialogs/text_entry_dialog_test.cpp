/*
 * Drives the text entry dialog offscreen through key presses and button clicks, and checks the
 * answer its asynchronous prompt gives. ReasonPromptRun starts the prompt over a shown window,
 * finds the dialog among the window's children and then waits for the answer, so a test types and
 * presses between those two steps. The trimming rule is also checked on its own through
 * acceptedReasonText, without a dialog. The screenshot test builds the dialog directly and
 * switches the shared dark mode, which it sets back to light at its end.
 */
#include "ui/dialogs/text_entry_dialog.h"
#include "ui/controls/lines_text_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

const char* const kReasonTitle = "Причина изменения возобновлённого ремонта";
const char* const kReasonMessage = "Укажите, почему меняется ремонт, который уже выдавали.";

// Types any text, Cyrillic included, as key presses.
void typeReason(QWidget* widget, const QString& text) {
    // The character travels as the event's text and the key code stays unknown, so letters without
    // a Qt key constant can be typed too.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// One open prompt over its own window. The window is declared first and so destroyed last, after
// the task that was started over it. The dialog pointer is not owned here; it is looked up among
// the window's children.
struct ReasonPromptRun {
    QWidget window;
    std::unique_ptr<testing::StartedTask<std::optional<QString>>> asked;
    TextEntryDialog* dialog = nullptr;

    ReasonPromptRun() {
        window.resize(900, 700);
        window.show();
        asked = std::make_unique<testing::StartedTask<std::optional<QString>>>(promptTextInput(
            QPointer<QWidget>(&window), QString::fromUtf8(kReasonMessage), QString::fromUtf8(kReasonTitle)));
        // An ASSERT macro returns from its function and cannot be used in a constructor, so a
        // dialog that never appears is recorded here as a failure and leaves the pointer null.
        // Tests that go on to use the dialog can stop on that null first.
        EXPECT_TRUE(testing::spinUntil(
            [&] { return window.findChild<TextEntryDialog*>(QStringLiteral("textEntryDialog")) != nullptr; }));
        dialog = window.findChild<TextEntryDialog*>(QStringLiteral("textEntryDialog"));
    }
    LinesTextField* field() const { return dialog->findChild<LinesTextField*>(QStringLiteral("textEntryField")); }
    QLabel* error() const { return dialog->findChild<QLabel*>(QStringLiteral("textEntryError")); }
    void press(const char* button) const {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
    }
    // Runs the event loop until the prompt has ended and then takes its result. Call it after the
    // press or key that closes the dialog, since nothing here closes it.
    std::optional<QString> answer() {
        EXPECT_TRUE(testing::spinUntil([&] { return asked->done(); }));
        return asked->result();
    }
};

TEST(TextEntryDialogTest, ContinueAnswersTheTrimmedReasonOfMoreThanTwoCharacters) {
    ReasonPromptRun run;
    ASSERT_NE(run.dialog, nullptr);
    EXPECT_EQ(run.dialog->windowTitle(), QString::fromUtf8(kReasonTitle));
    EXPECT_EQ(run.dialog->width(), kTextEntryDialogWidth);
    EXPECT_EQ(run.field()->maximumLength(), kTextEntryMaxLength);

    // Five characters are typed, but trimming leaves the two of "ок", one short of the minimum, so
    // Continue shows the error and the prompt stays open.
    typeReason(run.field(), QStringLiteral("  ок "));
    run.press("textEntryContinue");
    EXPECT_FALSE(run.error()->isHidden());
    EXPECT_EQ(run.error()->text(), QStringLiteral("Кратко укажите причину"));
    EXPECT_FALSE(run.asked->done());

    // The refused text is still in the field, so this is added after "  ок ". The answer below
    // therefore begins with "ок" and has lost just the two leading spaces. Typing alone hides the
    // error, before a new attempt to continue.
    typeReason(run.field(), QStringLiteral("клиент вернул велосипед"));
    EXPECT_TRUE(run.error()->isHidden());
    // Return without Shift accepts the text, just as the Continue button would.
    QTest::keyClick(run.field(), Qt::Key_Return);
    EXPECT_EQ(run.answer(), std::optional<QString>(QStringLiteral("ок клиент вернул велосипед")));
}

// The field is 2 to 4 lines high, keeps 500 characters, takes Shift+Enter
// as a new line; the error line makes the dialog taller, never squeezes
// the message or the field.
TEST(TextEntryDialogTest, TheFieldHasTwoToFourLinesAndTheErrorMakesRoom) {
    ReasonPromptRun run;
    ASSERT_NE(run.dialog, nullptr);
    LinesTextField* field = run.field();
    // Heights are compared in units of the font's line spacing, so the test does not depend on the
    // font of the machine.
    const int line = field->fontMetrics().lineSpacing();
    const int empty = field->height();
    EXPECT_GE(empty, 2 * line);

    auto* message = run.dialog->findChild<QLabel*>(QStringLiteral("textEntryMessage"));
    // Both heights are taken before the error appears; afterwards they serve as lower bounds that
    // show nothing was squeezed to make room.
    const int messageHeight = message->height();
    typeReason(field, QStringLiteral("аб"));
    run.press("textEntryContinue");
    ASSERT_TRUE(testing::spinUntil([&] { return run.error()->isVisible(); }));
    EXPECT_GE(message->height(), messageHeight);
    EXPECT_GE(field->height(), empty);
    // Field, error and buttons one below the other inside the dialog.
    const auto top = [&](QWidget* w) { return w->mapTo(run.dialog, QPoint(0, 0)).y(); };
    auto* proceed = run.dialog->findChild<QPushButton*>(QStringLiteral("textEntryContinue"));
    EXPECT_GE(top(run.error()), top(field) + field->height());
    EXPECT_GE(top(proceed), top(run.error()) + run.error()->height());
    EXPECT_LE(top(proceed) + proceed->height(), run.dialog->height());
    // The error label must be at least as high as its text needs at the width it got, or a wrapped
    // second line would be cut off.
    EXPECT_GE(run.error()->height(), run.error()->heightForWidth(run.error()->width()));

    // Six Shift+Enter presses after the first "аб" make seven lines, yet the field stops growing
    // at four: its empty height of two lines plus two more.
    for (int i = 0; i < 6; ++i) {
        typeReason(field, QStringLiteral("строка причины"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    }
    EXPECT_FALSE(run.asked->done());
    EXPECT_EQ(field->height(), empty + 2 * line);
    // Text set by code is cut to the limit as well, so 600 letters become kTextEntryMaxLength, and
    // the answer carries exactly that many.
    field->setText(QString(600, QChar(u'я')));
    EXPECT_EQ(field->text().size(), kTextEntryMaxLength);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(run.answer(), std::optional<QString>(QString(kTextEntryMaxLength, QChar(u'я'))));
}

// Three ways to get no answer: Cancel with an acceptable text already typed, Escape on the dialog,
// and a prompt whose parent window is null, which ends without anyone pressing anything.
TEST(TextEntryDialogTest, CancelEscapeAndNoContextAnswerNothing) {
    {
        ReasonPromptRun run;
        typeReason(run.field(), QStringLiteral("причина"));
        run.press("textEntryCancel");
        EXPECT_EQ(run.answer(), std::nullopt);
    }
    {
        ReasonPromptRun run;
        QTest::keyClick(run.dialog, Qt::Key_Escape);
        EXPECT_EQ(run.answer(), std::nullopt);
    }
    EXPECT_EQ(testing::runTask(promptTextInput(QPointer<QWidget>(), QString(), QString())), std::nullopt);
}

// The length is counted after trimming: " аб " has four characters but leaves two and is refused,
// while "абв" has three and passes. Tabs and line breaks at the ends are trimmed like spaces, and
// the space inside the last case stays.
TEST(TextEntryDialogTest, AcceptedReasonTextNeedsThreeCharactersAfterTrimming) {
    const struct {
        const char* typed;
        std::optional<QString> expected;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {" аб ", std::nullopt},
        {"абв", QStringLiteral("абв")},
        {"\tсломан замок \n", QStringLiteral("сломан замок")},
    };
    for (const auto& c : cases) EXPECT_EQ(acceptedReasonText(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

TEST(TextEntryDialogTest, Screenshots) {
    // The mode is set before the widgets are built, so they are created in the theme being
    // pictured.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        window.resize(900, 700);
        registerAppPalette(&window, dark);
        TextEntryDialog dialog(QString::fromUtf8(kReasonTitle), QString::fromUtf8(kReasonMessage), &window);
        dialog.adjustSize();
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        EXPECT_TRUE(testing::saveScreenshot(
            dialog, dark ? QStringLiteral("reason_prompt_dark") : QStringLiteral("reason_prompt_light")));
        // Two letters are below the minimum, so the click on Continue brings up the error line for
        // the second picture.
        dialog.findChild<LinesTextField*>(QStringLiteral("textEntryField"))->setText(QStringLiteral("аб"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("textEntryContinue")), Qt::LeftButton);
        EXPECT_TRUE(testing::saveScreenshot(
            dialog, dark ? QStringLiteral("reason_prompt_error_dark") : QStringLiteral("reason_prompt_error_light")));
    }
    // The mode is shared by the whole process; left dark, it would change the tests that run
    // afterwards.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv

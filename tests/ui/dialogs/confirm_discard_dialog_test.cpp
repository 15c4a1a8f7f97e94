/*
 * Asks the question about discarding input in a real dialog and checks which button or key gives
 * which answer. answerDiscard does the shared work: it starts the question as a task, waits for
 * the dialog to appear under the window, sends the input and returns the task's result. Other
 * tests build the dialog directly to check its default button and to take pictures in both themes.
 */
#include "ui/dialogs/confirm_discard_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

const char* const kDiscardTitle = "Закрыть оформление проката?";
const char* const kDiscardText = "Прокат не будет создан, введённые данные и выбор велосипедов не сохранятся.";

// Opens the question over the window and answers it with `press`: a button's
// objectName, "escape", or keys typed into the question ("tab space").
bool answerDiscard(const QString& press) {
    QWidget window;
    window.show();
    testing::StartedTask<bool> asked(confirmDiscardDialog(QPointer<QWidget>(&window), QString::fromUtf8(kDiscardText),
                                                          QString::fromUtf8(kDiscardTitle)));
    // The dialog may appear only after some turns of the event loop, so it is awaited. EXPECT is
    // used because gtest's ASSERT macros return no value and do not compile in a function that
    // returns bool.
    EXPECT_TRUE(testing::spinUntil(
        [&] { return window.findChild<QDialog*>(QStringLiteral("confirmDiscardDialog")) != nullptr; }));
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("confirmDiscardDialog"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(kDiscardTitle));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmDiscardText"))->text(),
              QString::fromUtf8(kDiscardText));
    if (press == QStringLiteral("escape")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (press.contains(QLatin1Char(' '))) {
        // Key focus exists only in an active window, so focusWidget below would have nothing to
        // give without this.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        // A trailing space marks a single key as typed input: "return " gives one key, as the
        // empty part after the space is skipped.
        for (const QString& key : press.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Any word other than tab and space is pressed as Return.
            const Qt::Key code = key == QStringLiteral("tab")     ? Qt::Key_Tab
                                 : key == QStringLiteral("space") ? Qt::Key_Space
                                                                  : Qt::Key_Return;
            // Focus is read again for each key because Tab moves it: in "tab space" the space goes
            // to the button that Tab reached.
            QWidget* focused = QApplication::focusWidget();
            EXPECT_NE(focused, nullptr) << key.toStdString();
            if (focused != nullptr) QTest::keyClick(focused, code);
        }
    } else {
        QTest::mouseClick(dialog->findChild<QPushButton*>(press), Qt::LeftButton);
    }
    EXPECT_TRUE(testing::spinUntil([&] { return asked.done(); }));
    return asked.result();
}

TEST(ConfirmDiscardDialog, AnswersByButton) {
    EXPECT_TRUE(answerDiscard(QStringLiteral("confirmDiscardClose")));
    EXPECT_FALSE(answerDiscard(QStringLiteral("confirmDiscardBack")));
    EXPECT_FALSE(answerDiscard(QStringLiteral("escape")));
    // Without a window to ask over, the answer is false, the same as keeping the input.
    EXPECT_FALSE(testing::runTask(confirmDiscardDialog(QPointer<QWidget>(), QString(), QString())));
}

// The keyboard opens on «Вернуться»; Tab goes to «Закрыть без сохранения»,
// which Space presses, while Enter keeps the input wherever the focus is.
TEST(ConfirmDiscardDialog, AnswersByKeyboard) {
    EXPECT_FALSE(answerDiscard(QStringLiteral("return ")));
    EXPECT_FALSE(answerDiscard(QStringLiteral("space ")));
    EXPECT_TRUE(answerDiscard(QStringLiteral("tab space")));
    EXPECT_FALSE(answerDiscard(QStringLiteral("tab return")));
}

TEST(ConfirmDiscardDialog, EnterKeepsTheInput) {
    std::unique_ptr<QDialog> dialog =
        buildConfirmDiscardDialog(QString::fromUtf8(kDiscardText), QString::fromUtf8(kDiscardTitle));
    // The default button is the one Enter presses in a QDialog, so it has to be the one that goes
    // back.
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("confirmDiscardBack"))->isDefault());
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("confirmDiscardClose"))->isDefault());
}

TEST(ConfirmDiscardDialog, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        // The dialog has the window as parent and is also held by unique_ptr. Declared after the
        // window, it is destroyed first and leaves its parent, so it is not deleted twice.
        std::unique_ptr<QDialog> dialog =
            buildConfirmDiscardDialog(QString::fromUtf8(kDiscardText), QString::fromUtf8(kDiscardTitle), &window);
        dialog->adjustSize();
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        EXPECT_TRUE(testing::saveScreenshot(
            *dialog, dark ? QStringLiteral("confirm_discard_dark") : QStringLiteral("confirm_discard_light")));
    }
    // The mode is shared by the whole process, so light is restored for the tests that follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv

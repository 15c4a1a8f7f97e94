/*
 * Checks the error dialog both through showErrorDialog, whose task stays pending until the dialog
 * is dismissed, and by constructing the dialog directly. Tests of the task find the dialog among
 * the application's top-level widgets, because the call hands back a task and not the widget.
 * Directly built dialogs serve the redaction check and the screenshots, where no task is involved.
 */
#include "shell/screens/operation_error_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialog_screenshots.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// Gives the first visible dialog of this type, or null if there is none. Hidden ones are skipped,
// so a dialog that still exists after closing does not count as open.
OperationErrorDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<OperationErrorDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(OperationErrorDialogTest, ShowsTitleSelectableMessageAndClosesOnUnderstood) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    // The task is started and kept, not run to its end, because it can finish only after the click
    // further down.
    testing::StartedTask<void> shown(
        showErrorDialog(&window, "Смена уже закрыта другим сотрудником.", "Смена не изменена"));
    ASSERT_TRUE(testing::spinUntil([] { return openDialog() != nullptr; }));
    OperationErrorDialog* dialog = openDialog();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Смена не изменена"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("operationErrorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Смена уже закрыта другим сотрудником."));
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    bool titleShown = false;
    // The window title may be drawn by the platform, so this also requires a label inside the
    // dialog to carry the same text.
    for (auto* label : dialog->findChildren<QLabel*>()) titleShown = titleShown || label->text() == "Смена не изменена";
    EXPECT_TRUE(titleShown);
    EXPECT_FALSE(shown.done());
    auto* understood = dialog->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood"));
    ASSERT_NE(understood, nullptr);
    EXPECT_EQ(understood->text(), QStringLiteral("Понятно"));
    QTest::mouseClick(understood, Qt::LeftButton);
    // Completion may need further event processing after the click, hence the wait.
    ASSERT_TRUE(testing::spinUntil([&] { return shown.done(); }));
    shown.result();
}

TEST(OperationErrorDialogTest, SecretsInTheMessageAreRedacted) {
    // The dialog is never shown, so redaction must already be done when the constructor returns.
    // Only the value after the equals sign has to vanish; the rest of the message is not checked.
    OperationErrorDialog dialog("Отказ: device_key=abc123secret", "Ошибка");
    const QString text = dialog.findChild<QLabel*>(QStringLiteral("operationErrorMessage"))->text();
    EXPECT_FALSE(text.contains(QStringLiteral("abc123secret"))) << text.toStdString();
}

TEST(OperationErrorDialogTest, NoContextCompletesAtOnce) {
    // With a null parent the task has to finish without any click, and no visible dialog may
    // remain.
    testing::runTask(showErrorDialog(nullptr, "Нет", "Ошибка"));
    EXPECT_EQ(openDialog(), nullptr);
}

TEST(OperationErrorDialogTest, ScreenshotsLightAndDark) {
    // The explicit return type converts the concrete dialog pointer to the QDialog pointer the
    // factory returns.
    testing::saveDialogScreenshots(
        [](QWidget* window) -> std::unique_ptr<QDialog> {
            return std::make_unique<OperationErrorDialog>(
                "Продажа не выполнена: товара «Камера 26\"» нет на складе точки.", "Продажа не выполнена", window);
        },
        QStringLiteral("operation_error_dialog"));
}

}  // namespace
}  // namespace nurv

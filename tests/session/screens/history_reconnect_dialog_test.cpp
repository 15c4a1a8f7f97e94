// The history reconnect dialog driven offscreen: its texts and keys,
// "Отмена" by mouse and by keyboard, a second press after it closed, a
// dialog closed by the flow, and screenshots in the light and the dark set.

#include "session/screens/history_reconnect_dialog.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "../../ui/ui_screenshots.h"

#include <memory>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Opens the dialog over a themed host window, drives it by mouse, keys or direct calls, and reads
// the outcome from the cancellation token it was given. The token sits in `restore`, which the
// fixture keeps, so it can still be read after the dialog is gone. Whether closing the dialog
// cancels depends on `restore.finished`: an unfinished restore is cancelled, a finished one keeps
// its token.
class HistoryReconnectDialogTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The dialog is a child of the host, so it must go first: the host would otherwise delete
        // it and the pointer would delete it again. It must also go while `restore`, declared
        // after it, is alive, because its callback reads `restore.finished`.
        dialog.reset();
        host.reset();
        setAppDarkMode(false);
    }
    void open(bool dark = false) {
        dialog.reset();
        host = std::make_unique<QWidget>();
        setAppDarkMode(dark);
        applyAppTheme(host.get(), applyThemeModeRefinements(buildAppTheme(currentAppColors()), dark, false));
        fillWithPageBackground(*host);
        host->resize(900, 640);
        host->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(host.get()));
        restore = HistoryRestore{};
        shell.currentToken = restore.token;
        // The callback reads the member at the time of the call, so a test can set
        // `restore.finished` after the dialog has opened.
        dialog = std::make_unique<HistoryReconnectDialog>(
            restore.token, [this] { return restore.finished; }, host.get());
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
    }
    QPushButton* cancelButton() {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(kHistoryReconnectCancelKey));
        EXPECT_NE(button, nullptr);
        return button;
    }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<HistoryReconnectDialog> dialog;
    HistoryRestore restore;
    HistoryRestoreShell shell;
};

TEST_F(HistoryReconnectDialogTest, ShowsItsTextsUnderItsKeys) {
    open();
    EXPECT_EQ(dialog->objectName(), QString::fromLatin1(kHistoryReconnectKey));
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Восстанавливаем историю"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Проверяем доступ после восстановления связи. Сохранённые сведения остаются в очереди.")));
    EXPECT_EQ(cancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(isHistoryRestoreStillWaiting(restore, shell, dialog.get()));
}

TEST_F(HistoryReconnectDialogTest, CancelByMouseThenASecondPressOnlyCancelsAgain) {
    open();
    QTest::mouseClick(cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(restore.token->cancelled);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(protectedReadStaleReason(restore, shell), std::optional<std::string>("cancelled"));
    EXPECT_FALSE(isHistoryRestoreStillWaiting(restore, shell, dialog.get()));

    restore.token->cancelled = false;  // to see the second press act
    cancelButton()->click();
    EXPECT_TRUE(restore.token->cancelled);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(HistoryReconnectDialogTest, EnterOrEscapeEndsAnUnfinishedRestore) {
    // open() puts a new `restore` in place for each key, so the second key is not judged by what
    // the first one left.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        open();
        QTest::keyClick(dialog.get(), key);
        EXPECT_FALSE(dialog->isVisible()) << key;
        EXPECT_TRUE(restore.token->cancelled) << key;
    }
}

TEST_F(HistoryReconnectDialogTest, DroppingTheOpenDialogEndsTheRestore) {
    open();
    dialog.reset();
    EXPECT_TRUE(restore.token->cancelled);
    EXPECT_EQ(protectedReadStaleReason(restore, shell), std::optional<std::string>("cancelled"));
}

TEST_F(HistoryReconnectDialogTest, ClosingAfterTheRestoreFinishedKeepsItsToken) {
    open();
    // The flag must be set before accept(), since a dialog that closes over an unfinished restore
    // cancels the token.
    restore.finished = true;
    dialog->accept();  // the flow closes the dialog once access is confirmed
    EXPECT_FALSE(restore.token->cancelled);
    EXPECT_FALSE(isHistoryRestoreStillWaiting(restore, shell, dialog.get()));  // no longer a route
    // Destruction is another point at which a dialog can cancel, so the token is checked once more
    // after it.
    dialog.reset();
    EXPECT_FALSE(restore.token->cancelled);
}

TEST_F(HistoryReconnectDialogTest, Screenshots) {
    for (const bool dark : {false, true}) {
        open(dark);
        EXPECT_TRUE(saveScreenshot(
            *dialog, dark ? QStringLiteral("history_reconnect_dark") : QStringLiteral("history_reconnect_light")));
    }
}

}  // namespace
}  // namespace nurv::testing

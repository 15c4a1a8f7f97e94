/*
 * Drives the two client dialogs, the blacklist reason and the failed creation, through their
 * widgets, which are found by object name. Text is put into the field and buttons are clicked
 * directly, with no exec loop, and then the dialog's result and reason are read. The last test
 * draws the dialogs in the light and dark themes and saves screenshots.
 */
#include "clients/screens/client_blacklist_reason_dialog.h"
#include "clients/screens/client_creation_failed_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "support/async_test.h"

namespace nurv {
namespace {

ClientRecord clientDialogsClient(bool blacklisted) {
    ClientRecord client;
    client.id = 17;
    client.last_name = "Петров";
    client.first_name = "Иван";
    client.is_blacklisted = blacklisted;
    // Padded with spaces, so the label in the taking-off test shows whether the stored reason is
    // trimmed.
    if (blacklisted) client.blacklist_reason = "  Не вернул велосипед вовремя  ";
    return client;
}

TEST(ClientBlacklistReasonDialog, ConfirmsOnlyAReasonOfThreeTo500Characters) {
    // Declared before the dialog so that it is destroyed after it. In the other order the parent
    // would delete a child that lives on the stack.
    QWidget window;
    ClientBlacklistReasonDialog dialog(clientDialogsClient(false), true, &window);
    auto* input = dialog.findChild<QPlainTextEdit*>(QStringLiteral("clientBlacklistReason"));
    auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("clientBlacklistConfirm"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Внести в список"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("clientBlacklistCurrentReason")), nullptr);
    // Length is counted after trimming: "   аб   " has eight characters but two that count, so the
    // button stays off. Three and 500 are the inclusive limits.
    const struct {
        QString text;
        bool enabled;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("аб"), false},
        {QStringLiteral("   аб   "), false},
        {QStringLiteral("абв"), true},
        {QString(500, QLatin1Char('x')), true},
    };
    for (const auto& c : cases) {
        input->setPlainText(c.text);
        EXPECT_EQ(confirm->isEnabled(), c.enabled) << c.text.size();
    }
    // The field stops at 500 characters.
    input->setPlainText(QString(501, QChar(0x0436)));
    // The extra character is cut off by the field itself, so the button stays on; a too long
    // reason does not turn it off.
    EXPECT_EQ(input->toPlainText().size(), 500);
    EXPECT_TRUE(confirm->isEnabled());

    input->setPlainText(QStringLiteral("  долг за прокат  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The caller gets the trimmed text and need not trim it again.
    EXPECT_EQ(dialog.reason(), QStringLiteral("долг за прокат"));
}

TEST(ClientBlacklistReasonDialog, TakingOffShowsTheCurrentReason) {
    QWidget window;
    // The false flag asks for taking the client off the list: the same dialog then has other
    // labels and the extra line with the current reason, which is absent when putting on.
    ClientBlacklistReasonDialog dialog(clientDialogsClient(true), false, &window);
    auto* current = dialog.findChild<QLabel*>(QStringLiteral("clientBlacklistCurrentReason"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(), QStringLiteral("Текущая причина: Не вернул велосипед вовремя"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("clientBlacklistReasonLabel"))->text(),
              QStringLiteral("Причина снятия ограничения"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("clientBlacklistConfirm"))->text(),
              QStringLiteral("Снять ограничение"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("clientBlacklistCancel")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    ClientRecord nameless;
    nameless.id = -5;
    // With no name to show, the id stands in, and the minus sign of a negative id is kept.
    EXPECT_EQ(clientBlacklistDialogName(nameless), QStringLiteral("Клиент #-5"));
}

TEST(ClientCreationFailedDialog, ShowsTheMappedMessage) {
    QWidget window;
    // The English server text is turned into Russian advice for the user. The dialog has both a
    // unique_ptr and a parent; the pointer is declared later, so it deletes the dialog first and
    // Qt takes it out of the parent's children.
    std::unique_ptr<QDialog> dialog =
        buildClientCreationFailedDialog("A different client already uses phone +79161234567", &window);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("clientCreationFailedMessage"))->text(),
              QStringLiteral("Клиент с таким телефоном уже существует. Найдите и откройте его карточку."));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("clientCreationFailedOk")), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(ClientDialogs, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        QWidget window;
        // Done before the dialogs are made, so that they are built with the colours of the theme
        // under test.
        registerAppPalette(&window, dark);
        for (const bool putOn : {true, false}) {
            // The client's flag is the reverse of the action: a client to be put on is not listed
            // yet, and one to be taken off is, with a stored reason.
            ClientBlacklistReasonDialog dialog(clientDialogsClient(!putOn), putOn, &window);
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("clientBlacklistReason"))
                ->setPlainText(putOn ? QStringLiteral("Не вернул велосипед") : QStringLiteral("Долг погашен"));
            dialog.adjustSize();
            dialog.show();
            ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
            EXPECT_TRUE(testing::saveScreenshot(dialog, (putOn ? QStringLiteral("client_blacklist_put_on")
                                                               : QStringLiteral("client_blacklist_take_off")) +
                                                            mode));
        }
        std::unique_ptr<QDialog> failed = buildClientCreationFailedDialog("Connection refused", &window);
        failed->adjustSize();
        failed->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(failed.get()));
        EXPECT_TRUE(testing::saveScreenshot(*failed, QStringLiteral("client_creation_failed") + mode));
    }
    // The dark mode is set for the application, not for one window, so it is put back for the
    // tests that run after this one in the same process.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv

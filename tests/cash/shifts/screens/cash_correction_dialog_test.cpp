// The correction dialog of a cash row on its own: the submission's rules,
// the starting values, "Отменить операцию" in change mode submitting a
// cancel with the reason typed so far, "Назад" answering nothing, and light
// and dark screenshots of the dialog in both modes and of the notice.

#include "cash/shifts/screens/dialogs/cash_correction_dialog.h"
#include "cash/shifts/screens/dialogs/correction_notice_dialog.h"

#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/async_test.h"
#include "support/drawn_icon.h"

namespace nurv::testing {
namespace {

// `method` is stored as given, so a test can also pass a payment method that the dialog does not
// offer.
CashOperationCorrectionState expenseState(double amount, const std::string& method) {
    CashOperationCorrectionState state;
    state.cashOperationId = "e5e5e5e5-0000-4000-8000-0000000000a1";
    state.direction = "expense";
    state.currentAmount = Money::fromRoubles(amount);
    state.currentPaymentMethod = method;
    return state;
}

TEST(CashCorrectionDialogTest, TheSubmissionNeedsAReasonAndInChangeModeAnAmount) {
    struct Case {
        bool cancel;
        std::string amount;
        std::string reason;
        std::string refusal;  // empty: accepted
        double recorded;
    };
    // The reason is measured after its blanks are collapsed: "ок" has two characters and is
    // refused, while "  о   к  " becomes "о к" with three and passes. An amount may hold a space
    // between thousands and a comma or a point before the kopecks, so "1 200,50" reads as 1200.5.
    // A cancel ignores the amount: "500" is recorded as 0.
    for (const Case& c :
         std::vector<Case>{{false, "1200", "ок", kCashCorrectionReasonMessage, 0},
                           {false, "0", "ошибка", kCashCorrectionAmountMessage, 0},
                           {false, "abc", "ошибка", "Введите сумму цифрами, например 1\u00a0500,50.", 0},
                           {false, "1 200,50", "  о   к  ", "", 1200.5},
                           {false, "99.9", "ошибка", "", 99.9},
                           {true, "", "дубль", "", 0},
                           {true, "500", "дубль", "", 0},
                           {true, "", "  ", kCashCorrectionReasonMessage, 0}}) {
        // The outcome is a variant: a string is the refusal to show, a request is the accepted
        // submission.
        const auto outcome = cashCorrectionSubmission(c.cancel, c.amount, "card", c.reason);
        // The variant's kind is asserted before std::get, which would throw on the wrong one and
        // hide which case failed.
        if (!c.refusal.empty()) {
            ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << c.amount << " " << c.reason;
            EXPECT_EQ(std::get<std::string>(outcome), c.refusal);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CashOperationCorrectionRequest>(outcome)) << c.amount << " " << c.reason;
        const auto& request = std::get<CashOperationCorrectionRequest>(outcome);
        EXPECT_DOUBLE_EQ(request.amount.roubles(), c.recorded) << c.amount;
        EXPECT_EQ(request.cancel, c.cancel);
        // The request holds the normalised reason, not the text as typed.
        EXPECT_EQ(request.reason, normalizeCorrectionReason(c.reason));
    }
}

TEST(CashCorrectionDialogTest, TheDialogStartsFromTheCurrentValue) {
    struct Case {
        double amount;
        std::string method;
        std::string amountText;
        std::string chosen;
    };
    // A whole amount is shown without decimals. A method missing from the list, "barter" or an
    // empty one, selects cash.
    for (const Case& c : std::vector<Case>{{1500, "card", "1500", "card"},
                                           {99.5, "online", "99.5", "online"},
                                           {12.25, "barter", "12.25", "cash"},
                                           {7, "", "7", "cash"}}) {
        // The answer is shared with the dialog, which writes into it on submission; it stays empty
        // until then.
        auto answer = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
        std::unique_ptr<QDialog> dialog =
            buildCashOperationCorrectionDialog(false, "Корректировка: Хоз", expenseState(c.amount, c.method), answer);
        // Widgets are found by object name, so these names are part of what the dialog has to
        // keep: findChild returns null for a renamed widget and the call on it would crash.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("cash-operation-correction-amount"))->text(),
                  QString::fromStdString(c.amountText));
        // Reads the item's data, the method code, so the check does not depend on the translated
        // label.
        EXPECT_EQ(
            dialog->findChild<QComboBox*>(QStringLiteral("cash-operation-correction-method"))->currentData().toString(),
            QString::fromStdString(c.chosen));
    }
}

TEST(CashCorrectionDialogTest, CancelOperationInChangeModeSubmitsACancelAndBackAnswersNothing) {
    auto answer = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
    std::unique_ptr<QDialog> dialog =
        buildCashOperationCorrectionDialog(false, "Корректировка: Хоз", expenseState(1500, "cash"), answer);
    dialog->show();
    // The reason has to be typed before the click, because the cancel button submits at once with
    // the text present at that moment.
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-operation-correction-reason"))
        ->setPlainText(QStringLiteral("  лишняя   запись "));
    dialog->findChild<QAbstractButton*>(QStringLiteral("cash-operation-correction-cancel"))->click();
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->cancel);
    // The dialog started from 1500, but a cancel carries an amount of zero.
    EXPECT_DOUBLE_EQ((*answer)->amount.roubles(), 0);
    EXPECT_EQ((*answer)->reason, "лишняя запись");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    auto none = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
    std::unique_ptr<QDialog> cancelMode =
        buildCashOperationCorrectionDialog(true, "Корректировка: Хоз", expenseState(1500, "cash"), none);
    // The dialog must be shown first: isVisible() is false for a child of a hidden window, and the
    // check of the validation line would fail.
    cancelMode->show();
    // findChild also finds hidden widgets, so null means that cancel mode does not create the
    // amount field or the second cancel button at all.
    EXPECT_EQ(cancelMode->findChild<QLineEdit*>(QStringLiteral("cash-operation-correction-amount")), nullptr);
    EXPECT_EQ(cancelMode->findChild<QAbstractButton*>(QStringLiteral("cash-operation-correction-cancel")), nullptr);
    // Confirming without a reason leaves the answer empty and brings up the validation line.
    cancelMode->findChild<QAbstractButton*>(QStringLiteral("cash-operation-correction-confirm-cancel"))->click();
    auto* line = cancelMode->findChild<QLabel*>(QStringLiteral("cash-operation-correction-validation"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text().toStdString(), kCashCorrectionReasonMessage);
    // One letter is still too short for a submission, yet the line disappears: an edit clears the
    // message without judging the new text.
    cancelMode->findChild<QPlainTextEdit*>(QStringLiteral("cash-operation-correction-reason"))
        ->setPlainText(QStringLiteral("д"));
    EXPECT_FALSE(line->isVisible());
    cancelMode->findChild<QAbstractButton*>(QStringLiteral("cash-operation-correction-back"))->click();
    // Going back leaves the shared answer empty, which is how the caller tells it from a
    // submission.
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(cancelMode->result(), QDialog::Rejected);
}

// "Отменить операцию" carries the drawn cancel mark, not a desktop's icon.
TEST(CashCorrectionDialogTest, CancelOperationShowsADrawnIconInBothThemes) {
    for (const bool dark : {false, true}) {
        // The mode is global to the application and is set before the dialog is built, so that the
        // icon is drawn for that theme.
        setAppDarkMode(dark);
        auto answer = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
        std::unique_ptr<QDialog> dialog =
            buildCashOperationCorrectionDialog(false, "Корректировка: Хоз", expenseState(1500, "cash"), answer);
        EXPECT_TRUE(
            showsDrawnIcon(dialog->findChild<QAbstractButton*>(QStringLiteral("cash-operation-correction-cancel"))));
    }
    // Puts the light theme back for the tests that run after this one in the same process.
    setAppDarkMode(false);
}

TEST(CashCorrectionDialogTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // The dialogs need an answer to write to, but none is submitted here, so one can be
        // shared.
        auto answer = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
        std::vector<std::pair<QString, std::unique_ptr<QDialog>>> dialogs;
        dialogs.emplace_back(
            QStringLiteral("cash_correction_change"),
            buildCashOperationCorrectionDialog(false, "Корректировка: Хоз", expenseState(1500, "cash"), answer));
        dialogs.emplace_back(
            QStringLiteral("cash_correction_cancel"),
            buildCashOperationCorrectionDialog(true, "Корректировка: Хоз", expenseState(1200, "card"), answer));
        dialogs.emplace_back(
            QStringLiteral("cash_correction_notice"),
            buildCorrectionNoticeDialog({"Отмена: Залог",
                                         "Залог принимается и возвращается в самом прокате; отдельной отмены у этой "
                                         "строки нет."}));
        for (auto& [name, dialog] : dialogs) {
            // The notice dialog has no reason field; findChild gives null for it and the step is
            // skipped.
            if (auto* reason = dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-operation-correction-reason")))
                reason->setPlainText(QStringLiteral("Ошибочно указана сумма"));
            dialog->show();
            // Pending events are handled before the capture so that the layout has settled;
            // repaint() then draws at once instead of queueing.
            spinPending();
            dialog->repaint();
            // The theme suffix keeps the two passes from writing under the same name. EXPECT lets
            // the remaining dialogs be saved after a failure.
            EXPECT_TRUE(saveScreenshot(*dialog, name + mode)) << name.toStdString();
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing

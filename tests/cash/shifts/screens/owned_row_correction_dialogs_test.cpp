// The dialogs of the advance, payout and shop sale corrections driven by
// their keys: the starting values, the refusals shown under the fields, the
// answers, the notice's action, and light and dark screenshots.

#include "cash/shifts/screens/dialogs/owned_row_correction_dialogs.h"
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
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

// The payout tests use this row too, although its category is an advance: the amounts and methods
// they check come from the correction source passed beside it.
CashOperationRecord correctedRow() {
    CashOperationRecord row;
    row.date = "2025-12-30";
    row.category = "Аванс";
    row.point_name = "Центр";
    row.actor_name = "Иван Кассов";
    return row;
}

// The advance starts as 5000 by card. Submitting it untouched is therefore no change, and choosing
// cash is enough to make one.
PayrollAdvanceCorrectionSource advanceSource() {
    PayrollAdvanceCorrectionSource source;
    source.employeeName = "Пётр Сидоров";
    source.amount = Money::fromRoubles(5000);
    source.paymentMethod = "card";
    source.comment = "на дорогу";
    return source;
}

// The whole 1000 was paid in cash. The card part is left at its default, which the dialog has to
// show as "0".
SalaryPayoutCorrectionSource payoutSource() {
    SalaryPayoutCorrectionSource source;
    source.employeeName = "Пётр Сидоров";
    source.total = Money::fromRoubles(1000);
    source.cash = Money::fromRoubles(1000);
    return source;
}

// The ledger line paid by "Карта" is the only sign of the payment method in this sale, and it
// makes "card" the preselected refund method.
ShopSaleJournalEntry saleEntry() {
    ShopSaleJournalEntry sale;
    sale.id = "5e000000-0000-4000-8000-000000000001";
    sale.totalAmount = Money::fromRoubles(2000);
    sale.ledgerLines = {{"Продажа магазина", Money::fromRoubles(2000), "", "Карта"}};
    return sale;
}

template <typename T>
T* ownedChild(QDialog& dialog, const char* key) {
    T* found = dialog.findChild<T*>(QString::fromUtf8(key));
    EXPECT_NE(found, nullptr) << key;
    return found;
}

TEST(OwnedRowCorrectionDialogsTest, TheAdvanceDialogChecksThenAnswers) {
    // The dialog and the test share this holder: the dialog fills it when a submit passes its
    // checks, and the test reads it afterwards. An empty optional means that nothing was accepted.
    auto answer = std::make_shared<std::optional<PayrollAdvanceCorrectionChoice>>();
    std::unique_ptr<QDialog> dialog = buildPayrollAdvanceCorrectionDialog(correctedRow(), advanceSource(), answer);
    // Qt reports a child as visible only while its window is shown, so the validation label's
    // checks below depend on this call.
    dialog->show();
    auto* amount = ownedChild<QLineEdit>(*dialog, "payroll-advance-correction-amount");
    auto* method = ownedChild<QComboBox>(*dialog, "payroll-advance-correction-method");
    auto* validation = ownedChild<QLabel>(*dialog, "payroll-advance-correction-validation");
    auto* submit = ownedChild<QAbstractButton>(*dialog, "payroll-advance-correction-submit");
    EXPECT_EQ(amount->text(), QStringLiteral("5000"));
    EXPECT_EQ(method->currentData().toString(), QStringLiteral("card"));
    // The reason is still empty at this point, yet the message is about the unchanged values: that
    // check comes before any complaint about the reason.
    submit->click();
    EXPECT_TRUE(validation->isVisible());
    EXPECT_EQ(validation->text().toStdString(), kAdvanceUnchangedMessage);
    // The first entry is cash, as the answer's "cash" confirms below.
    method->setCurrentIndex(0);
    ownedChild<QPlainTextEdit>(*dialog, "payroll-advance-correction-reason")
        ->setPlainText(QStringLiteral("  выдали наличными "));
    // Editing the fields hides the old refusal at once, without waiting for the next submit.
    EXPECT_FALSE(validation->isVisible());
    submit->click();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->paymentMethod, "cash");
    EXPECT_DOUBLE_EQ((*answer)->amount.roubles(), 5000);
    // The spaces around the typed reason are gone, so the answer carries the trimmed text.
    EXPECT_EQ((*answer)->reason, "выдали наличными");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(OwnedRowCorrectionDialogsTest, ThePayoutDialogMovesTheSplitWithItsButtons) {
    auto answer = std::make_shared<std::optional<SalaryPayoutMethodChoice>>();
    std::unique_ptr<QDialog> dialog = buildSalaryPayoutMethodDialog(correctedRow(), payoutSource(), answer);
    dialog->show();
    auto* cash = ownedChild<QLineEdit>(*dialog, "salary-payout-correction-cash");
    auto* card = ownedChild<QLineEdit>(*dialog, "salary-payout-correction-card");
    auto* entered = ownedChild<QLabel>(*dialog, "salary-payout-correction-entered");
    EXPECT_EQ(cash->text(), QStringLiteral("1000"));
    EXPECT_EQ(card->text(), QStringLiteral("0"));
    // Changing one part does not adjust the other: 1000 in cash plus 1 by card gives 1001 of 1000,
    // and the line under the fields shows the excess as it is typed.
    card->setText(QStringLiteral("1"));
    EXPECT_EQ(entered->text().toStdString(), "Введено: 1\u00A0001\u00A0₽ из 1\u00A0000\u00A0₽");
    // The button moves the payout's full total to the card and sets cash to zero, whatever the
    // fields held before; the stray 1 does not survive.
    ownedChild<QAbstractButton>(*dialog, "salary-payout-correction-all-card")->click();
    EXPECT_EQ(cash->text(), QStringLiteral("0"));
    EXPECT_EQ(card->text(), QStringLiteral("1000"));
    // The split now adds up, so the missing reason is the one thing left to refuse. The answer
    // must stay empty until a submit passes.
    ownedChild<QAbstractButton>(*dialog, "salary-payout-correction-submit")->click();
    EXPECT_EQ(ownedChild<QLabel>(*dialog, "salary-payout-correction-validation")->text().toStdString(),
              "Укажите причину изменения способа выдачи (минимум 3 символа).");
    EXPECT_FALSE(answer->has_value());
    ownedChild<QPlainTextEdit>(*dialog, "salary-payout-correction-reason")->setPlainText(QStringLiteral("по карте"));
    ownedChild<QAbstractButton>(*dialog, "salary-payout-correction-submit")->click();
    ASSERT_TRUE(answer->has_value());
    EXPECT_DOUBLE_EQ((*answer)->card.roubles(), 1000);
    EXPECT_DOUBLE_EQ((*answer)->cash.roubles(), 0);
}

// An amount copied from any screen of the program pastes into the amount
// fields whole (the validator let no U+00A0, U+202F or "₽" in) and the
// advance's correction takes it.
TEST(OwnedRowCorrectionDialogsTest, TheAmountFieldsTakeTheProgramsOwnAmountsPasted) {
    // Each text gets a fresh pair of dialogs, so no field or answer is left over from the case
    // before.
    for (const TypedMoneyCase& c : programMoneyTexts()) {
        auto answer = std::make_shared<std::optional<PayrollAdvanceCorrectionChoice>>();
        std::unique_ptr<QDialog> dialog = buildPayrollAdvanceCorrectionDialog(correctedRow(), advanceSource(), answer);
        dialog->show();
        auto* amount = ownedChild<QLineEdit>(*dialog, "payroll-advance-correction-amount");
        // The text is pasted because QLineEdit does not apply its validator to setText, which
        // would let anything in and prove nothing.
        pasteAmount(amount, c.typed);
        EXPECT_EQ(amount->text(), c.typed) << c.label();
        // Another method, so that an amount equal to the advance's is a change too.
        ownedChild<QComboBox>(*dialog, "payroll-advance-correction-method")->setCurrentIndex(0);
        ownedChild<QPlainTextEdit>(*dialog, "payroll-advance-correction-reason")
            ->setPlainText(QStringLiteral("сумма из кассы"));
        ownedChild<QAbstractButton>(*dialog, "payroll-advance-correction-submit")->click();
        ASSERT_TRUE(answer->has_value()) << c.label();
        // The field keeps the text exactly as it was pasted, while the answer holds the parsed
        // amount, so reading the spaces and the currency sign is checked here as well.
        EXPECT_EQ((*answer)->amount, c.money()) << c.label();

        auto payout = std::make_shared<std::optional<SalaryPayoutMethodChoice>>();
        std::unique_ptr<QDialog> split = buildSalaryPayoutMethodDialog(correctedRow(), payoutSource(), payout);
        split->show();
        // Only the fields' text is compared, with no submit: the same amount in both parts need
        // not add up to the payout's 1000.
        for (const char* key : {"salary-payout-correction-cash", "salary-payout-correction-card"}) {
            auto* field = ownedChild<QLineEdit>(*split, key);
            pasteAmount(field, c.typed);
            EXPECT_EQ(field->text(), c.typed) << key << " " << c.label();
        }
    }
}

TEST(OwnedRowCorrectionDialogsTest, TheSaleCancellationNeedsAReason) {
    auto answer = std::make_shared<std::optional<ShopSaleCancellationChoice>>();
    const ShopSaleJournalEntry sale = saleEntry();
    std::unique_ptr<QDialog> dialog =
        std::make_unique<ShopSaleCancelDialog>(sale.totalAmount, preselectedShopSaleRefundMethod(sale), answer);
    dialog->show();
    // The method is preselected from the sale's own payment, so a refund goes back the way the
    // money came unless the user changes it.
    EXPECT_EQ(ownedChild<QComboBox>(*dialog, "shop-sale-cancel-method")->currentData().toString(),
              QStringLiteral("card"));
    // Trimming comes before the length check: " да " is four characters as typed but only two
    // without its spaces, and it is refused. The later " брак " keeps four and passes.
    ownedChild<QPlainTextEdit>(*dialog, "owned-shop-sale-cancel-reason")->setPlainText(QStringLiteral(" да "));
    ownedChild<QAbstractButton>(*dialog, "shop-sale-cancel-submit")->click();
    EXPECT_EQ(ownedChild<QLabel>(*dialog, "shop-sale-cancel-validation")->text(),
              QStringLiteral("Укажите причину отмены."));
    EXPECT_FALSE(answer->has_value());
    // Switching to cash makes sure that the answer takes the method from the list and not from the
    // preselected value.
    ownedChild<QComboBox>(*dialog, "shop-sale-cancel-method")->setCurrentIndex(0);
    ownedChild<QPlainTextEdit>(*dialog, "owned-shop-sale-cancel-reason")->setPlainText(QStringLiteral(" брак "));
    ownedChild<QAbstractButton>(*dialog, "shop-sale-cancel-submit")->click();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->method, "cash");
    EXPECT_EQ((*answer)->reason, "брак");
}

TEST(OwnedRowCorrectionDialogsTest, ANoticeWithAnActionAcceptsOnlyByIt) {
    // Closing has to reject the dialog, since its result is how the caller tells the action from a
    // dismissal.
    for (const bool pressAction : {true, false}) {
        std::unique_ptr<QDialog> dialog =
            buildCorrectionNoticeDialog({"Отмена: Аванс", "Аванс сейчас можно только исправить.", "Изменить аванс"});
        dialog->show();
        EXPECT_EQ(ownedChild<QAbstractButton>(*dialog, "correction-notice-close")->text(), QStringLiteral("Отмена"));
        ownedChild<QAbstractButton>(*dialog, pressAction ? "correction-notice-action" : "correction-notice-close")
            ->click();
        EXPECT_EQ(dialog->result(), pressAction ? QDialog::Accepted : QDialog::Rejected);
    }
    std::unique_ptr<QDialog> plain = buildCorrectionNoticeDialog({"Отмена: Залог", "Текст"});
    // The child is looked up directly because ownedChild would report its absence as a failure,
    // and absence is what is expected when no action text is given.
    EXPECT_EQ(plain->findChild<QAbstractButton*>(QStringLiteral("correction-notice-action")), nullptr);
}

TEST(OwnedRowCorrectionDialogsTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        // The mode is set before the dialogs are built, so they take their colours from it from
        // the start.
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // The list lives inside the loop, so the light dialogs are destroyed before the mode
        // changes to dark.
        std::vector<std::pair<QString, std::unique_ptr<QDialog>>> dialogs;
        dialogs.emplace_back(
            QStringLiteral("payroll_advance_correction"),
            buildPayrollAdvanceCorrectionDialog(correctedRow(), advanceSource(),
                                                std::make_shared<std::optional<PayrollAdvanceCorrectionChoice>>()));
        dialogs.emplace_back(
            QStringLiteral("salary_payout_correction"),
            buildSalaryPayoutMethodDialog(correctedRow(), payoutSource(),
                                          std::make_shared<std::optional<SalaryPayoutMethodChoice>>()));
        dialogs.emplace_back(
            QStringLiteral("shop_sale_cancellation"),
            std::make_unique<ShopSaleCancelDialog>(saleEntry().totalAmount, "card",
                                                   std::make_shared<std::optional<ShopSaleCancellationChoice>>()));
        dialogs.emplace_back(QStringLiteral("correction_notice_action"),
                             buildCorrectionNoticeDialog({"Отмена: Аванс",
                                                          "Аванс сейчас можно только исправить: сумму или способ "
                                                          "выдачи. Полная отмена аванса требует обновления сервера.",
                                                          "Изменить аванс"}));
        for (auto& [name, dialog] : dialogs) {
            dialog->show();
            // Pending events are handled first so that the layout has settled, then repaint draws
            // at once instead of queueing an update, and the picture shows the finished dialog.
            spinPending();
            dialog->repaint();
            EXPECT_TRUE(saveScreenshot(*dialog, name + mode)) << name.toStdString();
        }
    }
    // The mode is shared by the whole program and the last pass leaves it dark, so later tests
    // need it put back.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing

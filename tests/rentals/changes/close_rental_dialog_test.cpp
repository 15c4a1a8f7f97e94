/*
 * Drives the dialog that closes a rental through its widgets, looked up by object name, and checks
 * what it shows, when the submit button opens up and what the result holds after the click.
 * Records made in memory are grouped by groupRentalItemsForClose, turned into an input by
 * closeRentalDialogInput and handed to the dialog. A close goes through only when nothing is
 * missing: a payment or refund method, a debt reason, a deposit action or a readable amount. Tests
 * that check isVisible show the dialog first, while those that leave it unshown ask isHidden.
 */
#include "rentals/changes/screens/close_rental_dialog.h"

#include "change_dialog_shots.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/typed_money_cases.h"

namespace nurv {
namespace {

// Each record starts with id 41 and group "r-41", so a test with two bikes has to change the id of
// the second. Deposit fields are left unset for the tests that need them.
RentalRecord closeDialogItem(const char* paymentStatus, double price) {
    RentalRecord r;
    r.id = 41;
    r.group_id = "r-41";
    r.client_name = "Смирнова Ольга";
    r.inventory_name = "Stels Navigator 500";
    r.price = Money::fromRoubles(price);
    r.payment_status = paymentStatus;
    r.payment_type = "cash";
    r.start_time = "2026-05-10T10:00:00";
    return r;
}

// Paid 1200 by plan, 900 by the time ridden.
CloseRentalDialogInput paidCloseInput() {
    RentalRecord second = closeDialogItem("paid", 400);
    second.id = 42;
    second.inventory_name = "Forward Sporting";
    // The callback prices one item by the time ridden, here at three quarters of its plan: 600 for
    // the 800 item and 300 for the 400 one. The expected 900 therefore holds only if both items
    // are priced and summed.
    const auto groups = groupRentalItemsForClose({closeDialogItem("paid", 800), second}, [](const RentalRecord& r) {
        return Money::fromRoubles(r.price.roubles() * 0.75);
    });
    // The first amount is what was refunded before and the second the client's older debt, as the
    // labels checked in the tests below show. Both are zero here, so the difference comes from the
    // price alone.
    return closeRentalDialogInput(groups, Money(), Money(), {});
}

TEST(CloseRentalDialogTest, APaidRentalClosedByTheTimeRiddenAsksHowToRefund) {
    CloseRentalDialog dialog(paidCloseInput());
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-close-submit");
    auto* summary = testing::changeDialogPart<QLabel>(dialog, "rental-close-summary");
    EXPECT_EQ(testing::changeDialogPart<QLabel>(dialog, "rental-close-client")->text(),
              QStringLiteral("Смирнова Ольга"));
    EXPECT_EQ(testing::changeDialogPart<QLabel>(dialog, "rental-close-bikes")->text(),
              QStringLiteral("Stels Navigator 500; Forward Sporting"));
    // At the planned total: nothing to refund, close at once.
    EXPECT_TRUE(submit->isEnabled());
    // A zero difference takes the surcharge wording, not the refund one. The space before the
    // rouble sign is a non-breaking one, and an ordinary space in the expected text would not
    // match.
    EXPECT_EQ(summary->text(), QStringLiteral("Доплата к получению: 0\u00a0₽"));
    // Under the planned basis the amount is computed, so the field cannot be edited; tests that
    // type an amount switch to the custom basis first.
    EXPECT_TRUE(testing::changeDialogPart<QLineEdit>(dialog, "rental-close-amount")->isReadOnly());

    // "По фактическому времени": 900, a refund of 300 needs its method.
    testing::changeDialogPart<QRadioButton>(dialog, "rental-close-basis-actual")->click();
    EXPECT_EQ(testing::changeDialogPart<QLineEdit>(dialog, "rental-close-amount")->text(), QStringLiteral("900"));
    // 1200 paid less 900 by the time ridden leaves 300 to give back.
    EXPECT_EQ(summary->text(), QStringLiteral("Возврат клиенту: 300\u00a0₽"));
    EXPECT_FALSE(submit->isEnabled());
    // The dialog is never shown in this test, so isVisible would be false for every child.
    // isHidden tells whether the widget itself was hidden, which works without a window on screen.
    EXPECT_FALSE(testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-close-refund-method")->isHidden());
    EXPECT_TRUE(testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-close-payment-type")->isHidden());
    // The picture is taken of a second dialog built on the given window. It starts from the
    // planned basis, so the click has to be repeated on it.
    testing::shootChangeDialog(QStringLiteral("close_rental_dialog_paid_refund"), [](QWidget* window) {
        auto shown = std::make_unique<CloseRentalDialog>(paidCloseInput(), window);
        testing::changeDialogPart<QRadioButton>(*shown, "rental-close-basis-actual")->click();
        return shown;
    });
}

TEST(CloseRentalDialogTest, AnUnpaidRentalGoesToDebtWithAReason) {
    const auto groups = groupRentalItemsForClose({closeDialogItem("unpaid", 1500)}, {});
    // 35000 kopecks are 350 roubles of older debt, the figure looked for in the debt label below.
    CloseRentalDialogInput input = closeRentalDialogInput(groups, Money(), Money::fromKopecks(35000), {});
    // With no payment type preset, the dialog opens with one requirement unmet, which is what the
    // first check on the button relies on.
    input.paymentType.clear();
    CloseRentalDialog dialog(input);
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-close-submit");
    EXPECT_FALSE(submit->isEnabled()) << "a payment type is needed";
    EXPECT_NE(
        testing::changeDialogPart<QLabel>(dialog, "rental-close-client-debt")->text().indexOf(QStringLiteral("350")),
        -1);
    // Sending the sum to debt takes the place of a payment type: none is chosen in this test, yet
    // the button opens once a reason is typed.
    auto* debt = testing::changeDialogPart<QCheckBox>(dialog, "rental-close-send-to-debt");
    debt->click();
    auto* reason = testing::changeDialogPart<QPlainTextEdit>(dialog, "rental-close-debt-reason");
    EXPECT_FALSE(reason->isHidden());
    // The field is captioned above it while the switch is on.
    auto* caption = testing::changeDialogPart<QLabel>(dialog, "rental-close-debt-reason-caption");
    // The caption is dereferenced from here on, so a missing one has to end the test here.
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Почему клиент не оплатил"));
    EXPECT_FALSE(caption->isHidden());
    // Positions in a layout can be compared only if both widgets sit in the same one, hence the
    // check of the parent before the indexes.
    ASSERT_EQ(caption->parentWidget(), reason->parentWidget());
    QLayout* column = reason->parentWidget()->layout();
    // The caption must come directly before the field, with no other item between them.
    EXPECT_EQ(column->indexOf(caption) + 1, column->indexOf(reason));
    EXPECT_FALSE(submit->isEnabled()) << "a reason is needed";
    reason->setPlainText(QStringLiteral("Клиент отказался доплачивать за опоздание"));
    EXPECT_TRUE(submit->isEnabled());
    testing::shootChangeDialog(QStringLiteral("close_rental_dialog_unpaid_debt"), [&input](QWidget* window) {
        auto shown = std::make_unique<CloseRentalDialog>(input, window);
        testing::changeDialogPart<QCheckBox>(*shown, "rental-close-send-to-debt")->click();
        testing::changeDialogPart<QPlainTextEdit>(*shown, "rental-close-debt-reason")
            ->setPlainText(QStringLiteral("Клиент отказался доплачивать за опоздание"));
        return shown;
    });
    submit->click();
    // An empty result ends the test here, because the lines below read through it.
    ASSERT_TRUE(dialog.closeResult());
    EXPECT_TRUE(dialog.closeResult()->sendToDebt);
    EXPECT_EQ(dialog.closeResult()->debtReason,
              std::optional<std::string>("Клиент отказался доплачивать за опоздание"));
    // The older debt of 350 was shown but nobody asked to collect it, so the result collects zero
    // even though the current rental goes to debt.
    EXPECT_DOUBLE_EQ(dialog.closeResult()->oldDebtToCollect.roubles(), 0);
}

TEST(CloseRentalDialogTest, AHeldDepositBlocksTheCloseUntilItsActionIsChosen) {
    // The three deposit fields set this record apart from a plain paid one, which can be closed at
    // once at its planned total.
    RentalRecord item = closeDialogItem("paid", 1000);
    item.deposit_status = "held";
    item.deposit_amount = Money::fromRoubles(5000);
    item.deposit_method = "card";
    CloseRentalDialog dialog(
        closeRentalDialogInput(groupRentalItemsForClose({item}, {}), Money::fromRoubles(200), Money(), {}));
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-close-submit");
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_NE(testing::changeDialogPart<QLabel>(dialog, "rental-close-deposit-amount")
                  ->text()
                  .indexOf(QStringLiteral("5\u00a0000")),
              -1);
    EXPECT_NE(testing::changeDialogPart<QLabel>(dialog, "rental-close-refunded-before")
                  ->text()
                  .indexOf(QStringLiteral("200")),
              -1);
    testing::shootChangeDialog(QStringLiteral("close_rental_dialog_held_deposit"), [&item](QWidget* window) {
        return std::make_unique<CloseRentalDialog>(
            closeRentalDialogInput(groupRentalItemsForClose({item}, {}), Money::fromRoubles(200), Money(), {}), window);
    });
}

// With a refund and a held deposit the content is long: the dialog stands
// as tall as it (up to 90 % of the screen), the last field is in sight
// without scrolling, and under the buttons the dialog says what is missing.
TEST(CloseRentalDialogTest, TheDialogGrowsToItsContentAndSaysUnderItsButtonWhatIsMissing) {
    RentalRecord item = closeDialogItem("paid", 1000);
    item.deposit_status = "held";
    item.deposit_amount = Money::fromRoubles(5000);
    item.deposit_method = "card";
    // The window is declared before the dialog so that the dialog is destroyed first. In the
    // opposite order the parent would delete a child that lives on the stack.
    QWidget window;
    window.resize(1400, 900);
    // 1000 paid against 700 by the time ridden gives a refund of 300, so the refund method and the
    // deposit action are both on show and both unanswered.
    CloseRentalDialog dialog(
        closeRentalDialogInput(
            groupRentalItemsForClose({item}, [](const RentalRecord&) { return Money::fromRoubles(700.0); }), Money(),
            Money(), {}),
        &window);
    // The cap comes from the available part of the primary screen, with the fraction cut off: a
    // height of 1001 would give 900.
    EXPECT_EQ(dialog.maximumHeight(),
              static_cast<int>(QApplication::primaryScreen()->availableGeometry().height() * 0.9));
    // Lifts the cap, so that the checks on scrolling below measure the dialog's own growth and not
    // the height of the screen the test runs on.
    dialog.setMaximumHeight(1400);
    auto* actual = testing::changeDialogPart<QRadioButton>(dialog, "rental-close-basis-actual");
    actual->click();
    dialog.show();
    // Positions and sizes are read below, and they are settled only once the window is laid out
    // and exposed.
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    auto* area = testing::changeDialogPart<QScrollArea>(dialog, "rental-close-scroll");
    auto* action = testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-close-deposit-action");
    // The field's rectangle is moved into the viewport's coordinates, so that contains also fails
    // when the field is only partly in sight.
    const QRect actionInView(action->mapTo(area->viewport(), QPoint(0, 0)), action->size());
    EXPECT_TRUE(area->viewport()->rect().contains(actionInView))
        << actionInView.y() << "+" << actionInView.height() << " in " << area->viewport()->height();
    // A scroll range ending at zero means that the content fits in full.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    auto* missing = testing::changeDialogPart<QLabel>(dialog, "rental-close-missing");
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-close-submit");
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_TRUE(missing->isVisible());
    // Two answers are missing here, and the message names the refund method, not the deposit
    // action.
    EXPECT_EQ(missing->text(), QStringLiteral("Выберите способ возврата."));
    // Both positions are mapped to the dialog, so they compare whatever the parents of the label
    // and the button are. The label has to start at or below the button's lower edge.
    EXPECT_GE(missing->mapTo(&dialog, QPoint(0, 0)).y(), submit->mapTo(&dialog, QPoint(0, 0)).y() + submit->height());
    dialog.hide();
}

TEST(CloseRentalDialogTest, NoGroupsOpenNoDialog) {
    QWidget window;
    // With no groups the task is finished as soon as it is started, with an empty result, and no
    // dialog is left under the window. A caller has to treat that like a dialog that gave no
    // answer.
    testing::StartedTask<std::optional<CloseRentalDialogResult>> opened(
        openCloseRentalDialog(QPointer<QWidget>(&window), {}, Money(), Money(), {}));
    ASSERT_TRUE(opened.done());
    EXPECT_FALSE(opened.result());
    EXPECT_EQ(window.findChild<CloseRentalDialog*>(), nullptr);
}

CloseRentalDialogInput typedCloseInput(const char* paymentStatus, double price) {
    return closeRentalDialogInput(groupRentalItemsForClose({closeDialogItem(paymentStatus, price)}, {}), Money(),
                                  Money(), {});
}

// The custom basis has to be chosen before typing, since the amount field is read-only under the
// planned one.
void typeCustomCloseAmount(CloseRentalDialog& dialog, const QString& typed) {
    testing::changeDialogPart<QRadioButton>(dialog, "rental-close-basis-custom")->click();
    testing::typeAmount(testing::changeDialogPart<QLineEdit>(dialog, "rental-close-amount"), typed);
}

// «Сумма» against the shared table of typed texts, typed key by key into
// the dialog's own field: the amount the close submits, or the refusal
// under the field with the close held back.
TEST(CloseRentalDialogTest, TheAmountReadsTheTypedText) {
    for (const testing::TypedMoneyCase& c : testing::typedMoneyCases()) {
        // A fresh dialog for each text keeps the result and the refusal of one case from leaking
        // into the next.
        CloseRentalDialog dialog(typedCloseInput("unpaid", 1500));
        // isVisible holds only for a widget whose ancestors are shown too, so without this call
        // the checks for a visible refusal would fail.
        dialog.show();
        typeCustomCloseAmount(dialog, c.typed);
        auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-close-submit");
        auto* refusal = testing::changeDialogPart<QLabel>(dialog, "rental-close-amount-error");
        // A case with kopecks is a text that reads as an amount; one without is a text to be
        // refused.
        if (c.kopecks) {
            EXPECT_FALSE(refusal->isVisible()) << c.label();
            ASSERT_TRUE(submit->isEnabled()) << c.label();
            submit->click();
            ASSERT_TRUE(dialog.closeResult()) << c.label();
            EXPECT_EQ(dialog.closeResult()->amount.roubles(), c.roubles()) << c.label();
            continue;
        }
        EXPECT_TRUE(refusal->isVisible()) << c.label();
        // An empty field is told to enter an amount in the dialog's own words; the other refusals
        // repeat the table's text.
        EXPECT_EQ(refusal->text().toStdString(), c.empty() ? std::string("Введите сумму.") : c.refusal()) << c.label();
        EXPECT_FALSE(submit->isEnabled()) << c.label();
        // Clicking a disabled button does nothing in Qt, so the refused amount must leave no
        // result behind.
        submit->click();
        EXPECT_FALSE(dialog.closeResult()) << c.label();
    }
}

// A paid 1 500 ₽ rental closed at a typed "1 500" closes at 1 500 with
// nothing to refund.
TEST(CloseRentalDialogTest, AGroupedAmountOfAPaidRentalRefundsNothing) {
    CloseRentalDialog dialog(typedCloseInput("paid", 1500));
    dialog.show();
    // A reading that stopped at the space would take the amount as 1 and leave 1499 to refund,
    // which would hold the button back for a method.
    typeCustomCloseAmount(dialog, QStringLiteral("1 500"));
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-close-submit");
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_TRUE(dialog.closeResult());
    EXPECT_EQ(dialog.closeResult()->amount.roubles(), 1500);
    EXPECT_EQ(dialog.closeResult()->refundMethod, std::nullopt);
}

// A refused amount of a paid rental shows no refund or surcharge under it and
// asks for no method; an amount that reads shows its figure again.
TEST(CloseRentalDialogTest, NoFigureStandsUnderARefusedAmount) {
    CloseRentalDialog dialog(typedCloseInput("paid", 1500));
    dialog.show();
    auto* summary = testing::changeDialogPart<QLabel>(dialog, "rental-close-summary");
    auto* refusal = testing::changeDialogPart<QLabel>(dialog, "rental-close-amount-error");
    auto* refundMethod = testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-close-refund-method");
    auto* surchargeMethod = testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-close-surcharge-type");
    // Both kinds of refusal are tried on the same dialog: a number below zero and a text that is
    // no number.
    for (const auto& [typed, said] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("-5"), QStringLiteral("Сумма не может быть отрицательной.")},
             {QStringLiteral("abc"), QStringLiteral("Введите сумму цифрами, например 1\u00a0500,50.")}}) {
        typeCustomCloseAmount(dialog, typed);
        EXPECT_TRUE(refusal->isVisible()) << typed.toStdString();
        EXPECT_EQ(refusal->text(), said) << typed.toStdString();
        EXPECT_FALSE(summary->isVisible()) << typed.toStdString() << ": " << summary->text().toStdString();
        EXPECT_FALSE(refundMethod->isVisible()) << typed.toStdString();
        EXPECT_FALSE(surchargeMethod->isVisible()) << typed.toStdString();
    }
    // The same dialog has to recover from the refusals: 1500 paid less 1200 brings back the refund
    // of 300 and its method field.
    typeCustomCloseAmount(dialog, QStringLiteral("1 200"));
    EXPECT_FALSE(refusal->isVisible());
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->text(), QStringLiteral("Возврат клиенту: 300\u00a0₽"));
    EXPECT_TRUE(refundMethod->isVisible());
}

}  // namespace
}  // namespace nurv

// The partial return dialog driven by its controls: ticks, the proposed and
// the typed refund, its method, the reason after a reopen and the result;
// the refund receipt question with its two answers.

#include "rentals/changes/screens/partial_return_dialog.h"
#include "rentals/changes/screens/refund_receipt_prompt_dialog.h"

#include "change_dialog_shots.h"
#include "ui/fields/select_field.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/forms/labeled_choice_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/drawn_icon.h"
#include "support/stepped_animation_driver.h"
#include "support/typed_money_cases.h"
#include "support/typed_money_refusal_check.h"

namespace nurv {
namespace {

// The rows share one group_id and so belong to one rental. The key goes into local_rental_item_id
// and comes back in the names of the controls: "it-1" is ticked through
// "rental-partial-item-it-1".
RentalRecord partialDialogRow(std::int64_t id, const char* key, const char* name, double price,
                              const char* payment = "paid") {
    RentalRecord r;
    r.id = id;
    r.group_id = "r-12";
    r.local_rental_item_id = key;
    r.inventory_name = name;
    r.inventory_category = "Взрослые";
    r.client_name = "Кузнецов Игорь";
    r.price = Money::fromRoubles(price);
    r.payment_status = payment;
    return r;
}

// Three items of 900, 600 and 150, of which 600, 400 and 100 are ridden, so ticking them proposes
// refunds of 300, 200 and 50.
PartialReturnDialogInput partialDialogInput(const char* payment, bool reopened = false) {
    std::vector<RentalRecord> rows = {partialDialogRow(1, "it-1", "Stels Navigator 500", 900, payment),
                                      partialDialogRow(2, "it-2", "Forward Sporting 2.0", 600, payment),
                                      partialDialogRow(3, "it-3", "Детское кресло", 150, payment)};
    rows[2].inventory_category = "Аксессуары";
    // Only the first row is marked. That is enough for the whole rental to count as reopened, even
    // when this item is not the one being returned.
    if (reopened) rows[0].reopen_count = 1;
    // Ridden so far: two thirds of each price.
    return preparePartialReturnDialog(
        rows, [](const RentalRecord& r) { return Money::fromRoubles(r.price.roubles() * 2 / 3); });
}

// One dialog is carried through the whole path: nothing ticked, a proposed refund, refused texts,
// a typed amount, the method and the submit. The later steps rely on the ticks and the text left
// by the earlier ones.
TEST(PartialReturnDialogTest, APaidReturnProposesTheRefundAndAsksHowToPayItBack) {
    PartialReturnDialog dialog(partialDialogInput("paid"));
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-partial-close-submit");
    EXPECT_EQ(submit->text(), QStringLiteral("Выберите инвентарь"));
    EXPECT_FALSE(submit->isEnabled());
    // Asked relative to the dialog, because the dialog itself is not shown yet and plain isVisible
    // would be false for every control in it.
    EXPECT_FALSE(testing::changeDialogPart<QLineEdit>(dialog, "rental-partial-refund-amount")->isVisibleTo(&dialog));

    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-1")->click();
    auto* refund = testing::changeDialogPart<QLineEdit>(dialog, "rental-partial-refund-amount");
    // Paid 900 less the 600 ridden so far.
    EXPECT_EQ(refund->text(), QStringLiteral("300"));
    EXPECT_EQ(testing::changeDialogPart<QLabel>(dialog, "rental-partial-item-state-it-1")->text(),
              QStringLiteral("Взрослые · будет возвращён"));
    EXPECT_EQ(
        testing::changeDialogPart<QLabel>(dialog, "rental-partial-refund-hint")->text(),
        QStringLiteral("По времени: 300\u00a0₽ · оплачено за выбранное: 900\u00a0₽"));
    EXPECT_EQ(testing::changeDialogPart<QLabel>(dialog, "rental-partial-close-count")->text(),
              QStringLiteral("Вернётся: 1 · продолжит кататься: 2"));
    EXPECT_EQ(submit->text(), QStringLiteral("Вернуть 1"));
    EXPECT_FALSE(submit->isEnabled()) << "the refund needs its method";
    auto* method = testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-partial-refund-method");
    EXPECT_TRUE(method->isVisibleTo(&dialog));
    // The picture is taken of a second dialog built inside the lambda, so the one under test keeps
    // its state.
    testing::shootChangeDialog(QStringLiteral("partial_return_dialog"), [](QWidget* window) {
        auto shown = std::make_unique<PartialReturnDialog>(partialDialogInput("paid"), window);
        testing::changeDialogPart<QCheckBox>(*shown, "rental-partial-item-it-1")->click();
        return shown;
    });

    // Typed by hand: above the paid 900 is refused with its range.
    QTest::keyClick(refund, Qt::Key_A, Qt::ControlModifier);
    // Sent as key presses, as a user would type: QLineEdit does not emit textEdited for a text set
    // from code, and a hand edit must be told from a proposal.
    QTest::keyClicks(refund, QStringLiteral("950"));
    auto* error = testing::changeDialogPart<QLabel>(dialog, "rental-partial-refund-error");
    EXPECT_TRUE(error->isVisibleTo(&dialog));
    EXPECT_EQ(error->text(), QStringLiteral("От 0 до 900\u00a0₽"));
    // A text the amount reader cannot read gets its refusal, not the range;
    // a negative amount is a range error.
    for (const auto& [typed, said] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("0,005"), QStringLiteral("Введите сумму цифрами, например 1\u00a0500,50.")},
             {QStringLiteral("abc"), QStringLiteral("Введите сумму цифрами, например 1\u00a0500,50.")},
             {QStringLiteral("-5"), QStringLiteral("От 0 до 900\u00a0₽")}}) {
        // Clears the text of the previous round in the same way; the three texts go through one
        // field one after another.
        QTest::keyClick(refund, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(refund, typed);
        EXPECT_TRUE(error->isVisibleTo(&dialog)) << typed.toStdString();
        EXPECT_EQ(error->text(), said) << typed.toStdString();
        EXPECT_FALSE(submit->isEnabled()) << typed.toStdString();
    }
    // Back to a valid amount, with a comma and a single decimal. The error has to go away by
    // itself once the text is in range.
    QTest::keyClick(refund, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(refund, QStringLiteral("250,5"));
    EXPECT_FALSE(error->isVisibleTo(&dialog));
    // Another tick keeps the typed amount.
    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-3")->click();
    // With it-3 the proposal would be 300 + 50 = 350. The typed 250,5 stays, because a hand edit
    // ends the following of the ticks.
    EXPECT_EQ(refund->text(), QStringLiteral("250,5"));
    // The amount is in order now, so what still holds the button back is the method.
    EXPECT_FALSE(submit->isEnabled());
    // The terminal's note only for a card refund: "Вернуть на карту", then
    // "Вернуть наличными" from the method's menu.
    auto* note = testing::changeDialogPart<QLabel>(dialog, "rental-partial-refund-note");
    EXPECT_FALSE(note->isVisibleTo(&dialog)) << "no method chosen";
    // Animation time moves only by advanceMs here, so the menu opens and closes by known steps
    // instead of real waiting.
    testing::SteppedAnimationDriver driver;
    // The dialog must be on screen from here on, since the menu is opened and used with mouse
    // clicks.
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    // Card first, cash second: the note has to appear and then disappear again, and cash is what
    // the result must hold at the end.
    for (const char* item : {"select-menu-item-2", "select-menu-item-1"}) {
        QTest::mouseClick(method->dropDown(), Qt::LeftButton);
        driver.advanceMs(240);
        // A menu from the previous round may still exist as a child of the dialog while it closes,
        // so the search skips closing panels. Clicking an item of the old one would choose nothing
        // in the new menu.
        SelectMenuPanel* menu = nullptr;
        for (SelectMenuPanel* panel : dialog.findChildren<SelectMenuPanel*>())
            if (!panel->closing()) menu = panel;
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu->findChild<QAbstractButton*>(QString::fromLatin1(item)), Qt::LeftButton);
        driver.advanceMs(240);
        EXPECT_EQ(note->isVisibleTo(&dialog), std::string(item) == "select-menu-item-2") << item;
    }
    // An assert, because the checks below read the result of this click and would have nothing to
    // read if the button were disabled.
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_TRUE(dialog.returnResult().has_value());
    EXPECT_EQ(dialog.returnResult()->returnedItemKeys, (std::set<std::string>{"it-1", "it-3"}));
    // The typed amount, not the 350 that the two ticked items would propose.
    EXPECT_DOUBLE_EQ(dialog.returnResult()->refundAmount.roubles(), 250.5);
    EXPECT_EQ(dialog.returnResult()->refundMethod, std::optional<std::string>("cash"));
}

// The refund against the shared table of typed texts, typed key by key: an
// amount from 0 to the paid 900 is taken exactly; a text the reader cannot
// read is refused right under the field in its words, a negative amount or
// one above the paid with the range; the button stays disabled and says why,
// and nothing is answered.
TEST(PartialReturnDialogTest, TheRefundReadsTheTypedAmountOrRefusesItUnderTheField) {
    // Adds the edge of this field to the shared tables: 899,99 and 900 are taken, 900,01 is one
    // kopeck too much. The expected amounts are in kopecks, so 90001 stands for 900,01.
    std::vector<testing::TypedMoneyCase> cases = testing::typedMoneyEdgeCases();
    cases.insert(cases.end(), testing::typedMoneyCases().begin(), testing::typedMoneyCases().end());
    cases.push_back({QStringLiteral("899,99"), 89999});
    cases.push_back({QStringLiteral("900"), 90000});
    cases.push_back({QStringLiteral("900,01"), 90001});
    // Built once and shared, while each case opens its own dialog: no tick or hand edit passes
    // from one text to the next.
    const PartialReturnDialogInput input = partialDialogInput("paid");
    for (const testing::TypedMoneyCase& c : cases) {
        PartialReturnDialog dialog(input);
        // Shown for real, because the checks below use isVisible and the place of the error under
        // the field.
        dialog.show();
        testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-1")->click();
        auto* refund = testing::changeDialogPart<QLineEdit>(dialog, "rental-partial-refund-amount");
        auto* error = testing::changeDialogPart<QLabel>(dialog, "rental-partial-refund-error");
        auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-partial-close-submit");
        auto* missing = testing::changeDialogPart<QLabel>(dialog, "rental-partial-close-missing");
        testing::typeAmount(refund, c.typed);
        // An empty kopecks means the text cannot be read as an amount. Both ends belong to the
        // range: 0 and 90000 kopecks, the 900 paid for it-1.
        const bool inRange = c.kopecks && *c.kopecks >= 0 && *c.kopecks <= 90000;
        if (inRange) {
            EXPECT_FALSE(error->isVisible()) << c.label();
            // Compared for exact equality, without a tolerance, and read from the dialog's state,
            // so no submit and no method are needed.
            EXPECT_EQ(enteredPartialRefund(input, dialog.state()).roubles(), c.roubles()) << c.label();
            // The button may still be disabled here, as no method is chosen. The check is only
            // that the amount is not named as the reason.
            EXPECT_NE(missing->text(), QStringLiteral("Проверьте сумму возврата.")) << c.label();
            continue;
        }
        EXPECT_FALSE(submit->isEnabled()) << c.label();
        EXPECT_EQ(missing->text(), QStringLiteral("Проверьте сумму возврата.")) << c.label();
        // A click on a disabled button does nothing in Qt, so the dialog must stay without a
        // result.
        submit->click();
        EXPECT_FALSE(dialog.returnResult().has_value()) << c.label();
        // A readable amount outside the range, such as 900,01, gets the range; an unreadable text
        // gets the refusal that belongs to its case.
        const std::string refusal = c.kopecks ? "От 0 до 900\u00a0₽" : testing::unreadAmountRefusal(c);
        testing::expectRefusalRightUnder(&dialog, refund, error, refusal, c.label());
    }
}

// The dialog stands as tall as its content, up to 90 % of the screen: with
// room enough the refund method is in sight without scrolling, and what keeps
// the button disabled is said under it until it is given.
// The submit button carries the drawn return arrow, not a desktop's icon.
TEST(PartialReturnDialogTest, TheSubmitShowsADrawnIconInBothThemes) {
    // The theme is set before the dialog is built, so each round checks a button made under that
    // theme.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        PartialReturnDialog dialog(partialDialogInput("paid"));
        EXPECT_TRUE(
            testing::showsDrawnIcon(testing::changeDialogPart<QPushButton>(dialog, "rental-partial-close-submit")));
    }
    // The theme belongs to the whole application and outlives this test; without the reset the
    // tests after it would run dark.
    setAppDarkMode(false);
}

TEST(PartialReturnDialogTest, TheDialogGrowsToItsContentAndSaysUnderItsButtonWhatIsMissing) {
    QWidget window;
    window.resize(1400, 900);
    PartialReturnDialog dialog(partialDialogInput("paid"), &window);
    // The limit comes from the primary screen's available height, cut to whole pixels as the cast
    // does.
    EXPECT_EQ(dialog.maximumHeight(),
              static_cast<int>(QApplication::primaryScreen()->availableGeometry().height() * 0.9));
    // A screen with room for the whole content.
    dialog.setMaximumHeight(1200);
    // The line under the button names one missing thing at a time: first the tick, then, once an
    // item is ticked and 300 is proposed, the refund method.
    auto* missing = testing::changeDialogPart<QLabel>(dialog, "rental-partial-close-missing");
    EXPECT_EQ(missing->text(), QStringLiteral("Отметьте инвентарь, который клиент уже вернул."));
    // Ticked before the dialog is shown, so the refund fields already belong to the content when
    // it takes its height.
    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-1")->click();
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    auto* area = testing::changeDialogPart<QScrollArea>(dialog, "rental-partial-close-scroll");
    auto* method = testing::changeDialogPart<LabeledChoiceField>(dialog, "rental-partial-refund-method");
    // The field's rectangle in the coordinates of the visible part of the scroll area. Contained
    // in full means that no edge of it is cut off.
    const QRect methodInView(method->mapTo(area->viewport(), QPoint(0, 0)), method->size());
    EXPECT_TRUE(area->viewport()->rect().contains(methodInView))
        << methodInView.y() << "+" << methodInView.height() << " in " << area->viewport()->height();
    // A scroll bar with a maximum of 0 has nothing to scroll: the whole content fits, not just the
    // method.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->text(), QStringLiteral("Выберите способ возврата."));
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-partial-close-submit");
    EXPECT_FALSE(submit->isEnabled());
    // Both places are mapped to the dialog, so they compare whatever their parents are. The top of
    // the text may touch the lower edge of the button but not lie above it.
    EXPECT_GE(missing->mapTo(&dialog, QPoint(0, 0)).y(), submit->mapTo(&dialog, QPoint(0, 0)).y() + submit->height());
    dialog.hide();
}

// No refund is involved, so the reason alone decides whether the button works. The ticked it-2 is
// not the row marked as reopened, which shows that the reason is asked for the rental and not for
// the item.
TEST(PartialReturnDialogTest, AnUnpaidReturnAfterAReopenNeedsAReasonAndClosesWithTheTickedItems) {
    PartialReturnDialog dialog(partialDialogInput("unpaid", true));
    // For an unpaid rental the field does not exist at all, while a paid one has it hidden until
    // an item is ticked.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("rental-partial-refund-amount")), nullptr);
    auto* submit = testing::changeDialogPart<QPushButton>(dialog, "rental-partial-close-submit");
    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-2")->click();
    auto* reason = testing::changeDialogPart<QPlainTextEdit>(dialog, "rental-partial-close-reason");
    // Four letters once trimmed, fewer than the six a reason needs. The spaces must not help it
    // over the limit.
    reason->setPlainText(QStringLiteral(" Сбой "));
    EXPECT_FALSE(submit->isEnabled());
    reason->setPlainText(QStringLiteral("Клиент вернулся за шлемом"));
    EXPECT_TRUE(submit->isEnabled());
    // Every item ticked: the whole-inventory hint and no submit.
    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-1")->click();
    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-3")->click();
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(testing::changeDialogPart<QLabel>(dialog, "rental-partial-close-count")->text(),
              QStringLiteral("Выбран весь инвентарь. Для этого используйте обычное закрытие проката."));
    // Unticking one item leaves it-2 and it-3, the pair expected in the result, and makes the
    // return partial again.
    testing::changeDialogPart<QCheckBox>(dialog, "rental-partial-item-it-1")->click();
    testing::shootChangeDialog(QStringLiteral("partial_return_dialog_reopened"), [](QWidget* window) {
        auto shown = std::make_unique<PartialReturnDialog>(partialDialogInput("unpaid", true), window);
        testing::changeDialogPart<QCheckBox>(*shown, "rental-partial-item-it-2")->click();
        testing::changeDialogPart<QCheckBox>(*shown, "rental-partial-item-it-3")->click();
        testing::changeDialogPart<QPlainTextEdit>(*shown, "rental-partial-close-reason")
            ->setPlainText(QStringLiteral("Клиент вернулся за шлемом"));
        return shown;
    });
    submit->click();
    ASSERT_TRUE(dialog.returnResult().has_value());
    EXPECT_EQ(dialog.returnResult()->returnedItemKeys, (std::set<std::string>{"it-2", "it-3"}));
    EXPECT_EQ(dialog.returnResult()->reason, "Клиент вернулся за шлемом");
    // An unpaid return still gives a result, with a refund of 0 and no method.
    EXPECT_DOUBLE_EQ(dialog.returnResult()->refundAmount.roubles(), 0);
    EXPECT_FALSE(dialog.returnResult()->refundMethod.has_value());
}

TEST(RefundReceiptPromptTest, TheQuestionNamesTheRefundAndAnswersWithTheChosenButton) {
    // The last argument picks the wording: false says that the payment was made by hand, true that
    // the server did not answer. The amount is written with grouped thousands and two decimals,
    // 1250.5 as 1 250,50, with no-break spaces.
    EXPECT_EQ(refundReceiptPromptText(Money::fromRoubles(1250.5), false),
              QStringLiteral("Оплата прошла мимо NURV (вручную). Если клиенту пробивали чек — пробейте чек "
                             "возврата 1\u00a0250,50\u00a0₽."));
    EXPECT_TRUE(refundReceiptPromptText(Money::fromRoubles(300), true)
                    .startsWith(QStringLiteral("Сервер не ответил, проходила ли оплата через кассу.")));
    testing::shootChangeDialog(QStringLiteral("refund_receipt_prompt"), [](QWidget* window) {
        auto shown = std::make_unique<RefundReceiptPromptDialog>(Money::fromRoubles(1250.5), false, window);
        EXPECT_EQ(shown->objectName(), QStringLiteral("kassa-cash-refund-receipt-dialog"));
        return shown;
    });
    // Each answer gets its own window and its own question, so the dialog found below cannot be
    // the one left from the other round.
    for (const bool print : {true, false}) {
        SCOPED_TRACE(print);
        QWidget window;
        window.resize(900, 700);
        window.show();
        // The task starts here and goes on until it waits for the answer. The dialog is looked up
        // right after, with no events handled in between, so it must already be a child of the
        // window by then.
        testing::StartedTask<bool> asked(askRefundReceipt(QPointer<QWidget>(&window), Money::fromRoubles(300), true));
        auto* dialog = window.findChild<RefundReceiptPromptDialog*>();
        ASSERT_NE(dialog, nullptr);
        testing::changeDialogPart<QPushButton>(*dialog,
                                               print ? "kassa-cash-refund-print" : "kassa-cash-refund-no-receipt")
            ->click();
        // The answer reaches the task through the event loop, so the test lets events run until it
        // is done before reading the result.
        ASSERT_TRUE(testing::spinUntil([&] { return asked.done(); }));
        EXPECT_EQ(asked.result(), print);
    }
}

}  // namespace
}  // namespace nurv

// The cancel, prepayment and warranty return dialogs of the repair actions:
// their texts and checks as tables, each dialog driven by its keys to its
// answer, and each drawn light and dark with Russian data, the look check
// finding nothing in it.

#include "core/base/text.h"
#include "repairs/screens/dialogs/repair_cancel_dialog.h"
#include "repairs/screens/dialogs/repair_prepayment_dialog.h"
#include "repairs/screens/dialogs/warranty_return_dialog.h"
#include "settings/settings_select_choice.h"
#include "support/async_test.h"
#include "support/legibility_check.h"
#include "support/typed_money_cases.h"
#include "ui/fields/form_drop_down.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace nurv::testing {
namespace {

// Looks through the top-level windows for a dialog with this object name and answers null when
// none is on screen. Hidden ones are passed over, so a dialog that was closed but still exists is
// not mistaken for a newly opened one of the same name. Tests poll this through spinUntil before
// they touch the dialog.
QDialog* shownDialog(const char* key) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->objectName() == QString::fromUtf8(key)) return dialog;
    }
    return nullptr;
}

// Null stands both for a missing dialog and for a missing part. A check that a part is absent
// therefore proves something only after the dialog itself was found; on a null dialog it would
// pass for nothing.
template <typename T>
T* part(QDialog* dialog, const char* key) {
    return dialog == nullptr ? nullptr : dialog->findChild<T*>(QString::fromUtf8(key));
}

// A missing button is a recorded failure, but ASSERT_NE returns from this helper alone. The
// calling test goes on to its next line as if the press had happened.
void press(QDialog* dialog, const char* key) {
    QPushButton* button = part<QPushButton>(dialog, key);
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Checks and saves one dialog as it stands. Pending events run first so that the layout is
// settled, and the scroll ranges are read before anything resizes the dialog.
void shoot(QDialog* dialog, const QString& name) {
    spinPending();
    // A body lower than the frame's limit shows whole as opened, without a
    // scroll bar (measured before the theme had sized its buttons, it
    // scrolled).
    for (QScrollArea* area : dialog->findChildren<QScrollArea*>())
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << name.toStdString();
    // Comes after the scroll check on purpose of order: adjustSize gives the dialog its preferred
    // size, and a body that had opened too low would no longer show it.
    dialog->adjustSize();
    dialog->repaint();
    EXPECT_TRUE(saveScreenshot(*dialog, name));
    // The theme's fields and buttons, the dialog's own edge, nothing cut
    // (the frame drew its fields and edge without the theme).
    for (const LegibilityFinding& finding : legibilityFindings(*dialog, dialog->grab().toImage()))
        ADD_FAILURE() << name.toStdString() << ": " << finding;
}

// Builds the cancel dialog's input from an amount in roubles. The fields are filled by position
// and the first two are both bool, so swapping client and finished would still compile and would
// quietly test another case.
RepairCancelDialog cancelInputs(double paid, bool finished, std::optional<std::string> method, bool held,
                                bool client = true) {
    return RepairCancelDialog{
        client, finished, std::move(method), held, "Stels Navigator 500 · Иван Петров", Money::fromRoubles(paid)};
}

TEST(RepairCancelDialogTexts, ConsequencesAndInstructionsFollowTheRepairAndTheMethod) {
    EXPECT_EQ(repairCancelConsequencesText(false, true),
              "Ремонт закроется со статусом «Отменён». Запчасти со склада до выдачи не списывались — остатки не "
              "изменятся, мастеру ничего не начислится.");
    EXPECT_EQ(repairCancelConsequencesText(true, false),
              "Выданный ремонт получит статус «Отменён». Запчасти остаются списанными — они в вещи клиента; если их "
              "вернули на склад, оформите приход.");
    // This sentence needs both arguments true. The two full texts above have one argument true
    // each, and neither contains it.
    EXPECT_NE(repairCancelConsequencesText(true, true).find("Оплата вернётся клиенту целиком"), std::string::npos);
    // The finished flag matters where no method is chosen yet: the same prompt speaks of a
    // prepayment for an unfinished repair and of a payment for a finished one.
    struct Case {
        std::optional<std::string> method;
        bool finished;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, "Выберите, как вернуть предоплату."},
        {std::nullopt, true, "Выберите, как вернуть оплату."},
        {"cash", false, "Выдайте деньги из кассы точки."},
        {"card", true,
         "Если оплату принимали через терминал NURV, после отмены он предложит вернуть её на карту. Иначе сделайте "
         "«Возврат» на терминале сами."},
        {"transfer", false, "Переведите деньги клиенту."},
        {"client_balance", false, "Сумма вернётся на баланс клиента в NURV."},
    };
    for (const Case& c : cases) EXPECT_EQ(repairCancelRefundInstruction(c.method, c.finished), c.text);
}

TEST(RepairCancelDialogTexts, TheConfirmNeedsAReasonAndWithMoneyAMethod) {
    // The closes field says whether a decision comes back at all. A row with closes false and an
    // empty error is money without a refund method: the check refuses, but the reason field is not
    // blamed for it.
    struct Case {
        std::string reason;
        double paid;
        std::optional<std::string> method;
        std::string error;
        bool closes;
        std::optional<std::string> answeredMethod;
    };
    // The reason is measured after trimming and in letters: "  ок " leaves two and is refused,
    // "нет" has three and passes. A byte count would not do, since "ок" already takes four bytes
    // in UTF-8. In the third row 0.004 roubles is less than half a kopeck and counts as no money,
    // so the passed "cash" is dropped from the answer. The last row has a method but a short
    // reason, and a method does not make up for that.
    const std::vector<Case> cases = {
        {"  ок ", 0, std::nullopt, "Кратко укажите причину", false, std::nullopt},
        {"нет", 0, std::nullopt, "", true, std::nullopt},
        {"клиент забрал", 0.004, std::string("cash"), "", true, std::nullopt},
        {"клиент забрал", 400, std::nullopt, "", false, std::nullopt},
        {"клиент забрал", 400, std::string("card"), "", true, std::string("card")},
        {"ок", 400, std::string("card"), "Кратко укажите причину", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason + " / " + std::to_string(c.paid));
        const RepairCancelCheck check = checkRepairCancelInput(c.reason, Money::fromRoubles(c.paid), c.method);
        EXPECT_EQ(check.reasonError, c.error);
        // An assertion rather than an expectation: a wrong outcome ends the whole test here, and
        // the scoped trace names the row by its reason and amount.
        ASSERT_EQ(check.decision.has_value(), c.closes);
        if (check.decision) {
            // The decision carries the trimmed reason, so spaces typed around it are not passed
            // on.
            EXPECT_EQ(check.decision->reason, trimText(c.reason));
            EXPECT_EQ(check.decision->refundMethod, c.answeredMethod);
        }
    }
}

TEST(RepairPrepaymentDialogTexts, TheAmountIsReadAndKeptWithinWhatIsLeft) {
    // 245000 less 45050 kopecks leaves 199950, that is 1999.50 roubles.
    EXPECT_EQ(repairPrepaymentRemaining(Money::fromKopecks(245000), Money::fromKopecks(45050)),
              Money::fromKopecks(199950));
    // Whole kopecks keep this exact. The same subtraction on doubles, 0.30 less 0.10, gives
    // slightly less than 0.20 and would fail an exact comparison.
    EXPECT_EQ(repairPrepaymentRemaining(Money::fromKopecks(30), Money::fromKopecks(10)), Money::fromKopecks(20));
    // With nothing paid the middle part about the prepayment is left out instead of showing zero.
    // The spaces inside the amounts are non-breaking, so an expected text typed with plain spaces
    // would not match.
    EXPECT_EQ(repairPrepaymentSummary(Money::fromKopecks(245000), Money()),
              "Сумма ремонта 2\u00a0450\u00a0₽ · осталось 2\u00a0450\u00a0₽");
    EXPECT_EQ(
        repairPrepaymentSummary(Money::fromKopecks(245000), Money::fromKopecks(45000)),
        "Сумма ремонта 2\u00a0450\u00a0₽ · предоплачено 450\u00a0₽ · осталось "
        "2\u00a0000\u00a0₽");
    // An amount without a value means that the text is refused for this remaining sum.
    struct Case {
        std::string text;
        double remaining;
        std::optional<double> amount;
    };
    // Comma and dot both part the kopecks, and grouping spaces and the rouble sign are skipped.
    // The limit itself is allowed: 2000 of 2000 passes, 2000.01 does not. A third decimal is
    // refused, not rounded: 99.999 would round to 100 and fit well within 200, yet has no amount.
    // "1e3" is refused too, although a general number parser would read it as 1000. With nothing
    // left, 10 is above the limit of 0.
    const std::vector<Case> cases = {
        {"1 500,50", 2000, 1500.5},
        {" 1\u00a0500.5 ₽", 2000, 1500.5},
        {"2000", 2000, 2000},
        {"2000.004", 2000, std::nullopt},
        {"2000.01", 2000, std::nullopt},
        {"0", 2000, std::nullopt},
        {"0.004", 2000, std::nullopt},
        {"", 2000, std::nullopt},
        {"1.2.3", 2000, std::nullopt},
        {"1e3", 2000, std::nullopt},
        {"10", 0, std::nullopt},
        {"99.999", 200, std::nullopt},
        {"99,99", 200, 99.99},
    };
    for (const Case& c : cases) {
        const std::optional<Money> amount = parsePrepaymentAmount(c.text, Money::fromRoubles(c.remaining));
        // The amount is turned into an optional number of roubles so that a refusal and a value
        // compare in one line; the typed text is added to tell the failing row.
        EXPECT_EQ(amount ? std::optional<double>(amount->roubles()) : std::nullopt, c.amount) << c.text;
    }
    // The error names the limit, with kopecks because 199950 does not end in whole roubles; the 2
    // 450 ₽ of the summary above shows none.
    EXPECT_EQ(repairPrepaymentAmountError(Money::fromKopecks(199950)),
              "Сумма больше нуля и не больше 1\u00a0999,50\u00a0₽");
    EXPECT_EQ(repairPrepaymentInstruction("transfer"), "Перевод без чека, как при выдаче.");
}

TEST(WarrantyReturnDialogTexts, TheSourceAndTheMastersAreNamed) {
    RepairRecord source;
    source.id = 42;
    // A name of spaces alone counts as no name, so the line falls back to the repair's number.
    source.bike_name = "  ";
    EXPECT_EQ(warrantySourceRepairLine(source), "Исходный ремонт: #42");
    source.bike_name = " Stels Navigator 500 ";
    EXPECT_EQ(warrantySourceRepairLine(source), "Исходный ремонт: Stels Navigator 500");
    // The same rule for masters: an unset name gives the number, a set one is trimmed at both
    // ends.
    EmployeeRecord blank;
    blank.id = 9;
    EXPECT_EQ(warrantyMasterLabel(blank), "Сотрудник #9");
    blank.name = " Смирнова Ольга ";
    EXPECT_EQ(warrantyMasterLabel(blank), "Смирнова Ольга");
}

// Gives each test a visible window for its dialogs. The host belongs to the fixture and so
// outlives the started answers, which are locals of the test bodies.
class RepairActionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(900, 700);
        host.show();
    }
    QWidget host;
};

// Money paid by card: the card chip starts chosen; without a reason the
// dialog stays; the balance chip is not offered for a held prepayment.
TEST_F(RepairActionDialogTest, TheCancelDialogAnswersTheReasonAndTheChosenRefund) {
    // Starting the task opens the dialog and leaves the answer pending while the test presses
    // buttons. The result may be read only once done() is true.
    StartedTask<std::optional<RepairCancelDecision>> answer(
        openRepairCancelDialog(QPointer<QWidget>(&host), cancelInputs(400, false, std::string("card"), true)));
    // Asserted because the next lines use the dialog's pointer without checking it; going on
    // without a dialog would crash the run instead of failing the test.
    ASSERT_TRUE(spinUntil([] { return shownDialog("repair-cancel-dialog") != nullptr; }));
    QDialog* dialog = shownDialog("repair-cancel-dialog");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Отменить ремонт?"));
    EXPECT_EQ(part<QPushButton>(dialog, "repair-cancel-refund-client_balance"), nullptr);
    ASSERT_NE(part<QPushButton>(dialog, "repair-cancel-refund-card"), nullptr);
    EXPECT_TRUE(part<QPushButton>(dialog, "repair-cancel-refund-card")->isChecked());
    press(dialog, "repair-cancel-confirm");
    EXPECT_EQ(part<QLabel>(dialog, "repair-cancel-reason-error")->text(), QStringLiteral("Кратко укажите причину"));
    EXPECT_FALSE(answer.done());
    // The chips exclude each other: choosing cash replaces the instruction text and, as checked
    // below, unchecks the card the dialog opened with.
    press(dialog, "repair-cancel-refund-cash");
    EXPECT_EQ(part<QLabel>(dialog, "repair-cancel-refund-instruction")->text(),
              QStringLiteral("Выдайте деньги из кассы точки."));
    EXPECT_FALSE(part<QPushButton>(dialog, "repair-cancel-refund-card")->isChecked());
    part<QPlainTextEdit>(dialog, "repair-cancel-reason")->insertPlainText(QStringLiteral("клиент забрал без ремонта"));
    press(dialog, "repair-cancel-confirm");
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    ASSERT_TRUE(answer.result().has_value());
    EXPECT_EQ(answer.result()->reason, "клиент забрал без ремонта");
    // The answer is the chip chosen last, not the default method passed in.
    EXPECT_EQ(answer.result()->refundMethod, std::optional<std::string>("cash"));
}

// A default method the dialog does not offer (the balance of a repair
// without a client) starts unchosen; the confirm then waits for a choice.
TEST_F(RepairActionDialogTest, TheCancelDialogWaitsForAMethodAndKeepsOnDismissal) {
    // The second flag makes this a finished repair, which is why the prompt checked below speaks
    // of a payment and not of a prepayment. The last one takes the client away.
    StartedTask<std::optional<RepairCancelDecision>> answer(openRepairCancelDialog(
        QPointer<QWidget>(&host), cancelInputs(1500, true, std::string("client_balance"), false, false)));
    ASSERT_TRUE(spinUntil([] { return shownDialog("repair-cancel-dialog") != nullptr; }));
    QDialog* dialog = shownDialog("repair-cancel-dialog");
    EXPECT_EQ(part<QPushButton>(dialog, "repair-cancel-refund-client_balance"), nullptr);
    // Chips are recognised by the prefix of their object names. The instruction label has the same
    // prefix, but it is a QLabel and the search for QPushButton leaves it out.
    for (QPushButton* chip : dialog->findChildren<QPushButton*>()) {
        if (chip->objectName().startsWith(QStringLiteral("repair-cancel-refund-"))) {
            EXPECT_FALSE(chip->isChecked());
        }
    }
    EXPECT_EQ(part<QLabel>(dialog, "repair-cancel-refund-instruction")->text(),
              QStringLiteral("Выберите, как вернуть оплату."));
    part<QPlainTextEdit>(dialog, "repair-cancel-reason")->insertPlainText(QStringLiteral("брак рамы"));
    // The reason is long enough but 1500 roubles are to be returned and no method is chosen, so
    // the dialog stays open. The reason's error stays hidden because the reason is not what is
    // missing.
    press(dialog, "repair-cancel-confirm");
    EXPECT_FALSE(answer.done());
    EXPECT_TRUE(part<QLabel>(dialog, "repair-cancel-reason-error")->isHidden());
    press(dialog, "repair-cancel-keep");
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    // Dismissal finishes the task with no value. That is how the caller tells it from a decision,
    // even though a valid reason had been typed.
    EXPECT_EQ(answer.result(), std::nullopt);
}

// The repair costs 245000 kopecks and 45000 are paid, which leaves 2000 roubles; the first amount
// typed, 2 000,01, is one kopeck above that.
TEST_F(RepairActionDialogTest, ThePrepaymentDialogRefusesAnAmountAboveTheRestAndAnswersTheChosenMethod) {
    StartedTask<std::optional<RepairPrepaymentDecision>> answer(openRepairPrepaymentDialog(
        QPointer<QWidget>(&host), RepairPrepaymentDialog{"Stels · Иван Петров", Money::fromKopecks(245000),
                                                         Money::fromKopecks(45000), "transfer"}));
    ASSERT_TRUE(spinUntil([] { return shownDialog("repair-prepayment-dialog") != nullptr; }));
    QDialog* dialog = shownDialog("repair-prepayment-dialog");
    EXPECT_EQ(part<QLabel>(dialog, "repair-prepayment-rest")->text(),
              QString::fromStdString(
                  "Сумма ремонта 2\u00a0450\u00a0₽ · предоплачено 450\u00a0₽ · "
                  "осталось "
                  "2\u00a0000\u00a0₽"));
    EXPECT_TRUE(part<QPushButton>(dialog, "repair-prepayment-method-transfer")->isChecked());
    QLineEdit* amount = part<QLineEdit>(dialog, "repair-prepayment-amount");
    // The layout must settle before the chips' position is noted, otherwise a later move could
    // come from the opening and not from the error text.
    spinPending();
    QWidget* chips = part<QWidget>(dialog, "repair-prepayment-method-chips");
    ASSERT_NE(chips, nullptr);
    // Measured in the dialog's coordinates, so containers in between do not matter.
    const int chipsAt = chips->mapTo(dialog, QPoint(0, 0)).y();
    QTest::keyClicks(amount, QStringLiteral("2 000,01"));
    press(dialog, "repair-prepayment-confirm");
    EXPECT_EQ(part<QLabel>(dialog, "repair-prepayment-amount-error")->text(),
              QString::fromStdString("Сумма больше нуля и не больше 2\u00a0000\u00a0₽"));
    // A label that has just got its text moves its neighbours only when the layout events run.
    // Without this spin the old position would be read and the check would prove nothing.
    spinPending();
    EXPECT_EQ(chips->mapTo(dialog, QPoint(0, 0)).y(), chipsAt) << "the refusal keeps the chips where they were";
    EXPECT_FALSE(answer.done());
    // A typed minus or letter stays as typed and is refused, nothing booked.
    // A text that is no amount is told in the amount reader's words.
    const std::string outOfRange = "Сумма больше нуля и не больше 2\u00a0000\u00a0₽";
    // Three kinds of refusal. Readable numbers outside the range, -5 and 0, get the range text.
    // Texts that are no amount get the format text; 0,001 is among them because of its third
    // decimal, not because it is too small. The last number is above the reader's own maximum and
    // is told that limit instead of the repair's 2 000 ₽.
    const std::pair<QString, std::string> refused[] = {
        {QStringLiteral("-5"), outOfRange},
        {QStringLiteral("0"), outOfRange},
        {QStringLiteral("1 5x00,50"), "Введите сумму цифрами, например 1\u00a0500,50."},
        {QStringLiteral("abc"), "Введите сумму цифрами, например 1\u00a0500,50."},
        {QStringLiteral("0,001"), "Введите сумму цифрами, например 1\u00a0500,50."},
        {QStringLiteral("99999999999"), "Сумма не может быть больше 999 999 999,99 ₽."},
    };
    for (const auto& [typed, refusal] : refused) {
        // Clearing first keeps each row on its own; otherwise the new keys would be added to the
        // previous text.
        amount->clear();
        QTest::keyClicks(amount, typed);
        // Fails if the field swallows a key, for example the "x" in "1 5x00,50", which would turn
        // a mistyped text into a different, valid amount.
        EXPECT_EQ(amount->text(), typed);
        press(dialog, "repair-prepayment-confirm");
        EXPECT_EQ(part<QLabel>(dialog, "repair-prepayment-amount-error")->text().toStdString(), refusal)
            << typed.toStdString();
        EXPECT_FALSE(answer.done()) << typed.toStdString();
    }
    amount->clear();
    QTest::keyClicks(amount, QStringLiteral("1 500,50"));
    // The corrected amount clears its refusal as it is typed.
    EXPECT_TRUE(part<QLabel>(dialog, "repair-prepayment-amount-error")->isHidden());
    press(dialog, "repair-prepayment-method-card");
    EXPECT_EQ(part<QLabel>(dialog, "repair-prepayment-instruction")->text(),
              QStringLiteral("Если на точке касса NURV, терминал попросит карту или QR-код, чек пробьётся сам."));
    // Return in the amount field confirms just as the button does, and with the method chosen
    // last: the dialog opened with transfer and answers card.
    QTest::keyClick(amount, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    ASSERT_TRUE(answer.result().has_value());
    EXPECT_EQ(answer.result()->amount, Money::fromKopecks(150050));
    EXPECT_EQ(answer.result()->method, "card");
}

// An amount copied from any screen of the program pastes into the
// prepayment field whole (its validator let no U+202F or "₽" in) and is
// answered as shown.
TEST_F(RepairActionDialogTest, ThePrepaymentFieldTakesTheProgramsOwnAmountsPasted) {
    // Each round opens a dialog of its own and waits for its answer before the next one opens,
    // since they share one object name.
    for (const TypedMoneyCase& c : programMoneyTexts()) {
        // The repair costs 2 000 000 ₽ with nothing paid, so that is the limit for the pasted
        // amounts. A case above it would be refused and the wait for the answer would fail.
        StartedTask<std::optional<RepairPrepaymentDecision>> answer(openRepairPrepaymentDialog(
            QPointer<QWidget>(&host),
            RepairPrepaymentDialog{"Stels · Иван Петров", Money::fromKopecks(200000000), Money(), "cash"}));
        ASSERT_TRUE(spinUntil([] { return shownDialog("repair-prepayment-dialog") != nullptr; }));
        QDialog* dialog = shownDialog("repair-prepayment-dialog");
        QLineEdit* amount = part<QLineEdit>(dialog, "repair-prepayment-amount");
        pasteAmount(amount, c.typed);
        EXPECT_EQ(amount->text(), c.typed) << c.label();
        press(dialog, "repair-prepayment-confirm");
        ASSERT_TRUE(spinUntil([&] { return answer.done(); })) << c.label();
        ASSERT_TRUE(answer.result().has_value()) << c.label();
        EXPECT_EQ(answer.result()->amount, c.money()) << c.label();
    }
}

// Two masters are offered, one without a name and chosen beforehand, and then a single one, which
// also covers the dismissal.
TEST_F(RepairActionDialogTest, TheWarrantyDialogAsksForAReasonAndAnswersTheChosenMaster) {
    RepairRecord source;
    source.id = 12;
    source.bike_name = "Stels Navigator 500";
    EmployeeRecord olga;
    olga.id = 3;
    olga.name = "Смирнова Ольга";
    EmployeeRecord ivan;
    ivan.id = 5;
    StartedTask<std::optional<WarrantyReturnRequest>> answer(
        openWarrantyReturnDialog(QPointer<QWidget>(&host), source, ivan, {olga, ivan}));
    ASSERT_TRUE(spinUntil([] { return shownDialog("warranty-return-dialog") != nullptr; }));
    QDialog* dialog = shownDialog("warranty-return-dialog");
    // The program's own drop-down, as high as the other dialogs' ones.
    EXPECT_TRUE(dialog->findChildren<QComboBox*>().isEmpty());
    auto* master = part<SelectField>(dialog, "warranty-return-master");
    EXPECT_TRUE(master->isEnabled());
    EXPECT_EQ(master->height(), kFormDropDownHeight);
    // The nameless master is shown by number, as warrantyMasterLabel gives it.
    EXPECT_EQ(master->shownText(), QStringLiteral("Сотрудник #5"));
    // Three spaces are typed so that the field is not empty and the refusal has to come from the
    // trimmed text.
    QTest::keyClicks(part<QPlainTextEdit>(dialog, "warranty-return-reason"), QStringLiteral("   "));
    press(dialog, "warranty-return-open");
    QLabel* error = part<QLabel>(dialog, "warranty-return-reason-error");
    EXPECT_EQ(error->text(), QStringLiteral("Опишите причину гарантийного возврата."));
    EXPECT_FALSE(error->isHidden());
    ASSERT_TRUE(testing::chooseSelectEntry(master, QStringLiteral("Смирнова Ольга")));
    EXPECT_EQ(master->shownText(), QStringLiteral("Смирнова Ольга"));
    // Choosing a master already takes the refusal away, before a reason has been written.
    EXPECT_TRUE(error->isHidden());
    // The three spaces typed earlier are still in the field, so the text reads "   снова скрипит
    // каретка". The answer compared below has none, which shows that it is trimmed.
    part<QPlainTextEdit>(dialog, "warranty-return-reason")->insertPlainText(QStringLiteral("снова скрипит каретка"));
    press(dialog, "warranty-return-open");
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    ASSERT_TRUE(answer.result().has_value());
    EXPECT_EQ(answer.result()->reason, "снова скрипит каретка");
    // The chosen master is answered, not the preselected one with id 5.
    EXPECT_EQ(answer.result()->master.id, 3);

    // One master: the choice cannot be changed.
    StartedTask<std::optional<WarrantyReturnRequest>> single(
        openWarrantyReturnDialog(QPointer<QWidget>(&host), source, std::nullopt, {olga}));
    ASSERT_TRUE(spinUntil([] { return shownDialog("warranty-return-dialog") != nullptr; }));
    // The old pointer belongs to the dialog already answered and must be replaced before any part
    // is looked up.
    dialog = shownDialog("warranty-return-dialog");
    EXPECT_FALSE(part<SelectField>(dialog, "warranty-return-master")->isEnabled());
    // No master was passed as the default here, yet the only one in the list is shown as chosen.
    EXPECT_EQ(part<SelectField>(dialog, "warranty-return-master")->shownText(), QStringLiteral("Смирнова Ольга"));
    press(dialog, "warranty-return-cancel");
    ASSERT_TRUE(spinUntil([&] { return single.done(); }));
    EXPECT_EQ(single.result(), std::nullopt);
}

// Turns a task with any answer into one without, so that dialogs with different answer types fit
// the single function type in the table of shots. The task is taken by value and lives in this
// coroutine until it ends; it has to be moved because QCoro tasks cannot be copied.
template <typename T>
QCoro::Task<void> dropAnswer(QCoro::Task<T> task) {
    co_await std::move(task);
}

TEST_F(RepairActionDialogTest, ScreenshotsLightAndDark) {
    RepairRecord source;
    source.bike_name = "Stels Navigator 500";
    EmployeeRecord olga;
    olga.id = 3;
    olga.name = "Смирнова Ольга";
    EmployeeRecord ivan;
    ivan.id = 5;
    ivan.name = "Кузнецов Иван";
    // The key finds the dialog, close is the button that dismisses it, and name is the stem of the
    // screenshot's name, to which the theme is added.
    struct Shot {
        const char* key;
        const char* close;
        const char* name;
        std::function<QCoro::Task<void>()> open;
    };
    // The functions capture by reference and run only inside the loop below, while the records and
    // the host they use still exist.
    const std::vector<Shot> shots = {
        {"repair-cancel-dialog", "repair-cancel-keep", "repair_cancel_dialog",
         [&] {
             return dropAnswer(openRepairCancelDialog(QPointer<QWidget>(&host),
                                                      cancelInputs(1500, true, std::string("card"), false)));
         }},
        {"repair-cancel-dialog", "repair-cancel-keep", "repair_cancel_dialog_unpaid",
         [&] {
             // Nothing paid and no method: the dialog's form for a repair that has no money to
             // return.
             return dropAnswer(
                 openRepairCancelDialog(QPointer<QWidget>(&host), cancelInputs(0, false, std::nullopt, false)));
         }},
        {"repair-prepayment-dialog", "repair-prepayment-cancel", "repair_prepayment_dialog",
         [&] {
             return dropAnswer(openRepairPrepaymentDialog(
                 QPointer<QWidget>(&host),
                 RepairPrepaymentDialog{"Stels Navigator 500 · Иван Петров", Money::fromKopecks(245000),
                                        Money::fromKopecks(45000), "cash"}));
         }},
        {"warranty-return-dialog", "warranty-return-cancel", "warranty_return_dialog",
         [&] {
             return dropAnswer(openWarrantyReturnDialog(QPointer<QWidget>(&host), source, olga, {olga, ivan}));
         }},
    };
    // The theme is set before the dialogs of its round are opened. Each dialog is closed and its
    // task finished before the next, since the first two shots look for the same object name.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.name);
            StartedTask<void> shown(shot.open());
            ASSERT_TRUE(spinUntil([&] { return shownDialog(shot.key) != nullptr; }));
            QDialog* dialog = shownDialog(shot.key);
            shoot(dialog, QString::fromUtf8(shot.name) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
            press(dialog, shot.close);
            ASSERT_TRUE(spinUntil([&] { return shown.done(); }));
            // Lets whatever the closing left in the event queue run before another dialog is
            // opened.
            spinPending();
        }
    }
    // The dark mode is set for the whole application, so it is put back for the tests that follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing

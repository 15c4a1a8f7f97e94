// The shift dialogs on their own: the reconciliation's answers and its
// opener notice, the first-initialisation amount, the close dialog's two
// decisions and its refusals, the colleague picker's confirm button and the
// deposit dialog's rows, with light and dark screenshots.

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "cash/shifts/screens/dialogs/deposit_return_dialog.h"
#include "cash/shifts/screens/dialogs/encashment_dialog.h"
#include "cash/shifts/screens/dialogs/shift_colleague_dialogs.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "navigation/next_frame/shell_account_menu.h"
#include "ui/theme/app_colors.h"

#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_select_choice.h"
#include "support/async_test.h"
#include "support/drawn_icon.h"

namespace nurv::testing {
namespace {

// Builds each cash dialog directly, without the screens that open it, and drives it through child
// widgets found by object name. The outcome is read where each dialog leaves it: the QDialog
// result, the decision or chosen value that comes back beside the dialog, or the choice handed to
// a submit callback. Dialogs are shown but not run with exec(), so a click returns straight to the
// checks. clickButton first requires the button to exist and be enabled; a failed requirement ends
// this helper only, and the caller goes on to its own checks. Light or dark mode is
// application-wide state, set before a dialog is built.
void clickButton(QWidget* root, const char* name) {
    auto* button = root->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

// A dialog keeps the text colours of the mode it was built in: the tests
// below build theirs in the light mode, the dark shots are built in their own.
void shoot(QDialog& dialog, const QString& name) {
    dialog.show();
    // Pending events run between show() and the repaint, so the picture is taken of a dialog whose
    // queued work has been done.
    spinPending();
    dialog.repaint();
    // The suffix marks the mode. The dark mode test saves under many of the same base names with
    // "_dark", so renaming a shot here breaks up its pair.
    EXPECT_TRUE(saveScreenshot(dialog, name + QStringLiteral("_light")));
}

// The dialog answers through QDialog::result(), with one code for each button. The tests below the
// loop cover what the dialog shows: the scheduled names, the expected amount and the opener
// notice.
TEST(ShiftDialogsTest, TheReconciliationAnswersAndItsOpenerNotice) {
    struct Case {
        const char* button;
        int answer;
    };
    for (const Case& c : std::vector<Case>{{"shift-open-cancel", kReconciliationCancelled},
                                           {"shift-open-discrepancy", kCountDiffers},
                                           {"shift-open-matches", kCountMatches},
                                           {"shift-opener-switch-user", kSwitchUser}}) {
        // Built anew for each button, so a result left by one answer cannot pass for the next. The
        // values are the opener, the expected drawer, the point's name, the people scheduled there
        // today and whether switching the user is offered.
        std::unique_ptr<QDialog> dialog =
            buildOpeningReconciliationDialog({"Соколова Вера", Money::fromRoubles(12500), "Набережная", {}, true});
        dialog->show();
        clickButton(dialog.get(), c.button);
        EXPECT_EQ(dialog->result(), c.answer) << c.button;
    }
    // Without scheduled names the warning is absent; with them it lists them.
    std::unique_ptr<QDialog> plain =
        buildOpeningReconciliationDialog({"Соколова Вера", Money::fromRoubles(12500), "Набережная", {}, true});
    EXPECT_EQ(plain->findChild<QWidget*>(QStringLiteral("shift-opener-schedule-warning")), nullptr);
    // Thousands are grouped with a no-break space and another stands before the rouble sign, so an
    // ordinary space in the expected text would fail. A whole amount shows no kopecks: 12500
    // becomes 12 500 ₽, while 4849.5 below becomes 4 849,50 ₽.
    EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("shift-open-expected"))->text(),
              QStringLiteral("По системе: 12\u00a0500\u00a0₽"));
    std::unique_ptr<QDialog> scheduled = buildOpeningReconciliationDialog(
        {"Соколова Вера", Money::fromRoubles(12500), "Набережная", {"Лебедев Игорь", "Орлова Анна"}, true});
    // Below the notice, in its own box with the calendar mark.
    const auto* box = scheduled->findChild<QWidget*>(QStringLiteral("shift-opener-schedule-warning"));
    ASSERT_NE(box, nullptr);
    // findChild searches all descendants, so this looks for the warning anywhere inside the notice
    // and must not find it there. The two have to be separate boxes under a common ancestor.
    EXPECT_EQ(box->parentWidget()
                  ->findChild<QWidget*>(QStringLiteral("shift-opener-notice"))
                  ->findChild<QWidget*>(QStringLiteral("shift-opener-schedule-warning")),
              nullptr);
    EXPECT_NE(box->findChild<QLabel*>(QStringLiteral("shift-opener-schedule-icon")), nullptr);
    const auto* warning = box->findChild<QLabel*>(QStringLiteral("shift-opener-schedule-warning-text"));
    ASSERT_NE(warning, nullptr);
    // Only the start is compared: the names joined by commas in the order given, then a full stop
    // and a space. The wording that follows can change without touching this test.
    EXPECT_TRUE(
        warning->text().startsWith(QStringLiteral("По графику сегодня на этой точке: Лебедев Игорь, Орлова Анна. ")));
    // The expected drawer keeps its kopecks.
    std::unique_ptr<QDialog> kopecks =
        buildOpeningReconciliationDialog({"Соколова Вера", Money::fromRoubles(4849.5), "Набережная", {}, true});
    EXPECT_EQ(kopecks->findChild<QLabel*>(QStringLiteral("shift-open-expected"))->text(),
              QStringLiteral("По системе: 4\u00a0849,50\u00a0₽"));
    shoot(*scheduled, QStringLiteral("shift_open_reconciliation_scheduled"));
    shoot(*scheduled, QStringLiteral("shift_opener_warning"));
    // Without the switch-user action the plain name shows and no notice.
    std::unique_ptr<QDialog> bare =
        buildOpeningReconciliationDialog({"Соколова Вера", Money::fromRoubles(100), "", {}, false});
    EXPECT_EQ(bare->findChild<QWidget*>(QStringLiteral("shift-opener-notice")), nullptr);
    EXPECT_EQ(bare->findChild<QWidget*>(QStringLiteral("shift-opener-switch-user")), nullptr);
}

// Checks that the amount passed in appears in the field unchanged and that Enter alone completes
// the dialog.
TEST(ShiftDialogsTest, TheFirstInitialisationReadsItsFieldOnEnter) {
    std::unique_ptr<QDialog> dialog = initialDrawerAmountDialog("Соколова Вера", QStringLiteral("1500"));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("shift-init-amount"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("1500"));
    dialog->show();
    field->setText(QStringLiteral("2 000,50"));
    // The key goes to the field itself, not to a button. The dialog must end as accepted while the
    // field holds a grouped amount with a decimal comma, the way a person would type it.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    shoot(*dialog, QStringLiteral("shift_initial_amount"));
}

// "В кассе расхождение" compares the count, read to whole kopecks, with the
// expected amount's kopecks exactly: a kopeck either way is a discrepancy,
// even where the expected amount carries a fraction of a kopeck.
TEST(ShiftDialogsTest, TheDiscrepancyIsJudgedInWholeKopecks) {
    // One count typed against one expected amount, given in roubles. The refusal is the exact text
    // wanted under the field.
    struct Case {
        double expected;
        QString typed;
        std::optional<std::string> refusal;  // none: the discrepancy is taken
    };
    const std::string same = "Для расхождения укажите фактическую сумму, которая отличается от ожидаемой.";
    const std::string negative = "Сумма не может быть отрицательной.";
    // With 1000.004 expected the drawer stands at 100000 kopecks, so 1000 is the same count and
    // 1000,01 is a discrepancy. With 1000.006 it stands at 100001, and the two answers swap. Zero
    // is a valid count when 50 is expected. In the last row -0,01 does differ from 0, yet the
    // refusal names the negative sum, so that check wins over the comparison.
    const std::vector<Case> cases = {
        {1000, QStringLiteral("1 000"), same},
        {1000, QStringLiteral("1000,00"), same},
        {1000.004, QStringLiteral("1000"), same},
        {1000.006, QStringLiteral("1000,01"), same},
        {1000, QStringLiteral("1000,01"), std::nullopt},
        {1000, QStringLiteral("999,99"), std::nullopt},
        {1000.004, QStringLiteral("1000,01"), std::nullopt},
        {1000.006, QStringLiteral("1000"), std::nullopt},
        {0.30, QStringLiteral("0,29"), std::nullopt},
        {50, QStringLiteral("0"), std::nullopt},
        {0, QStringLiteral("-0,01"), negative},
    };
    for (const Case& c : cases) {
        ShiftCloseDialogParts parts = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(c.expected));
        parts.dialog->show();
        // The field comes prefilled with the expected amount; setText replaces it whole, as if the
        // cashier had cleared it and typed the count.
        parts.dialog->findChild<QLineEdit*>(QStringLiteral("shift-close-counted"))->setText(c.typed);
        clickButton(parts.dialog.get(), "shift-close-discrepancy");
        const std::string label = c.typed.toStdString() + " against " + std::to_string(c.expected);
        auto* error = parts.dialog->findChild<QLabel*>(QStringLiteral("shift-close-error"));
        // A refused count must leave the decision empty as well as show its text: the decision is
        // what carries the close out of the dialog.
        if (c.refusal) {
            EXPECT_FALSE(parts.decision->has_value()) << label;
            EXPECT_EQ(error->text().toStdString(), *c.refusal) << label;
        } else {
            ASSERT_TRUE(parts.decision->has_value()) << label;
            // The wanted number comes from readTypedKopecks on the same text and is compared as
            // integer kopecks, so no floating-point tolerance can hide a difference of one kopeck.
            // For example, 999,99 has to be recorded as 99999.
            EXPECT_EQ((*parts.decision)->countedAmount.kopecks(), *readTypedKopecks(c.typed.toStdString())) << label;
            EXPECT_FALSE((*parts.decision)->matches) << label;
        }
    }
}

// Without an evening report to open the close offers none and its
// decision never asks for one.
TEST(ShiftDialogsTest, TheCloseOffersTheEveningReportOnlyWhenThereIsOne) {
    for (const bool offered : {true, false}) {
        ShiftCloseDialogParts parts =
            buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000), nullptr, offered);
        parts.dialog->show();
        auto* box = parts.dialog->findChild<QCheckBox*>(QStringLiteral("shift-close-evening-report"));
        ASSERT_NE(box, nullptr);
        // isVisible() is true only when the ancestors are shown too, which is why the dialog is
        // shown first. The checkbox exists in both cases; when no report is offered it is hidden,
        // not left out.
        EXPECT_EQ(box->isVisible(), offered);
        clickButton(parts.dialog.get(), "shift-close-matches");
        ASSERT_TRUE(parts.decision->has_value());
        // The checkbox is never clicked here, so with a report on offer the decision asks for it
        // by default.
        EXPECT_EQ((*parts.decision)->eveningReport, offered);
    }
}

TEST(ShiftDialogsTest, TheCloseDialogsTwoDecisions) {
    // "Сумма сходится — закрыть" records the expected amount only while the
    // field holds it (or nothing): another count typed there is refused under
    // the field, which keeps its height, and nothing is recorded.
    ShiftCloseDialogParts matches = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000));
    matches.dialog->show();
    auto* counted = matches.dialog->findChild<QLineEdit*>(QStringLiteral("shift-close-counted"));
    // Three ways to disagree with 3000: a smaller count, one that is a single kopeck over, and
    // words that are no amount. All go through the same dialog, which also shows that a refusal
    // leaves it open for another try.
    for (const QString& typed : {QStringLiteral("2990"), QStringLiteral("3000,01"), QStringLiteral("три тысячи")}) {
        counted->setText(typed);
        clickButton(matches.dialog.get(), "shift-close-matches");
        // The refusal label has just appeared, and the layout makes room for it when events are
        // processed. Measuring the field before that would give its old height and prove nothing.
        QApplication::processEvents();
        EXPECT_FALSE(matches.decision->has_value()) << typed.toStdString();
        EXPECT_TRUE(matches.dialog->isVisible()) << typed.toStdString();
        auto* refusal = matches.dialog->findChild<QLabel*>(QStringLiteral("shift-close-error"));
        EXPECT_TRUE(refusal->isVisible()) << typed.toStdString();
        EXPECT_FALSE(refusal->text().isEmpty()) << typed.toStdString();
        // A field squeezed to make room for the refusal would fall below its own size hint and cut
        // off the typed text.
        EXPECT_GE(counted->height(), counted->sizeHint().height()) << typed.toStdString();
    }
    // The same sum written differently still matches: 3 000,00 is 300000 kopecks, just like the
    // expected 3000. An empty field is no competing count, so the expected amount is recorded for
    // it. Each text gets a new dialog because an accepted one already holds its decision.
    for (const QString& typed : {QStringLiteral("3 000,00"), QString()}) {
        ShiftCloseDialogParts again = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000));
        again.dialog->show();
        again.dialog->findChild<QLineEdit*>(QStringLiteral("shift-close-counted"))->setText(typed);
        clickButton(again.dialog.get(), "shift-close-matches");
        ASSERT_TRUE(again.decision->has_value()) << typed.toStdString();
        EXPECT_DOUBLE_EQ((*again.decision)->countedAmount.roubles(), 3000);
        EXPECT_TRUE((*again.decision)->matches);
        EXPECT_TRUE((*again.decision)->eveningReport);
    }

    // The expected count typed with its kopecks stays in the dialog with its
    // error; one kopeck off is a discrepancy without the evening report.
    ShiftCloseDialogParts differs = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000));
    differs.dialog->show();
    auto* field = differs.dialog->findChild<QLineEdit*>(QStringLiteral("shift-close-counted"));
    // The prefilled count uses the no-break space for grouping but has no rouble sign, unlike the
    // caption beside it.
    EXPECT_EQ(field->text(), QStringLiteral("3\u00a0000"));
    // The count is prefilled as «Ожидается» beside it writes the amount.
    {
        ShiftCloseDialogParts kopecks = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(6154.5));
        EXPECT_EQ(kopecks.dialog->findChild<QLabel*>(QStringLiteral("shift-close-expected"))->text(),
                  QStringLiteral("Ожидается: 6\u00a0154,50\u00a0₽"));
        // Once there are kopecks, both digits are written: 6154.5 is prefilled as 6 154,50, not as
        // 6 154,5.
        EXPECT_EQ(kopecks.dialog->findChild<QLineEdit*>(QStringLiteral("shift-close-counted"))->text(),
                  QStringLiteral("6\u00a0154,50"));
    }
    // Typed with an ordinary space and explicit zero kopecks, so the text differs from the
    // prefilled one while the sum does not. The comparison has to be made on the amount, not on
    // the characters.
    field->setText(QStringLiteral("3 000,00"));
    clickButton(differs.dialog.get(), "shift-close-discrepancy");
    EXPECT_FALSE(differs.decision->has_value());
    EXPECT_TRUE(differs.dialog->isVisible());
    auto* error = differs.dialog->findChild<QLabel*>(QStringLiteral("shift-close-error"));
    EXPECT_EQ(error->text().toStdString(),
              "Для расхождения укажите фактическую сумму, которая отличается от ожидаемой.");
    // The field keeps its height under the refusal, what was typed in sight.
    QApplication::processEvents();
    EXPECT_GE(field->height(), field->sizeHint().height());
    // Taken before the count is corrected, while the refusal still stands under the field.
    shoot(*differs.dialog, QStringLiteral("shift_close_dialog_error"));
    // The refused dialog is used again: 2999,99 is 299999 kopecks against 300000, so this second
    // press of the same button must be taken.
    field->setText(QStringLiteral("2999,99"));
    clickButton(differs.dialog.get(), "shift-close-discrepancy");
    ASSERT_TRUE(differs.decision->has_value());
    EXPECT_DOUBLE_EQ((*differs.decision)->countedAmount.roubles(), 2999.99);
    EXPECT_FALSE((*differs.decision)->matches);
    // A report was on offer and its checkbox was left alone, yet a close with a discrepancy does
    // not ask for it; the matching close above does.
    EXPECT_FALSE((*differs.decision)->eveningReport);

    // The expected amount is shown to the kopeck, as the count is made.
    for (const auto& [expected, text] : std::vector<std::pair<double, QString>>{
             {3000, QStringLiteral("Ожидается: 3\u00a0000\u00a0₽")},
             {2999.99, QStringLiteral("Ожидается: 2\u00a0999,99\u00a0₽")},
             {0.5, QStringLiteral("Ожидается: 0,50\u00a0₽")}}) {
        // The three amounts cover a whole sum without kopecks, a sum with both digits, and one
        // below a rouble, which keeps its leading zero: 0.5 is shown as 0,50 ₽.
        ShiftCloseDialogParts shown = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(expected));
        EXPECT_EQ(shown.dialog->findChild<QLabel*>(QStringLiteral("shift-close-expected"))->text(), text) << expected;
    }
}

// Initials come from the first two words, in capitals, and surplus spaces around or between words
// do not count: three lower-case names give АМ, the third being dropped. An empty name has no
// letter to take and gives the question mark.
TEST(ShiftDialogsTest, TheColleagueBadgeTakesTwoInitialsOrAQuestionMark) {
    ShiftColleaguePickerParts picker =
        buildShiftColleaguePicker({{7, "  анна  мария   петровна ", true}, {8, "", false}});
    // A row is found by its prefix plus the employee's id, so 7 and 8 in the choices become the
    // names asked for below. The avatar inside has no name to look for and is found by its type.
    const auto badge = [&](const char* row) {
        return picker.dialog->findChild<QWidget*>(QString::fromLatin1(row))->findChild<InitialsAvatar*>()->initials();
    };
    EXPECT_EQ(badge("shift-open-colleague-7"), QStringLiteral("АМ"));
    EXPECT_EQ(badge("shift-open-colleague-8"), QStringLiteral("?"));
}

// The confirm button follows the ticks: disabled and without a number while nothing is ticked,
// then carrying the count. Clicking it stores the ids in the chosen list.
TEST(ShiftDialogsTest, TheColleaguePickersConfirmCountsTheTickedRows) {
    ShiftColleaguePickerParts picker =
        buildShiftColleaguePicker({{7, "Лебедев Игорь", true}, {8, "Орлова Анна", false}, {9, "Петров Олег", false}});
    picker.dialog->show();
    auto* confirm = picker.dialog->findChild<QAbstractButton*>(QStringLiteral("shift-open-colleagues-confirm"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(confirm->text(), QStringLiteral("Добавить в смену"));
    // The true in the first choice marks Лебедев Игорь as scheduled, and that shows as a label of
    // its own inside his row.
    EXPECT_NE(picker.dialog->findChild<QWidget*>(QStringLiteral("shift-open-colleague-7"))
                  ->findChild<QLabel*>(QStringLiteral("shift-colleague-scheduled")),
              nullptr);
    // Ticked in the reverse of their order in the list, 9 before 7. Clicked in list order, the
    // check on the chosen ids further down could not tell list order from click order.
    for (const char* row : {"shift-open-colleague-9", "shift-open-colleague-7"}) {
        QWidget* widget = picker.dialog->findChild<QWidget*>(QString::fromLatin1(row));
        // The click lands near the left edge at mid-height of the row widget itself, so the row as
        // a whole has to respond to the mouse.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(8, widget->height() / 2));
    }
    EXPECT_EQ(confirm->text(), QStringLiteral("Добавить в смену · 2"));
    // A ticked row is tinted with the accent and framed more strongly.
    const QString ticked = picker.dialog->findChild<QWidget*>(QStringLiteral("shift-open-colleague-7"))->styleSheet();
    const QString plain = picker.dialog->findChild<QWidget*>(QStringLiteral("shift-open-colleague-8"))->styleSheet();
    // The tint is read from the style sheet as the accent's hex name in the current mode. Row 8
    // was never clicked and serves as the contrast, so the accent must not appear in the style of
    // an unticked row.
    EXPECT_TRUE(ticked.contains(currentAppColors().accent.name())) << ticked.toStdString();
    EXPECT_TRUE(ticked.contains(QStringLiteral("2px")));
    EXPECT_FALSE(plain.contains(currentAppColors().accent.name()));
    // The shot comes before the confirmation, so it shows two ticked rows and the counted button.
    shoot(*picker.dialog, QStringLiteral("shift_colleague_picker"));
    confirm->click();
    // The ids in the order of the choices, not of the taps.
    EXPECT_EQ(*picker.chosen, (std::vector<std::int64_t>{7, 9}));
    // The same label as a plain function: zero leaves the number out instead of writing "· 0".
    EXPECT_EQ(colleagueConfirmLabel(0), "Добавить в смену");
    EXPECT_EQ(colleagueConfirmLabel(3), "Добавить в смену · 3");
}

// With no candidates a placeholder stands in the dialog; with one, the placeholder is gone and the
// rental has a button of its own, named after its id.
TEST(ShiftDialogsTest, TheDepositDialogOffersEachRentalOnceOrSaysThereIsNone) {
    DepositReturnDialogParts empty = buildDepositReturnDialog({});
    EXPECT_NE(empty.dialog->findChild<QWidget*>(QStringLiteral("nurv-v3-cash-deposit-close-no-candidates")), nullptr);
    shoot(*empty.dialog, QStringLiteral("cash_deposit_return_empty"));
    DepositReturnCandidate candidate;
    candidate.rentalId = "5c5c0000-0000-4000-8000-0000000000a1";
    candidate.revision = 4;
    candidate.clientName = "Орлова Мария";
    // The total and the deposit differ on purpose, 1500 against 2000, so the button text below
    // shows which of them is handed back: the deposit.
    candidate.total = Money::fromRoubles(1500);
    candidate.deposit = Money::fromRoubles(2000);
    candidate.items = {{"i-1", "b-1", "Forward Apache 27,5", Money::fromRoubles(1500), 3}};
    DepositReturnDialogParts listed = buildDepositReturnDialog({{candidate}});
    EXPECT_EQ(listed.dialog->findChild<QWidget*>(QStringLiteral("nurv-v3-cash-deposit-close-no-candidates")), nullptr);
    // The name is a fixed prefix plus the full rental id, so the button can be found only if the
    // dialog uses the id unshortened.
    auto* hand = listed.dialog->findChild<QAbstractButton*>(
        QStringLiteral("nurv-v3-cash-deposit-return-5c5c0000-0000-4000-8000-0000000000a1"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->text(), QStringLiteral("Закрыть и вернуть 2\u00a0000\u00a0₽"));
    listed.dialog->show();
    hand->click();
    EXPECT_EQ(*listed.chosen, std::optional<std::string>(candidate.rentalId));
    // The number shown to people is the last six characters of the id, here 0000a1, while the
    // choice above carries the whole id.
    EXPECT_EQ(depositRentalNumber(candidate.rentalId), "Прокат №0000a1");
}

// The refusals in the dialog's order; an amount not above zero is refused
// like a missing one, a text that is no amount says so.
TEST(ShiftDialogsTest, TheEncashmentRefusals) {
    EmployeeRecord vera;
    vera.id = 3;
    vera.name = "Соколова Вера";
    EmployeeRecord igor;
    igor.id = 7;
    // A name of spaces only, which the label check at the end of this test needs: it counts as no
    // name, and the label falls back to the id, "Сотрудник #7".
    igor.name = "  ";
    const std::vector<EmployeeRecord> employees = {vera, igor};
    const RentalPoint point{1, "Набережная", "p-1"};
    struct Case {
        std::optional<RentalPoint> point;
        std::optional<std::int64_t> conductor;
        std::optional<std::int64_t> taker;
        std::string amount;
        std::optional<std::string> refusal;
    };
    const std::string noAmount = "Укажите сумму инкассации";
    const std::string unreadable = "Введите сумму цифрами, например 1\u00a0500,50.";
    // Id 99 belongs to nobody in the employee list and is refused like a person not chosen. "nan",
    // "inf" and "1e400", too large for a double, must not slip through as numbers; they get the
    // same text as words do. The accepted rows show the edges: one kopeck is enough, spaces around
    // the amount are ignored, and the same employee may both conduct and take.
    const std::vector<Case> cases = {
        {std::nullopt, 3, 7, "100", "Выберите точку инкассации"},
        {point, std::nullopt, 7, "100", "Выберите сотрудника, который проводит инкассацию"},
        {point, 3, 99, "100", "Выберите сотрудника, который забирает инкассацию"},
        {point, 3, 7, "", noAmount},
        {point, 3, 7, "0", noAmount},
        {point, 3, 7, "-5", noAmount},
        {point, 3, 7, "сто", unreadable},
        {point, 3, 7, "nan", unreadable},
        {point, 3, 7, "inf", unreadable},
        {point, 3, 7, "1e400", unreadable},
        {point, 3, 7, "1 500,50", std::nullopt},
        {point, 3, 7, "0,01", std::nullopt},
        {point, 3, 3, " 1500,50 ", std::nullopt},
    };
    for (const Case& c : cases) {
        const EncashmentChoice choice{c.point, c.conductor, c.taker, c.amount, ""};
        // The check is a plain function of the choice and the employee list, so it runs here
        // without a dialog.
        const std::optional<EncashmentRefusal> refusal = encashmentFieldRefusal(choice, employees);
        EXPECT_EQ(refusal ? std::optional<std::string>(refusal->text) : std::nullopt, c.refusal)
            << "amount '" << c.amount << "'";
        // Each stands under the field the choice lacks.
        const EncashmentField field = !c.point           ? EncashmentField::point
                                      : c.conductor != 3 ? EncashmentField::conductor
                                      : c.taker == 99    ? EncashmentField::taker
                                                         : EncashmentField::amount;
        if (refusal) {
            EXPECT_EQ(refusal->field, field) << "amount '" << c.amount << "'";
        }
    }
    // The decimal comma is read and the outer spaces dropped: 1500 roubles and 50 kopecks are
    // 150050 kopecks.
    EXPECT_EQ(encashmentAmount(" 1500,50 "), Money::fromKopecks(150050));
    EXPECT_EQ(encashmentAmount("inf"), std::nullopt);
    EXPECT_EQ(encashmentEmployeeLabel(vera), "Соколова Вера");
    EXPECT_EQ(encashmentEmployeeLabel(igor), "Сотрудник #7");
}

// The point and the people are chosen from the drop-downs' own menus; the
// choice is what is submitted, and another point puts the signed-in user's
// employee back as conductor.
TEST(ShiftDialogsTest, TheEncashmentSubmitsWhatItsDropDownsChose) {
    EmployeeRecord vera;
    vera.id = 3;
    vera.name = "Соколова Вера";
    EmployeeRecord igor;
    igor.id = 7;
    igor.name = "Лебедев Игорь";
    const RentalPoint embankment{1, "Набережная", "p-1"};
    const RentalPoint zarechye{2, "Заречье", "p-2"};
    // Declared before the dialog, whose callback holds a reference to it, so that it is destroyed
    // after the dialog.
    std::vector<EncashmentChoice> submitted;
    std::unique_ptr<QDialog> dialog =
        buildEncashmentDialog(EncashmentDialogInputs{{embankment, zarechye}, embankment, {vera, igor}, 3, {}},
                              [&submitted](EncashmentChoice choice) -> QCoro::Task<bool> {
                                  // The choice arrives by value and is moved into the list, so the
                                  // checks below read it independently of the dialog's widgets.
                                  submitted.push_back(std::move(choice));
                                  co_return true;
                              });
    dialog->show();
    auto* point = dialog->findChild<SelectField*>(QStringLiteral("encashment-point"));
    auto* conductor = dialog->findChild<SelectField*>(QStringLiteral("encashment-conductor"));
    auto* taker = dialog->findChild<SelectField*>(QStringLiteral("encashment-taker"));
    ASSERT_TRUE(point && conductor && taker);
    // Employee 3 was passed in as the signed-in user's own, and so stands as conductor before
    // anything is chosen.
    EXPECT_EQ(conductor->shownText(), QStringLiteral("Соколова Вера"));
    // Changed to the other person before the point is changed. Without this step the conductor
    // would already be Соколова Вера, and the return to her below would show nothing.
    ASSERT_TRUE(chooseSelectEntry(conductor, QStringLiteral("Лебедев Игорь")));
    EXPECT_EQ(conductor->shownText(), QStringLiteral("Лебедев Игорь"));
    ASSERT_TRUE(chooseSelectEntry(point, QStringLiteral("Заречье")));
    EXPECT_EQ(point->shownText(), QStringLiteral("Заречье"));
    EXPECT_EQ(conductor->shownText(), QStringLiteral("Соколова Вера"));
    ASSERT_TRUE(chooseSelectEntry(taker, QStringLiteral("Лебедев Игорь")));
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("encashment-amount"));
    ASSERT_NE(amount, nullptr);
    amount->setText(QStringLiteral("1500,50"));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("encashment-confirm")), Qt::LeftButton);
    // The submit callback is a coroutine, so pending events are run before the list of submissions
    // is read.
    spinPending();
    // One press must give exactly one submission; a second entry would mean the encashment was
    // sent twice.
    ASSERT_EQ(submitted.size(), 1U);
    ASSERT_TRUE(submitted.front().point.has_value());
    EXPECT_EQ(submitted.front().point->id, 2);
    // Employee 7 was picked first, but the change of point put 3 back, and the submitted id has to
    // agree with the text shown.
    EXPECT_EQ(submitted.front().conductorId, std::optional<std::int64_t>(3));
    EXPECT_EQ(submitted.front().takerId, std::optional<std::int64_t>(7));
}

// A person not chosen is refused under that person's own drop-down (between
// it and the next caption), not at the form's end, and goes once chosen.
TEST(ShiftDialogsTest, TheEncashmentRefusesAMissingPersonUnderItsDropDown) {
    EmployeeRecord vera;
    vera.id = 3;
    vera.name = "Соколова Вера";
    const RentalPoint embankment{1, "Набережная", "p-1"};
    // The own employee decides which person is missing. The last two names are the drop-down to be
    // refused and the widget that follows it, between which the message must lie.
    struct Case {
        std::optional<std::int64_t> own;
        const char* field;
        const char* below;
        QString refusal;
    };
    // With own employee 3 the conductor is filled in and only the taker is missing. Without one
    // both are missing, and the conductor is refused because it is checked first.
    const std::vector<Case> cases = {
        {3, "encashment-taker", "encashment-amount",
         QStringLiteral("Выберите сотрудника, который забирает инкассацию")},
        {std::nullopt, "encashment-conductor", "encashment-taker",
         QStringLiteral("Выберите сотрудника, который проводит инкассацию")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        int submitted = 0;
        std::unique_ptr<QDialog> dialog =
            buildEncashmentDialog(EncashmentDialogInputs{{embankment}, embankment, {vera}, c.own, {}},
                                  [&submitted](EncashmentChoice) -> QCoro::Task<bool> {
                                      ++submitted;
                                      co_return true;
                                  });
        dialog->show();
        // A valid amount, so the missing person is the only reason left for a refusal.
        dialog->findChild<QLineEdit*>(QStringLiteral("encashment-amount"))->setText(QStringLiteral("100"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("encashment-confirm")), Qt::LeftButton);
        spinPending();
        EXPECT_EQ(submitted, 0);
        const QString fieldName = QString::fromLatin1(c.field);
        // The message label is named after its field with "-error" added, so each drop-down has
        // its own.
        auto* line = dialog->findChild<QLabel*>(fieldName + QStringLiteral("-error"));
        auto* field = dialog->findChild<SelectField*>(fieldName);
        auto* below = dialog->findChild<QWidget*>(QString::fromLatin1(c.below));
        ASSERT_TRUE(line && field && below);
        ASSERT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), c.refusal);
        // The widgets may have different parents, so all positions are mapped to the dialog's
        // coordinates before they are compared.
        const QRect lineAt(line->mapTo(dialog.get(), QPoint(0, 0)), line->size());
        EXPECT_GE(lineAt.top(), field->mapTo(dialog.get(), QPoint(0, field->height())).y());
        // QRect::bottom() is the last row inside the rectangle: a label at 100 with a height of 20
        // has its bottom at 119. The strict comparison therefore allows the next widget to start
        // at 120, directly after it, but not to overlap.
        EXPECT_LT(lineAt.bottom(), below->mapTo(dialog.get(), QPoint(0, 0)).y());
        // The same text must not be visible a second time elsewhere in the form. Hidden labels are
        // passed over, since the user does not see them.
        for (QLabel* other : dialog->findChildren<QLabel*>()) {
            if (other == line || !other->isVisible()) continue;
            EXPECT_NE(other->text(), c.refusal);
        }
        // Choosing a person is enough to take the message away; the confirm button is not pressed
        // again.
        ASSERT_TRUE(chooseSelectEntry(field, QStringLiteral("Соколова Вера")));
        EXPECT_FALSE(line->isVisible());
    }
}

// Over a 1 600 px window the encashment keeps the width it asks for.
TEST(ShiftDialogsTest, TheEncashmentKeepsItsWidthOverAWideWindow) {
    // The window is the dialog's parent and is declared first, so the dialog is destroyed before
    // it. In the other order the window would delete its child and the unique_ptr would delete it
    // again.
    QWidget window;
    window.resize(1600, 1000);
    window.show();
    const RentalPoint embankment{1, "Набережная", "p-1"};
    std::unique_ptr<QDialog> dialog = buildEncashmentDialog(
        EncashmentDialogInputs{{embankment}, embankment, {}, std::nullopt, {}},
        [](EncashmentChoice) -> QCoro::Task<bool> { co_return true; }, &window);
    dialog->show();
    // A dialog that grew with its parent would come out wider over 1600 px; the width has to stay
    // at its own 520.
    EXPECT_EQ(dialog->width(), 520);
}

// The shift dialogs' buttons with an icon carry drawn ones, not a desktop's.
TEST(ShiftDialogsTest, TheButtonsIconsAreDrawnInBothThemes) {
    for (const bool dark : {false, true}) {
        // Set before the dialogs are built, since they take their look from the mode in force at
        // that moment. Both rounds build everything afresh for the same reason.
        setAppDarkMode(dark);
        SCOPED_TRACE(dark ? "dark" : "light");
        std::unique_ptr<QDialog> opening =
            buildOpeningReconciliationDialog({"Соколова Вера", Money::fromRoubles(12500), "Набережная", {}, true});
        for (const char* name : {"shift-open-discrepancy", "shift-open-matches", "shift-opener-switch-user"})
            EXPECT_TRUE(showsDrawnIcon(opening->findChild<QAbstractButton*>(QString::fromLatin1(name))));
        ShiftCloseDialogParts closing = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000));
        EXPECT_TRUE(
            showsDrawnIcon(closing.dialog->findChild<QAbstractButton*>(QStringLiteral("shift-close-discrepancy"))));
        ShiftColleaguePickerParts picker = buildShiftColleaguePicker({{7, "Лебедев Игорь", true}});
        EXPECT_TRUE(showsDrawnIcon(
            picker.dialog->findChild<QAbstractButton*>(QStringLiteral("shift-open-colleagues-confirm"))));
    }
    // The mode outlives the test, and the light screenshots depend on it being off, so it is put
    // back.
    setAppDarkMode(false);
}

TEST(ShiftDialogsTest, TheDialogsInTheDarkMode) {
    setAppDarkMode(true);
    DepositReturnCandidate candidate;
    candidate.rentalId = "5c5c0000-0000-4000-8000-0000000000a1";
    candidate.revision = 4;
    candidate.clientName = "Орлова Мария";
    candidate.total = Money::fromRoubles(1500);
    candidate.deposit = Money::fromRoubles(2000);
    candidate.items = {{"i-1", "b-1", "Forward Apache 27,5", Money::fromRoubles(1500), 3}};
    EncashmentDialogInputs encashment;
    encashment.points = {RentalPoint{1, "Набережная", "p-1"}};
    // The selected point is a copy of the first one offered, so the drop-down opens with an entry
    // from its own list.
    encashment.point = encashment.points.front();
    EmployeeRecord vera;
    vera.id = 3;
    vera.name = "Соколова Вера";
    EmployeeRecord igor;
    igor.id = 7;
    igor.name = "Лебедев Игорь";
    encashment.employees = {vera, igor};
    encashment.ownEmployeeId = 3;
    // Supplies a line of text about the shift for a given point, so the picture can include the
    // notice.
    encashment.shiftNotice = [](const RentalPoint&) { return std::string("Смена открыта: Соколова Вера"); };
    // The dialog needs a submit callback, but nothing here presses confirm; the dialogs are only
    // drawn.
    const auto neverSubmitted = [](EncashmentChoice) -> QCoro::Task<bool> { co_return false; };
    // Holds each dialog under its screenshot name and owns it until the test ends. Where a builder
    // returns parts, only the dialog is moved out of the temporary; the decision or chosen value
    // beside it is not read here.
    std::vector<std::pair<QString, std::unique_ptr<QDialog>>> dialogs;
    dialogs.emplace_back(
        QStringLiteral("shift_open_reconciliation_scheduled"),
        buildOpeningReconciliationDialog(
            {"Соколова Вера", Money::fromRoubles(12500), "Набережная", {"Лебедев Игорь", "Орлова Анна"}, true}));
    dialogs.emplace_back(QStringLiteral("shift_opener_warning"),
                         buildOpeningReconciliationDialog(
                             {"Соколова Вера", Money::fromRoubles(12500), "Набережная", {"Лебедев Игорь"}, true}));
    dialogs.emplace_back(QStringLiteral("shift_initial_amount"),
                         initialDrawerAmountDialog("Соколова Вера", QStringLiteral("1500")));
    dialogs.emplace_back(QStringLiteral("shift_close_dialog"),
                         buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000)).dialog);
    dialogs.emplace_back(QStringLiteral("shift_colleague_picker"),
                         buildShiftColleaguePicker({{7, "Лебедев Игорь", true}, {8, "Орлова Анна", false}}).dialog);
    dialogs.emplace_back(QStringLiteral("cash_deposit_return"), buildDepositReturnDialog({{candidate}}).dialog);
    dialogs.emplace_back(QStringLiteral("cash_deposit_return_empty"), buildDepositReturnDialog({}).dialog);
    dialogs.emplace_back(QStringLiteral("cash_encashment_dialog"), buildEncashmentDialog(encashment, neverSubmitted));
    // Taken by reference because a pair holding a unique_ptr cannot be copied.
    for (auto& [name, dialog] : dialogs) {
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        dialog->show();
        spinPending();
        dialog->repaint();
        EXPECT_TRUE(saveScreenshot(*dialog, name + QStringLiteral("_dark")));
    }
    // Back to the light mode, in which the other tests build their dialogs.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing

// The drawer adjustment's dialogs on their own: the mode's three answers,
// the responsible employee picked by a row, the counted cash read with a
// comma and "Зафиксировать" ignored while the reason is shorter than three
// characters; light and dark screenshots of all three.

#include "cash/shifts/screens/dialogs/drawer_adjustment_dialogs.h"
#include "core/text/money_format.h"

#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Drives the drawer adjustment's dialogs as a user would: a test builds a dialog, finds its
// widgets by object name, fills them and presses a button. The outcome is read in two places, the
// dialog's result code and the optional the builder returns beside the dialog, which stays empty
// until there is an answer. The counted amount taken from that answer then goes with the drawer's
// own amount into the kopeck difference. An ASSERT in the press helper returns only from the
// helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void pressButton(QWidget* root, const QString& name) {
    auto* button = root->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

// One employee with a name and one whose name is only spaces; the second makes the picker fall
// back to the number, so id 8 has to read as "Сотрудник #8".
std::vector<EmployeeRecord> twoEmployees() {
    EmployeeRecord igor;
    igor.id = 7;
    igor.name = "Лебедев Игорь";
    EmployeeRecord unnamed;
    unnamed.id = 8;
    unnamed.name = "  ";
    return {igor, unnamed};
}

TEST(DrawerAdjustmentDialogsTest, TheModeAndTheResponsibleEmployee) {
    for (const auto& [button, answer] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("cash-adjust-mode-cancel"), kAdjustmentModeCancelled},
                                              {QStringLiteral("cash-adjust-mode-align"), kAdjustmentAlign},
                                              {QStringLiteral("cash-adjust-mode-debt"), kAdjustmentEmployeeDebt}}) {
        // Each answer gets a dialog of its own, since the press ends the one it is made in and
        // leaves the answer as its result code.
        std::unique_ptr<QDialog> dialog = buildAdjustmentModeDialog();
        dialog->show();
        ASSERT_NO_FATAL_FAILURE(pressButton(dialog.get(), button));
        EXPECT_EQ(dialog->result(), answer) << button.toStdString();
    }
    ResponsibleEmployeePickerParts picker =
        buildResponsibleEmployeePicker(twoEmployees(), RentalPoint{1, "Набережная", "p-1"});
    picker.dialog->show();
    auto* unnamed = picker.dialog->findChild<QAbstractButton*>(QStringLiteral("cash-debt-employee-8"));
    ASSERT_NE(unnamed, nullptr);
    // The row's second line is the name of the point handed to the builder, not something read
    // from the employee.
    EXPECT_EQ(unnamed->text(), QStringLiteral("Сотрудник #8\nНабережная"));
    unnamed->click();
    EXPECT_EQ(picker.dialog->result(), QDialog::Accepted);
    // Accepted alone does not say who was picked: the employee arrives through the optional, which
    // has to hold a value before its id is read.
    ASSERT_TRUE(picker.chosen->has_value());
    EXPECT_EQ((*picker.chosen)->id, 8);
    // A second picker, because the first already holds a choice; cancelling must leave the
    // optional empty, which is how a caller tells it from a pick.
    ResponsibleEmployeePickerParts cancelled =
        buildResponsibleEmployeePicker(twoEmployees(), RentalPoint{1, "Набережная", "p-1"});
    cancelled.dialog->show();
    ASSERT_NO_FATAL_FAILURE(pressButton(cancelled.dialog.get(), QStringLiteral("cash-debt-employee-cancel")));
    EXPECT_FALSE(cancelled.chosen->has_value());
}

TEST(DrawerAdjustmentDialogsTest, TheCountedCashAndItsReason) {
    struct Case {
        QString counted;
        QString reason;
        bool answered;
        double amount;
    };
    // The reason is measured after trimming: " ок " is four characters but two without its spaces,
    // so it is refused, while "abc" with exactly three passes. A comma and a dot read as the same
    // 4849.5, and "много" is refused for the amount although its reason is long enough. The amount
    // of a refused row is not compared.
    for (const Case& c : std::vector<Case>{{QStringLiteral("4849,50"), QStringLiteral(" ок "), false, 0},
                                           {QStringLiteral("4849,50"), QStringLiteral("  Пересчёт "), true, 4849.5},
                                           {QStringLiteral("4849.5"), QStringLiteral("abc"), true, 4849.5},
                                           {QStringLiteral("много"), QStringLiteral("abc"), false, 0}}) {
        DrawerAdjustmentDialogParts parts = buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(5000));
        parts.dialog->show();
        auto* current = parts.dialog->findChild<QLabel*>(QStringLiteral("cash-adjust-current"));
        ASSERT_NE(current, nullptr);
        // Both the thousands gap and the gap before the rouble sign are no-break spaces; a plain
        // space here would fail the comparison. Whole roubles show no kopecks, while 4849.5 below
        // shows two digits, "849,50".
        EXPECT_EQ(current->text(), QStringLiteral("Набережная · сейчас 5\u00a0000\u00a0₽"));
        DrawerAdjustmentDialogParts withKopecks =
            buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(4849.5));
        EXPECT_EQ(withKopecks.dialog->findChild<QLabel*>(QStringLiteral("cash-adjust-current"))->text(),
                  QStringLiteral("Набережная · сейчас 4\u00a0849,50\u00a0₽"));
        auto* counted = parts.dialog->findChild<QLineEdit*>(QStringLiteral("cash-adjust-counted"));
        auto* reason = parts.dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-adjust-reason"));
        ASSERT_TRUE(counted && reason);
        // The field starts with the drawer's amount, grouped but without the rouble sign, so the
        // case's text has to replace it rather than be added to it.
        EXPECT_EQ(counted->text(), QStringLiteral("5\u00a0000"));
        counted->setText(c.counted);
        reason->setPlainText(c.reason);
        ASSERT_NO_FATAL_FAILURE(pressButton(parts.dialog.get(), QStringLiteral("cash-adjust-confirm")));
        EXPECT_EQ(parts.answer->has_value(), c.answered) << c.counted.toStdString();
        // The answer and the closing go together: a refused press leaves the dialog open with no
        // answer, an accepted one hides it with the answer set.
        EXPECT_EQ(parts.dialog->isVisible(), !c.answered) << c.counted.toStdString();
        if (c.answered) {
            EXPECT_DOUBLE_EQ((*parts.answer)->countedAmount.roubles(), c.amount);
            // The answer carries the trimmed reason, so "  Пересчёт " comes back as "Пересчёт".
            EXPECT_EQ((*parts.answer)->reason, c.reason.trimmed().toStdString());
        }
    }
}

// The change a count makes is the counted kopecks less the drawer's: the
// drawer is «unchanged» only to the kopeck, even where its amount carries a
// fraction of a kopeck. The count comes from the dialog's own field.
TEST(DrawerAdjustmentDialogsTest, TheChangeOfTheDrawerIsCountedInWholeKopecks) {
    struct Case {
        double current;
        QString counted;
        std::int64_t change;
    };
    // Each side becomes whole kopecks before the subtraction. A drawer of 5000.004 is 500000
    // kopecks, so a count of 5000 changes nothing; 5000.006 is 500001, so the same count gives -1.
    // In the 0,29 row the double 0.29 times 100 lies just under 29, and cutting it off instead of
    // rounding would give 28 and a change of -2. The last row is 484950 - 500000 = -15050.
    for (const Case& c : std::vector<Case>{{5000, QStringLiteral("5 000,00"), 0},
                                           {5000, QStringLiteral("5000"), 0},
                                           {5000.004, QStringLiteral("5000"), 0},
                                           {5000, QStringLiteral("5000,01"), 1},
                                           {5000, QStringLiteral("4 999,99"), -1},
                                           {5000.004, QStringLiteral("5000,01"), 1},
                                           {5000.006, QStringLiteral("5000"), -1},
                                           {0.30, QStringLiteral("0,29"), -1},
                                           {5000, QStringLiteral("4 849,50"), -15050}}) {
        DrawerAdjustmentDialogParts parts =
            buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(c.current));
        parts.dialog->show();
        parts.dialog->findChild<QLineEdit*>(QStringLiteral("cash-adjust-counted"))->setText(c.counted);
        parts.dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-adjust-reason"))
            ->setPlainText(QStringLiteral("Пересчёт"));
        ASSERT_NO_FATAL_FAILURE(pressButton(parts.dialog.get(), QStringLiteral("cash-adjust-confirm")));
        // Fatal on purpose: the next check dereferences the answer, which is empty when the dialog
        // refuses the count.
        ASSERT_TRUE(parts.answer->has_value()) << c.counted.toStdString();
        EXPECT_EQ(drawerAdjustmentKopecks((*parts.answer)->countedAmount, Money::fromRoubles(c.current)), c.change)
            << c.counted.toStdString() << " against " << c.current;
    }
}

// A count or a drawer past what kopecks can hold makes a change held at the
// bound of kopecks, never an overflow (UndefinedBehaviorSanitizer stops an
// overflowing subtraction).
TEST(DrawerAdjustmentDialogsTest, TheChangeOfAHugeCountStaysWithinKopecks) {
    // In the first row the count is held at kMaxMoneyKopecks and the drawer's 1000 roubles, 100000
    // kopecks, come off it; the second row is its mirror. The third has both sides held at
    // opposite bounds, hence twice the bound. The last is large but within range and must come
    // through exactly, to the final kopeck.
    const struct {
        double counted;
        double current;
        std::int64_t change;
    } cases[] = {
        {92233720368547758.07, 1000, kMaxMoneyKopecks - 100000},
        {1000, 92233720368547758.07, 100000 - kMaxMoneyKopecks},
        {-1e300, 1e300, -2 * kMaxMoneyKopecks},
        {999999999.99, 0, 99'999'999'999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawerAdjustmentKopecks(Money::fromRoubles(c.counted), Money::fromRoubles(c.current)), c.change)
            << c.counted;
}

TEST(DrawerAdjustmentDialogsTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString mode = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        std::vector<std::pair<QString, std::unique_ptr<QDialog>>> dialogs;
        dialogs.emplace_back(QStringLiteral("cash_adjust_mode_dialog"), buildAdjustmentModeDialog());
        // The dialog is a member of a temporary, so its unique_ptr moves into the list by itself;
        // the named parts further down need std::move. The rest of the temporary goes at the end
        // of the statement, which is fine as nobody is picked here.
        dialogs.emplace_back(
            QStringLiteral("cash_adjust_debt_picker"),
            buildResponsibleEmployeePicker(twoEmployees(), RentalPoint{1, "Набережная", "p-1"}).dialog);
        DrawerAdjustmentDialogParts parts = buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(5000));
        parts.dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-adjust-reason"))
            ->setPlainText(QStringLiteral("Недостача при пересчёте"));
        dialogs.emplace_back(QStringLiteral("cash_adjust_counted_dialog"), std::move(parts.dialog));
        for (auto& [name, dialog] : dialogs) {
            dialog->show();
            // Pending events are run before the repaint, so that the layout and the polish queued
            // by show() are in the picture.
            spinPending();
            dialog->repaint();
            EXPECT_TRUE(saveScreenshot(*dialog, name + mode)) << name.toStdString();
        }
    }
    // Puts the application-wide mode back for the tests that run after this one.
    setAppDarkMode(false);
}

// An amount that does not read is refused under the field without moving
// «Причина корректировки» or the buttons; the refusal goes once the amount
// is corrected, before anything is pressed again.
TEST(DrawerAdjustmentDialogsTest, TheCountedAmountsRefusalKeepsThePlacesAndGoesWhenCorrected) {
    DrawerAdjustmentDialogParts parts = buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(5000));
    QDialog* dialog = parts.dialog.get();
    dialog->show();
    ASSERT_TRUE(waitForWindowExposed(dialog));
    auto* counted = dialog->findChild<QLineEdit*>(QStringLiteral("cash-adjust-counted"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("cash-adjust-error"));
    auto* caption = dialog->findChild<QLabel*>(QStringLiteral("cash-adjust-reason-caption"));
    auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("cash-adjust-confirm"));
    ASSERT_TRUE(counted != nullptr && error != nullptr && caption != nullptr && confirm != nullptr);
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-adjust-reason"))
        ->setPlainText(QStringLiteral("Недостача при пересчёте"));
    // Positions are taken relative to the dialog, so a window moved by the desktop between two
    // readings does not count as a shift.
    const auto at = [dialog](QWidget* widget) { return widget->mapTo(dialog, QPoint(0, 0)); };
    // Both places are recorded before the refusal, as the reference for the checks after it and
    // after the correction.
    const QPoint captionAt = at(caption);
    const QPoint confirmAt = at(confirm);
    // Selecting first makes the keys replace the prefilled amount. Key presses are used rather
    // than setText because QLineEdit emits textEdited only for a user's editing.
    counted->selectAll();
    // Two commas cannot be one decimal separator, so the text does not read as an amount; the
    // reason is already long enough, which leaves the amount as the only cause of the refusal.
    QTest::keyClicks(counted, QStringLiteral("12,3,4"));
    confirm->click();
    spinPending();
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(at(caption), captionAt);
    EXPECT_EQ(at(confirm), confirmAt);
    counted->selectAll();
    QTest::keyClicks(counted, QStringLiteral("4900,50"));
    spinPending();
    // No button was pressed since the correction, so typing alone has to take the message away.
    EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
    EXPECT_EQ(at(caption), captionAt);
}

}  // namespace
}  // namespace nurv::testing

// The salary payout dialogs driven by their keys: the payout over two months
// from the dialog down to the database, the dialog's validation and lines,
// and the screenshots of both dialogs.

#include "staff/screens/payroll/salary_payout_dialogs.h"

#include "staff/payroll/salary_payout_dialog_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialog_screenshots.h"
#include "payroll/payroll_fixtures.h"
#include "payroll/payroll_store_fixture.h"
#include "payroll/scripted_payout_shell.h"
#include "support/application_font_scope.h"
#include "support/async_test.h"
#include "support/dialog_frame_check.h"
#include "ui/fields/form_drop_down.h"

namespace nurv {
namespace {

// The scripted shell with the real payout dialog over a window.
class DialogPayoutShell : public testing::ScriptedPayoutShell {
public:
    DialogPayoutShell(BusinessOperationStore& store, const LoginRecord& login, QWidget* window, RentalPoint point)
        : ScriptedPayoutShell(store, login), window_(window), point_(std::move(point)) {}
    // The parameters are taken by value because this is a coroutine: they live in its frame while
    // the dialog waits for an answer, when the caller's own objects may be gone.
    QCoro::Task<std::optional<SalaryPayoutChoice>> openSalaryPayoutDialog(EmployeeRecord employee, Money offered,
                                                                          std::vector<std::string> given) override {
        // Kept before the wait, so a test can read the lines while the dialog is still open.
        notes = given;
        std::vector<RentalPoint> points{point_};
        std::optional<RentalPoint> preferred = point_;
        // The nurv:: prefix is needed: without it the name would mean this member function and not
        // the free one that shows the dialog. The points and the preferred point are locals of the
        // frame, so they last through the wait.
        std::optional<SalaryPayoutChoice> answer =
            co_await nurv::openSalaryPayoutDialog(window_, std::move(employee), offered, given, points, preferred);
        co_return answer;
    }

private:
    // Turns null by itself if the window is destroyed first.
    QPointer<QWidget> window_;
    RentalPoint point_;
};

// Runs the event loop until a visible top-level dialog has this object name, as a dialog opened by
// a task appears only some turns later. Returns null if the wait runs out, so callers assert on
// the result.
QDialog* openDialog(const char* key) {
    QDialog* found = nullptr;
    testing::spinUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String(key)) found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

template <typename W>
W* child(QWidget* dialog, const char* key) {
    // A missing child is reported with its key and comes back as null, which the callers use
    // directly. The keys must match the object names set by the dialogs.
    W* widget = dialog->findChild<W*>(QLatin1String(key));
    EXPECT_TRUE(widget) << key;
    return widget;
}

// Uses key events and not setText(), so the field reports the text as edited by the user, as in
// real use. Clearing comes first because the cash field opens already filled.
void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

class SalaryPayoutDialogsTest : public testing::PayrollStoreTest {
protected:
    // Stores what the scripted shell answers for one month, with the amount left to pay in
    // roubles. It writes into the shell, so it can be called only after SetUp().
    void calculation(const std::string& month, double remaining) {
        shell->calculations[month] = parsePayrollCalculation(
            testing::calculationJson(testing::kPayrollRecipient, month, remaining, 5000), clock.now());
    }
    void SetUp() override {
        PayrollStoreTest::SetUp();
        window.resize(900, 600);
        window.show();
        // Built last: it takes the store and login of the base fixture, and the window that its
        // dialogs open over.
        shell = std::make_unique<DialogPayoutShell>(*operations, login, &window, point);
    }
    void TearDown() override {
        // The shell was built on a reference to the store, so it goes before the base fixture is
        // torn down.
        shell.reset();
        PayrollStoreTest::TearDown();
    }
    QWidget window;
    std::unique_ptr<DialogPayoutShell> shell;
};

TEST_F(SalaryPayoutDialogsTest, APayoutOverTwoMonthsIsDrivenByKeyDownToTheDatabase) {
    calculation("2026-09", 4000);
    calculation("2026-10", 5000);
    const Instant october = *Instant::parseIso8601("2026-10-15T12:00:00");
    // 900000 kopecks are 9000 roubles, the 4000 of September and the 5000 of October together. The
    // task is started and not awaited, because it cannot finish until the test has answered the
    // dialog.
    testing::StartedTask<void> payout(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(900000), october));
    QDialog* dialog = openDialog("salary-payout-dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(child<QLineEdit>(dialog, "salary-payout-cash")->text(), "9000");
    // 3000 in cash and 2000 by card make a payout of 5000, and 9000 less 5000 leaves the 4000
    // named in the second line.
    type(child<QLineEdit>(dialog, "salary-payout-cash"), "3000");
    type(child<QLineEdit>(dialog, "salary-payout-card"), "2000");
    EXPECT_EQ(child<QLabel>(dialog, "salary-payout-sum")->text().toStdString(),
              "Сумма выплаты: 5\u00a0000\u00a0₽");
    EXPECT_EQ(child<QLabel>(dialog, "salary-payout-difference")->text().toStdString(),
              "После частичной выплаты останется: 4\u00a0000\u00a0₽.");
    QTest::mouseClick(child<QPushButton>(dialog, "salary-payout-submit"), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return payout.done(); }));
    payout.result();
    // Ordered by rowid to get the operations as they were written.
    const std::vector<Json> rows = db().query(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' ORDER BY rowid");
    // 5000 is more than September's 4000, so the payout reaches into October and is stored as one
    // operation per month, the older month first.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(Json::parse(rows[0].at("payload_json").get<std::string>()).at("payroll_period"), "2026-09");
    EXPECT_EQ(Json::parse(rows[1].at("payload_json").get<std::string>()).at("payroll_period"), "2026-10");
    EXPECT_EQ(shell->confirmed.size(), 2U);

    // A second payout of the pending month is refused.
    testing::StartedTask<void> again(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(900000), october));
    dialog = openDialog("salary-payout-dialog");
    ASSERT_TRUE(dialog);
    // Submitted with the amounts it opened with: the refusal depends on the payout already
    // waiting, not on what is typed.
    QTest::mouseClick(child<QPushButton>(dialog, "salary-payout-submit"), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return again.done(); }));
    EXPECT_EQ(shell->notices.back(), "Выплата этому сотруднику за выбранный месяц уже ожидает синхронизации.");
    // Still the two rows of the first payout, so the refused one wrote nothing.
    EXPECT_EQ(db().query("SELECT 1 FROM next_entity_cache WHERE entity_type = 'business_operations'").size(), 2U);
}

TEST_F(SalaryPayoutDialogsTest, InvalidInputKeepsTheDialogOpenWithItsText) {
    // Built directly and without the shell's task, so the choice can be read from the returned
    // parts after a click.
    SalaryPayoutDialogParts parts =
        buildSalaryPayoutDialog(recipient, Money::fromRoubles(1500), {}, {point}, point, &window);
    parts.dialog->show();
    QDialog* dialog = parts.dialog.get();
    // Each case gives both fields and the text expected in all three labels. An empty text is
    // checked too: as the cases share one dialog, "0" and "-5" also show that the cash refusal of
    // the case before has gone.
    const struct {
        const char* cash;
        const char* card;
        const char* cashRefusal;
        const char* cardRefusal;
        const char* validation;
    } cases[] = {
        {"1e3", "0", "Введите сумму цифрами, например 1\u00a0500,50.", "", ""},
        {"1 500,505", "0", "Введите сумму цифрами, например 1\u00a0500,50.", "", ""},
        {"0", "-5", "", "Сумма не может быть отрицательной.", ""},
        {"0", "0", "", "", "Укажите сумму выплаты."},
    };
    for (const auto& c : cases) {
        type(child<QLineEdit>(dialog, "salary-payout-cash"), QString::fromUtf8(c.cash));
        type(child<QLineEdit>(dialog, "salary-payout-card"), QString::fromUtf8(c.card));
        QTest::mouseClick(child<QPushButton>(dialog, "salary-payout-submit"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << c.cash;
        EXPECT_EQ(child<QLabel>(dialog, "salary-payout-cash-error")->text().toStdString(), c.cashRefusal) << c.cash;
        EXPECT_EQ(child<QLabel>(dialog, "salary-payout-card-error")->text().toStdString(), c.cardRefusal) << c.cash;
        EXPECT_EQ(child<QLabel>(dialog, "salary-payout-validation")->text().toStdString(), c.validation) << c.cash;
    }
    // The last case left a validation text behind. It has to vanish on typing, before the next
    // submit.
    type(child<QLineEdit>(dialog, "salary-payout-cash"), "1500,5");
    EXPECT_TRUE(child<QLabel>(dialog, "salary-payout-validation")->text().isEmpty()) << "an edit clears it";
    QTest::mouseClick(child<QPushButton>(dialog, "salary-payout-submit"), Qt::LeftButton);
    // The outer star reaches the optional and the check asks whether it holds a choice, which the
    // reads below need. The card field still has the "0" of the last case.
    ASSERT_TRUE(*parts.choice);
    EXPECT_DOUBLE_EQ((*parts.choice)->cash.roubles(), 1500.5);
    EXPECT_DOUBLE_EQ((*parts.choice)->card.roubles(), 0);
}

// A refusal that wraps to two lines in the narrow «Наличными» column keeps
// its whole height, in the window's font and at the dialog's own width:
// its second line stood under the «Всё наличными» buttons.
TEST_F(SalaryPayoutDialogsTest, ATwoLineRefusalKeepsItsRoomAboveTheButtons) {
    // Stays in force until the end of the test, since the wrapping measured below depends on the
    // font.
    const testing::ApplicationFontScope font;
    SalaryPayoutDialogParts parts =
        buildSalaryPayoutDialog(recipient, Money::fromRoubles(1500), {}, {point}, point, &window);
    QDialog* dialog = parts.dialog.get();
    dialog->show();
    QCoreApplication::processEvents();
    type(child<QLineEdit>(dialog, "salary-payout-cash"), "abc");
    QTest::mouseClick(child<QPushButton>(dialog, "salary-payout-submit"), Qt::LeftButton);
    // Lets the layout take in the refusal before anything is measured.
    QCoreApplication::processEvents();
    auto* refusal = child<QLabel>(dialog, "salary-payout-cash-error");
    ASSERT_TRUE(refusal->isVisible());
    const int wrapped = refusal->heightForWidth(refusal->width());
    // Makes sure the text really wraps; a one-line refusal would pass the rest without testing it.
    // With a line spacing of 16 the limit is 24: one line of about 16 fails and two of about 32
    // pass.
    ASSERT_GT(wrapped, refusal->fontMetrics().lineSpacing() * 3 / 2) << "the refusal takes two lines here";
    EXPECT_GE(refusal->height(), wrapped);
    // Mapped into the dialog's coordinates, as the label and the buttons may have different
    // parents.
    const int refusalBottom = refusal->mapTo(dialog, QPoint(0, refusal->height())).y();
    for (const char* key : {"salary-payout-all-cash", "salary-payout-all-card"})
        EXPECT_LE(refusalBottom, child<QPushButton>(dialog, key)->mapTo(dialog, QPoint(0, 0)).y()) << key;
    // The room stays as the refusal goes: the buttons do not move back.
    const int buttonsTop = child<QPushButton>(dialog, "salary-payout-all-cash")->mapTo(dialog, QPoint(0, 0)).y();
    type(child<QLineEdit>(dialog, "salary-payout-cash"), "100");
    QCoreApplication::processEvents();
    EXPECT_FALSE(refusal->isVisible());
    EXPECT_EQ(child<QPushButton>(dialog, "salary-payout-all-cash")->mapTo(dialog, QPoint(0, 0)).y(), buttonsTop);
}

// The dialog is in the program's dialog frame, drawn dark in the dark theme,
// and its point is the program's own drop-down (it had a frame of its own
// and a system drop-down).
TEST_F(SalaryPayoutDialogsTest, IsInTheProgramsDialogFrame) {
    // The theme belongs to the whole program, so it is set before the dialog is built and put back
    // at the end.
    setAppDarkMode(true);
    SalaryPayoutDialogParts parts =
        buildSalaryPayoutDialog(recipient, Money::fromRoubles(1500), {}, {point}, point, &window);
    QDialog* dialog = parts.dialog.get();
    dialog->show();
    ASSERT_TRUE(testing::waitForWindowExposed(dialog));
    testing::expectInTheDarkDialogFrame(dialog, {"salary-payout-cancel", "salary-payout-submit"});
    // Findings are by type and not by name, so a system drop-down anywhere in the dialog fails the
    // test.
    EXPECT_TRUE(dialog->findChildren<QComboBox*>().isEmpty()) << "a system drop-down";
    const auto* pointField = dialog->findChild<SelectField*>(QStringLiteral("salary-payout-point"));
    ASSERT_NE(pointField, nullptr);
    EXPECT_EQ(pointField->height(), kFormDropDownHeight);
    EXPECT_EQ(pointField->shownText(), QString::fromStdString(point.name));
    setAppDarkMode(false);
}

// Works on the rules alone, with no window or store.
TEST(SalaryPayoutDialogRules, SumAndLines) {
    EXPECT_EQ(salaryPayoutAmountText(Money::fromRoubles(1500)), "1500");
    EXPECT_EQ(salaryPayoutAmountText(Money::fromRoubles(1500.5)), "1500.5");
    EXPECT_EQ(salaryPayoutSum("1500,5", "0")->roubles(), 1500.5);
    // 10 and 20 kopecks are 30, which reads back as exactly 0.3. Adding 0.1 and 0.2 as doubles
    // gives slightly more, and this exact comparison would fail.
    EXPECT_EQ(salaryPayoutSum("0,10", "0,20")->roubles(), 0.3) << "summed in kopecks";
    EXPECT_EQ(salaryPayoutSum("x", "10"), std::nullopt) << "no sum from an amount that does not read";
    EXPECT_EQ(salaryPayoutSum("10", "-1"), std::nullopt);
    EXPECT_EQ(salaryPayoutDifferenceLine(Money::fromRoubles(1000), Money::fromRoubles(1000)), "");
    // rfind() with position 0 gives 0 only when the line starts with this text, so the amount
    // after it is left open. One kopeck above 1000 is enough for this line, and one below gives
    // the other; equal amounts give none.
    EXPECT_EQ(salaryPayoutDifferenceLine(Money::fromRoubles(1000.01), Money::fromRoubles(1000))
                  .rfind("Сверх расчётной суммы: ", 0),
              0U);
    EXPECT_EQ(salaryPayoutDifferenceLine(Money::fromRoubles(999.99), Money::fromRoubles(1000))
                  .rfind("После частичной выплаты останется: ", 0),
              0U);
    EXPECT_EQ(salaryPayoutSubmit("-5", "0").cashRefusal, "Сумма не может быть отрицательной.");
    EXPECT_FALSE(salaryPayoutTaken(salaryPayoutSubmit("-5", "0")));
    // One amount above zero is enough; the other may stay at zero.
    EXPECT_TRUE(salaryPayoutTaken(salaryPayoutSubmit("0", "1")));
}

TEST_F(SalaryPayoutDialogsTest, Screenshots) {
    EmployeeRecord employee = recipient;
    // The builder receives its parent from the helper, so the employee is copied from a local and
    // not moved: it must remain whole for another call and for the check below.
    testing::saveDialogScreenshots(
        [&](QWidget* parent) {
            return buildSalaryPayoutDialog(
                       employee, Money::fromRoubles(9000),
                       {"Долг за сентябрь 2026: 4\u00a0000\u00a0₽",
                        "За октябрь 2026: 5\u00a0000\u00a0₽", "Сначала гасится долг прошлых месяцев."},
                       {point}, point, parent)
                .dialog;
        },
        QStringLiteral("salary_payout_dialog"));
    // Filled by hand to show the fullest form of the dialog. The debt of 4000 and the current 5000
    // make the 9000 offered, against 8500 expected, which agrees with the amountsDiffer flag.
    SalaryCalculationCheck check;
    check.current = parsePayrollCalculation(testing::calculationJson(testing::kPayrollRecipient, "2026-10", 5000),
                                            *Instant::parseIso8601("2026-10-14T08:00:00Z"), true);
    check.debts = {parsePayrollCalculation(testing::calculationJson(testing::kPayrollRecipient, "2026-09", 4000),
                                           Instant(), true)};
    check.employee = employee;
    check.expected = Money::fromRoubles(8500);
    check.offered = Money::fromRoubles(9000);
    check.fromCache = true;
    check.amountsDiffer = true;
    testing::saveDialogScreenshots([&](QWidget* parent) { return buildSalaryCalculationCheckDialog(check, parent); },
                                   QStringLiteral("payroll_check_dialog"));
    const std::vector<std::string> lines = salaryCalculationCheckLines(check);
    // The date is that of the current month's calculation, 14 October; the debt was parsed with an
    // empty Instant and does not supply it.
    EXPECT_EQ(lines.back(),
              "Сервер сейчас недоступен. Используется сохранённый расчёт от 14.10.2026. Команда не спишет деньги на "
              "сервере, если данные с тех пор изменились.");
    EXPECT_EQ(salaryCalculationCheckPrimary(check), "Сохранить офлайн");
}

}  // namespace
}  // namespace nurv

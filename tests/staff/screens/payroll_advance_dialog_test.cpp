// The advance dialog driven by its keys: the lines it loads once per key,
// the missing employee, a refusal that keeps it open with the status text,
// the confirmation that closes it, the reason dialog's threshold, and the
// screenshots.

#include "staff/screens/payroll/payroll_advance_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_screenshots.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// The counter comes in as a shared pointer by value, so the coroutine's frame keeps it alive. The
// employee and the day are ignored: the line is the same for everyone, and only the number of
// calls tells how often the dialog asked.
QCoro::Task<std::string> payableOf(std::shared_ptr<int> asked, EmployeeRecord, Instant) {
    ++*asked;
    co_return std::string(
        "К выплате за октябрь 2026: 12\u00a0500\u00a0₽ — аванс не больше этой "
        "суммы.");
}

// Builds its line from the point it is given, so the text on screen also proves which point the
// dialog passed on.
QCoro::Task<std::string> cashOf(RentalPoint point) {
    co_return "В кассе точки «" + point.name + "» по данным сервера: 7\u00a0000\u00a0₽";
}

// Records the request in either case. A refusal rewrites the shared status before it returns
// false, so the dialog finds the new text when it reads the status after the answer; a recorded
// advance leaves the status as it was.
QCoro::Task<bool> answerWith(std::shared_ptr<std::vector<PayrollAdvanceRequest>> seen,
                             std::shared_ptr<std::string> status, bool recorded, PayrollAdvanceRequest request) {
    seen->push_back(request);
    if (!recorded)
        *status =
            "Аванс не выдан. Аванс больше суммы «К выплате»: доступно "
            "12\u00a0500\u00a0₽ "
            "за "
            "октябрь "
            "2026.";
    co_return recorded;
}

class PayrollAdvanceDialogTest : public ::testing::Test {
protected:
    // One employee and one point, with `recorded` choosing the answer of every confirmation. The
    // requests, the status and the counter stay shared with the fixture, so a test can read what
    // the dialog did.
    PayrollAdvanceDialogInputs inputs(bool recorded) {
        EmployeeRecord anna;
        anna.id = 41;
        anna.name = "Сидоров Пётр";
        anna.local_ref = "0b8a3c1e-5f2d-4b7a-9c3e-1d2f3a4b5c6d";
        RentalPoint point{3, "Набережная", std::string("5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e")};
        PayrollAdvanceDialogInputs in;
        in.employees = {anna};
        in.points = {point};
        in.preselected = point;
        in.today = *Instant::parseIso8601("2026-10-20T12:00:00");
        // The pointers are copied into locals for the lambdas to capture, so the callbacks hold
        // the shared data itself and not the fixture.
        auto asked = payableAsks;
        in.payableLine = [asked](EmployeeRecord e, Instant d) { return payableOf(asked, std::move(e), d); };
        in.pointCashLine = [](RentalPoint p) { return cashOf(std::move(p)); };
        auto seen = requests;
        auto text = status;
        in.confirm = [seen, text, recorded](PayrollAdvanceRequest r) {
            return answerWith(seen, text, recorded, std::move(r));
        };
        in.statusText = [text] { return *text; };
        in.guardedActionRunning = [] { return false; };
        return in;
    }
    std::shared_ptr<int> payableAsks = std::make_shared<int>(0);
    std::shared_ptr<std::vector<PayrollAdvanceRequest>> requests =
        std::make_shared<std::vector<PayrollAdvanceRequest>>();
    // Starts with a text that is not empty, so a status left untouched by a refusal can be told
    // from one that answerWith has rewritten.
    std::shared_ptr<std::string> status = std::make_shared<std::string>("Готово");
};

// Finds a child by its object name. The expectation prints the missing key but does not stop the
// test, since a function that returns a value cannot use ASSERT.
template <typename W>
W* part(QWidget* dialog, const char* key) {
    W* widget = dialog->findChild<W*>(QLatin1String(key));
    EXPECT_TRUE(widget) << key;
    return widget;
}

TEST_F(PayrollAdvanceDialogTest, ARefusalKeepsItOpenAndAConfirmationClosesIt) {
    std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(inputs(false));
    dialog->show();
    EXPECT_FALSE(part<QComboBox>(dialog.get(), "advance-point")->isEnabled()) << "one point: preselected, disabled";
    // No employee is chosen yet. The single request counted further down also shows that this
    // click never reached the confirmation.
    QTest::mouseClick(part<QPushButton>(dialog.get(), "advance-submit"), Qt::LeftButton);
    EXPECT_EQ(part<QLabel>(dialog.get(), "advance-error")->text().toStdString(), "Выберите сотрудника для аванса.");

    // Index 1 is the first employee; index 0 is the entry that stands for no choice, as the
    // refusal above shows.
    part<QComboBox>(dialog.get(), "advance-employee")->setCurrentIndex(1);
    testing::spinPending();
    EXPECT_EQ(
        part<QLabel>(dialog.get(), "advance-payable")->text().toStdString(),
        "К выплате за октябрь 2026: 12\u00a0500\u00a0₽ — аванс не больше этой "
        "суммы.");
    EXPECT_EQ(
        part<QLabel>(dialog.get(), "advance-point-cash")->text().toStdString(),
        "В кассе точки «Набережная» по данным сервера: 7\u00a0000\u00a0₽");
    QLineEdit* amount = part<QLineEdit>(dialog.get(), "advance-amount");
    // The typed keys must replace whatever the field already holds, not join it.
    amount->selectAll();
    // The comma is the decimal separator: "13000,50" must arrive as 13000.5. It is above the 12
    // 500 of the payable line, and the dialog still sends it, so the refusal comes from the
    // confirmation.
    QTest::keyClicks(amount, "13000,50");
    QTest::mouseClick(part<QPushButton>(dialog.get(), "advance-submit"), Qt::LeftButton);
    testing::spinPending();
    // Stops here when nothing was sent, because back() on an empty vector is undefined.
    ASSERT_EQ(requests->size(), 1U);
    EXPECT_DOUBLE_EQ(requests->back().amount.roubles(), 13000.5);
    EXPECT_EQ(requests->back().paymentType, "Наличные");
    EXPECT_TRUE(dialog->isVisible());
    // Compared with the status as it is now, which the refusal has rewritten from "Готово".
    EXPECT_EQ(part<QLabel>(dialog.get(), "advance-error")->text().toStdString(), *status);
    EXPECT_EQ(*payableAsks, 1) << "loaded once per employee and month";
}

TEST_F(PayrollAdvanceDialogTest, TheSameStatusGivesTheSyncAdvice) {
    PayrollAdvanceDialogInputs in = inputs(false);
    // Refuses without touching the status, so the dialog has no new reason to show and falls back
    // on its own advice. The outer lambda is no coroutine; it only hands on the task of the inner
    // one.
    in.confirm = [](PayrollAdvanceRequest) -> QCoro::Task<bool> {
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(std::move(in));
    dialog->show();
    part<QComboBox>(dialog.get(), "advance-employee")->setCurrentIndex(1);
    // No amount is typed in this test, so the request goes out with what the dialog holds by
    // itself.
    QTest::mouseClick(part<QPushButton>(dialog.get(), "advance-submit"), Qt::LeftButton);
    testing::spinPending();
    EXPECT_EQ(part<QLabel>(dialog.get(), "advance-error")->text().toStdString(),
              "Аванс не проведён. Нажмите синхронизацию (F5) и повторите; если не получится — откройте «Управление → "
              "Диагностика».");
}

TEST_F(PayrollAdvanceDialogTest, AConfirmedAdvanceClosesTheDialog) {
    std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(inputs(true));
    dialog->show();
    part<QComboBox>(dialog.get(), "advance-employee")->setCurrentIndex(1);
    QTest::mouseClick(part<QPushButton>(dialog.get(), "advance-submit"), Qt::LeftButton);
    testing::spinPending();
    // The result can still be read after closing because the test owns the dialog.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(AdvanceOverrideDialog, AReasonOfTwoCharactersKeepsTheActionDisabled) {
    AdvanceOverrideDialogParts parts = buildAdvanceOverrideDialog("Аванс больше суммы «К выплате».");
    parts.dialog->show();
    QLineEdit* reason = parts.dialog->findChild<QLineEdit*>(QStringLiteral("advance-override-reason"));
    QPushButton* submit = parts.dialog->findChild<QPushButton*>(QStringLiteral("advance-override-submit"));
    ASSERT_TRUE(reason && submit);
    // Five characters with the spaces but two without the outer ones, so the threshold must count
    // the trimmed text.
    reason->insert(QString::fromUtf8("  да "));
    EXPECT_FALSE(submit->isEnabled());
    // Goes in at the cursor, after the trailing space, and makes "  да ок": five characters once
    // trimmed.
    reason->insert(QString::fromUtf8("ок"));
    EXPECT_TRUE(submit->isEnabled());
    QTest::mouseClick(submit, Qt::LeftButton);
    // The outer spaces are dropped and the inner one is kept.
    EXPECT_EQ(*parts.reason, "да ок");
}

TEST_F(PayrollAdvanceDialogTest, Screenshots) {
    testing::saveDialogScreenshots(
        [&](QWidget* parent) {
            std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(inputs(true), parent);
            dialog->findChild<QComboBox*>(QStringLiteral("advance-employee"))->setCurrentIndex(1);
            // Lets the payable and cash lines load, so that the picture holds them.
            testing::spinPending();
            dialog->findChild<QLineEdit*>(QStringLiteral("advance-amount"))->setText(QStringLiteral("1500"));
            return dialog;
        },
        QStringLiteral("advance_dialog"));
    testing::saveDialogScreenshots(
        [](QWidget* parent) {
            // Only the dialog is moved out of the returned parts; the rest goes away with the
            // temporary, as nothing is typed or pressed for a picture.
            return buildAdvanceOverrideDialog(
                       "Аванс больше суммы «К выплате»: доступно "
                       "12\u00a0500\u00a0₽ "
                       "за "
                       "октябрь "
                       "2026. Суперадминистратор может выдать больше — укажите причину, она "
                       "попадёт в журнал.",
                       parent)
                .dialog;
        },
        QStringLiteral("advance_override"));
}

}  // namespace
}  // namespace nurv

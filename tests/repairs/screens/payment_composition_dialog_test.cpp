/*
 * Drives the real payment composition dialog with typed keys and mouse clicks and checks what its
 * coroutine answers. A test starts askComposition without waiting for it, spins the event loop
 * until the dialog is found by object name, works the form, then spins again until the answer
 * arrives. The answer is a local of the test that the coroutine writes through a pointer, so a
 * test has to end the dialog and see the answer before that local goes. The theme is shared by the
 * whole application and is set back after use.
 */
#include "repairs/screens/editor/payment_composition_dialog.h"

#include "core/text/money_format.h"
#include "support/async_test.h"
#include "support/dialog_frame_check.h"
#include "support/typed_money_cases.h"
#include "support/typed_money_refusal_check.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace nurv::testing {
namespace {

using CompositionAnswer = std::optional<std::optional<std::vector<PaymentMethodAmount>>>;

// Wraps the answer in a second optional to keep three outcomes apart: outer empty while the dialog
// is open, outer set with an empty inner after a cancel, and both set after an apply. `out` must
// stay alive until the dialog has ended.
QCoro::Task<void> askComposition(QPointer<QWidget> context, double paid, std::vector<PaymentMethodAmount> current,
                                 bool locked, CompositionAnswer* out) {
    // Assigning this to *out sets the outer optional even when the inner one is empty, which is
    // how a cancel becomes visible to the waiting test.
    std::optional<std::vector<PaymentMethodAmount>> answer =
        co_await repairPaymentComposition(context, Money::fromRoubles(paid), std::move(current), locked);
    *out = std::move(answer);
}

// Returns nullptr until the dialog is on screen, so it also serves as the condition to wait for.
// The visibility check passes over a closed dialog that still exists.
QDialog* openCompositionDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QStringLiteral("payment-composition-dialog"))
            return qobject_cast<QDialog*>(top);
    return nullptr;
}

void setCompositionField(QDialog* dialog, const char* code, const QString& text) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("payment-composition-") + QString::fromUtf8(code));
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_NE(field, nullptr);
    // With the old text selected, the first typed key replaces it. An empty text would type
    // nothing and leave the field as it was.
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST(PaymentCompositionDialog, ApplyChecksTheSumAndAnswersTheComposition) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    CompositionAnswer answer;
    std::vector<PaymentMethodAmount> current{{"cash", Money::fromRoubles(1500)}};
    // A QCoro task starts at once and runs on after its handle is dropped, so the result is
    // discarded and the answer arrives through the pointer.
    static_cast<void>(askComposition(QPointer<QWidget>(&host), 1500, current, false, &answer));
    ASSERT_TRUE(spinUntil([] { return openCompositionDialog() != nullptr; }));
    QDialog* dialog = openCompositionDialog();
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("payment-composition-cash"))->text(),
              QStringLiteral("1500"));
    // The prefilled 1500 in cash plus 500 by card makes 2000 against 1500 paid, so the apply below
    // has to be refused.
    setCompositionField(dialog, "card", QStringLiteral("500"));
    auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("payment-composition-apply"));
    QTest::mouseClick(apply, Qt::LeftButton);
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("payment-composition-error"));
    EXPECT_TRUE(error->isVisible());
    // The gaps are no-break spaces, both between the digit groups and before the rouble sign. The
    // escape takes exactly four hex digits, so the zeros after it remain text.
    const std::string sum = "2\u00a0000\u00a0₽";
    const std::string paid = "1\u00a0500\u00a0₽";
    const std::string expected = "Сумма способов " + sum + " должна точно совпадать с полем «Оплачено» " + paid + ".";
    EXPECT_EQ(error->text().toStdString(), expected);
    EXPECT_FALSE(answer.has_value()) << "the dialog stays open";
    // 1000 in cash and 500 by card now match the 1500 paid, but the form is not applied until both
    // pictures are taken.
    setCompositionField(dialog, "cash", QStringLiteral("1000"));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Gives the theme change its events before the dialog is drawn and saved.
        spinPending();
        dialog->repaint();
        EXPECT_TRUE(saveScreenshot(
            *dialog, dark ? QStringLiteral("payment_composition_dark") : QStringLiteral("payment_composition_light")));
    }
    setAppDarkMode(false);
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // Two filled methods give two entries, with cash before card; the methods left empty are not
    // in the answer.
    ASSERT_EQ((*answer)->size(), 2u);
    EXPECT_EQ((**answer)[0].payment_method, "cash");
    EXPECT_EQ((**answer)[1].payment_method, "card");
}

// The dialog is in the program's dialog frame, drawn dark in the dark theme
// (its native buttons stayed white there).
TEST(PaymentCompositionDialog, IsInTheProgramsDialogFrame) {
    // Set before the dialog is built, so the frame is checked as it opens in the dark theme.
    setAppDarkMode(true);
    QWidget host;
    host.resize(800, 600);
    host.show();
    CompositionAnswer answer;
    static_cast<void>(
        askComposition(QPointer<QWidget>(&host), 1500, {{"cash", Money::fromRoubles(1500)}}, false, &answer));
    ASSERT_TRUE(spinUntil([] { return openCompositionDialog() != nullptr; }));
    QDialog* dialog = openCompositionDialog();
    expectInTheDarkDialogFrame(dialog, {"payment-composition-cancel", "payment-composition-apply"});
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("payment-composition-cancel")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    // The outer optional is set by now, so this empty inner one means a cancel.
    EXPECT_FALSE(answer->has_value());
    setAppDarkMode(false);
}

// The form keeps the width it asks for over a wide window and a narrow one
// (the frame does not stretch it to twice that), and fits a window narrower.
TEST(PaymentCompositionDialog, KeepsItsWidthOverAWideWindow) {
    // The form takes 520 in windows of 1600 and 800. In one of 500 that does not fit, and it takes
    // 452, which is 48 less than the window.
    for (const auto& [window, width] :
         {std::pair{QSize(1600, 1000), 520}, std::pair{QSize(800, 600), 520}, std::pair{QSize(500, 600), 452}}) {
        SCOPED_TRACE(window.width());
        QWidget host;
        host.resize(window);
        host.show();
        CompositionAnswer answer;
        static_cast<void>(
            askComposition(QPointer<QWidget>(&host), 1500, {{"cash", Money::fromRoubles(1500)}}, false, &answer));
        ASSERT_TRUE(spinUntil([] { return openCompositionDialog() != nullptr; }));
        QDialog* dialog = openCompositionDialog();
        EXPECT_EQ(dialog->width(), width);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("payment-composition-cancel")),
                          Qt::LeftButton);
        // The host and the answer belong to this pass of the loop, so the coroutine has to finish
        // before the next one begins.
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    }
}

// Each method's field against the shared tables, typed key by key with the
// others empty: an amount equal to the paid one is answered exactly; one the
// reader cannot read or a negative one is refused right under its field in
// the reader's words, with no sum told below and nothing answered.
TEST(PaymentCompositionDialog, EachMethodReadsTheTypedAmountOrRefusesItUnderItsField) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
    // Both iterators must come from one container, so typedMoneyCases() has to return the same
    // object on both calls.
    cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
    for (const char* code : {"cash", "card", "transfer", "client_balance"}) {
        for (const TypedMoneyCase& c : cases) {
            const std::string what = std::string(code) + " " + c.label();
            // The paid amount is the typed one where it reads, so that a read
            // amount is answered.
            const double paid = c.kopecks && *c.kopecks > 0 ? c.roubles() : 100;
            CompositionAnswer answer;
            static_cast<void>(askComposition(QPointer<QWidget>(&host), paid, {}, false, &answer));
            ASSERT_TRUE(spinUntil([] { return openCompositionDialog() != nullptr; })) << what;
            QDialog* dialog = openCompositionDialog();
            // Clears all four fields, the tested one included, so that nothing but the typed
            // amount can enter the sum.
            for (const char* other : {"cash", "card", "transfer", "client_balance"})
                typeAmount(
                    dialog->findChild<QLineEdit*>(QStringLiteral("payment-composition-") + QString::fromUtf8(other)),
                    QString());
            auto* field =
                dialog->findChild<QLineEdit*>(QStringLiteral("payment-composition-") + QString::fromUtf8(code));
            typeAmount(field, c.typed);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("payment-composition-apply")),
                              Qt::LeftButton);
            if (c.kopecks && *c.kopecks > 0) {
                ASSERT_TRUE(spinUntil([&] { return answer.has_value(); })) << what;
                ASSERT_TRUE(answer->has_value()) << what;
                ASSERT_EQ((*answer)->size(), 1u) << what;
                EXPECT_EQ((**answer)[0].payment_method, code) << what;
                EXPECT_EQ((**answer)[0].amount.kopecks(), *c.kopecks) << what;
                // The apply has already ended this dialog, so the cancel below is for the cases
                // where it is still open.
                continue;
            }
            // Lets pending events run first, so that an answer wrongly given would have arrived
            // before its absence is checked.
            spinPending();
            EXPECT_FALSE(answer.has_value()) << what;
            auto* refusal = dialog->findChild<QLabel*>(QStringLiteral("payment-composition-") +
                                                       QString::fromUtf8(code) + QStringLiteral("-error"));
            ASSERT_NE(refusal, nullptr) << what;
            // Empty and zero mean that the method is not used, so no message appears under the
            // field.
            if (c.empty() || (c.kopecks && *c.kopecks == 0)) {
                EXPECT_FALSE(refusal->isVisible()) << what << ": an empty or zero method is none";
            } else {
                EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("payment-composition-error"))->isVisible())
                    << what << ": a sum told from a refused amount";
                // A negative amount is readable and has its own text; an unreadable one brings the
                // reader's refusal for that case.
                expectRefusalRightUnder(dialog, field, refusal, c.kopecks ? kNegativeAmountText : c.refusal(), what);
            }
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("payment-composition-cancel")),
                              Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return answer.has_value(); })) << what;
            // The closed dialog's remaining events run before the next case looks for a dialog of
            // the same name.
            spinPending();
        }
    }
}

TEST(PaymentCompositionDialog, CancelAnswersNothing) {
    QWidget host;
    host.show();
    CompositionAnswer answer;
    // `locked` is true here: the client balance field is disabled, while cancelling still works
    // and gives the empty inner answer.
    static_cast<void>(askComposition(QPointer<QWidget>(&host), 100, {}, true, &answer));
    ASSERT_TRUE(spinUntil([] { return openCompositionDialog() != nullptr; }));
    QDialog* dialog = openCompositionDialog();
    EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("payment-composition-client_balance"))->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("payment-composition-cancel")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

}  // namespace
}  // namespace nurv::testing

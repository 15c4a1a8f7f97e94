// The debt dialog's amount against the shared table of typed texts, typed
// key by key: an amount above 0 is answered as typed; an empty field, no
// amount above 0 and a text the reader cannot read are refused right under
// the field, the dialog staying open with nothing answered. A missing
// reason is refused under the reason.

#include "clients/screens/section/client_section_views.h"

#include "core/text/typed_decimal.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/typed_money_cases.h"
#include "support/typed_money_refusal_check.h"

namespace nurv::testing {
namespace {

// Opens the debt dialog once per typed amount, fills its fields as a user would, presses submit
// and checks either the answer of the finished task or the refusal on screen. The builder returns
// a task and not the window, so this lookup finds the dialog by object name among the visible
// top-level widgets. It returns the first match, so a round has to end with its dialog closed
// before the next one opens.
QDialog* shownDebtDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog != nullptr && dialog->isVisible() && dialog->objectName() == QStringLiteral("client-debt-dialog"))
            return dialog;
    return nullptr;
}

TEST(ClientDebtDialogTest, TheAmountIsReadAsTypedOrRefusedUnderTheField) {
    QWidget context;
    context.show();
    ClientRecord client;
    client.last_name = "Иванов";
    client.first_name = "Пётр";
    std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
    cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
    for (const TypedMoneyCase& c : cases) {
        // The task stays pending while the dialog is open, so done() tells whether the dialog has
        // been answered. It lives inside the loop to give each amount a fresh dialog.
        StartedTask<std::optional<ClientDebtDialogAnswer>> answer(
            buildClientDebtDialog(QPointer<QWidget>(&context), client, {}));
        QDialog* dialog = nullptr;
        // The pointer is set inside the polled condition, so it is valid as soon as the wait
        // succeeds.
        ASSERT_TRUE(spinUntil([&] { return (dialog = shownDebtDialog()) != nullptr; })) << c.label();
        auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("client-debt-amount"));
        ASSERT_NE(amount, nullptr);
        // With the reason filled in, the amount alone decides whether submit is accepted.
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("client-debt-reason"))
            ->setPlainText(QStringLiteral("Погнут обод"));
        typeAmount(amount, c.typed);
        dialog->findChild<QPushButton*>(QStringLiteral("client-debt-submit"))->click();
        spinPending();
        // A text that reads as exactly 0 has a value but fails the second test, so it goes on to
        // the refusal checks below.
        if (c.kopecks && *c.kopecks > 0) {
            ASSERT_TRUE(spinUntil([&] { return answer.done(); })) << c.label();
            ASSERT_TRUE(answer.result().has_value()) << c.label();
            // The answer carries text, so it is read back to kopecks; the comparison then does not
            // depend on how the amount is written.
            EXPECT_EQ(readTypedKopecks(answer.result()->amountText), c.kopecks) << c.label();
            continue;
        }
        EXPECT_FALSE(answer.done()) << c.label() << ": the dialog closed on a refused amount";
        EXPECT_TRUE(dialog->isVisible()) << c.label();
        // The condition groups as (empty or readable) before the question mark. A typed 0 reads as
        // 0 kopecks and gets the "above zero" text, while an unreadable text has no kopecks and
        // gets its own refusal.
        const std::string refusal =
            c.empty() || c.kopecks ? std::string("Укажите сумму долга больше нуля.") : c.refusal();
        expectRefusalRightUnder(dialog, amount, dialog->findChild<QLabel*>(QStringLiteral("client-debt-amount-error")),
                                refusal, c.label());
        // Cancelling ends the task with an empty answer and clears the screen for the next lookup.
        dialog->findChild<QPushButton*>(QStringLiteral("client-debt-cancel"))->click();
        ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
        EXPECT_FALSE(answer.result().has_value()) << c.label();
    }

    // An amount that reads and no reason: the reason's refusal under it,
    // gone once a reason is typed.
    StartedTask<std::optional<ClientDebtDialogAnswer>> answer(
        buildClientDebtDialog(QPointer<QWidget>(&context), client, {}));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = shownDebtDialog()) != nullptr; }));
    typeAmount(dialog->findChild<QLineEdit*>(QStringLiteral("client-debt-amount")), QStringLiteral("100"));
    dialog->findChild<QPushButton*>(QStringLiteral("client-debt-submit"))->click();
    spinPending();
    auto* reasonError = dialog->findChild<QLabel*>(QStringLiteral("client-debt-reason-error"));
    ASSERT_NE(reasonError, nullptr);
    EXPECT_TRUE(reasonError->isVisible());
    EXPECT_EQ(reasonError->text(), QStringLiteral("Укажите причину долга."));
    EXPECT_FALSE(answer.done());
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("client-debt-reason"))
        ->insertPlainText(QStringLiteral("Царапина"));
    // No event loop turn lies between the typing and this check, so the text change itself has to
    // hide the label, without a second submit.
    EXPECT_FALSE(reasonError->isVisible());
    dialog->findChild<QPushButton*>(QStringLiteral("client-debt-submit"))->click();
    ASSERT_TRUE(spinUntil([&] { return answer.done(); }));
    ASSERT_TRUE(answer.result().has_value());
    EXPECT_EQ(answer.result()->reasonText, "Царапина");
}

}  // namespace
}  // namespace nurv::testing

// The staff's money fields against the shared table of typed texts, typed
// key by key into the dialog's own field: the advance's amount, an
// employee's pay per shift, a penalty and the late-opening rule's penalty,
// the salary payout's cash and card, read as meant or refused with nothing
// submitted.

#include "staff/employees/employee_save.h"
#include "staff/screens/employee_editor_form.h"
#include "staff/screens/payroll/payroll_advance_dialog.h"
#include "staff/screens/payroll/payroll_penalty_dialogs.h"
#include "staff/screens/payroll/salary_payout_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/typed_money_cases.h"
#include "support/typed_money_refusal_check.h"

namespace nurv::testing {
namespace {

// Finds a child of the given type by its object name. gtest's ASSERT macros need a function
// returning void, so a miss is recorded with EXPECT, which prints the name looked for, and null
// goes back to the caller.
template <typename T>
T* named(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Each case gets a new dialog and a new request list, so neither a text nor a submission can leak
// from one typed amount into the next.
TEST(StaffTypedMoneyFieldsTest, TheAdvance) {
    EmployeeRecord petr;
    petr.id = 41;
    petr.name = "Сидоров Пётр";
    const RentalPoint point{3, "Набережная", std::string("5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e")};
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        // The confirm callback is moved into the dialog together with the inputs, so the list is
        // held by shared_ptr: the callback's copy keeps it alive for as long as the dialog may
        // call it, while the test reads the same vector.
        auto requests = std::make_shared<std::vector<PayrollAdvanceRequest>>();
        PayrollAdvanceDialogInputs inputs;
        inputs.employees = {petr};
        inputs.points = {point};
        inputs.preselected = point;
        // A fixed day keeps the dialog independent of the machine's clock. The parse result is
        // dereferenced at once, so the text must stay a valid ISO 8601 time.
        inputs.today = *Instant::parseIso8601("2026-10-20T12:00:00");
        inputs.confirm = [requests](PayrollAdvanceRequest request) -> QCoro::Task<bool> {
            requests->push_back(std::move(request));
            co_return true;
        };
        inputs.guardedActionRunning = [] { return false; };
        std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(std::move(inputs));
        dialog->show();
        // Combo rows count from 0, so this picks the second row, where the one employee given is
        // expected. An employee is chosen in each case, which leaves the amount as the thing that
        // decides.
        named<QComboBox>(dialog.get(), "advance-employee")->setCurrentIndex(1);
        typeAmount(named<QLineEdit>(dialog.get(), "advance-amount"), c.typed);
        named<QPushButton>(dialog.get(), "advance-submit")->click();
        // The confirm callback is a coroutine, so the events queued by the click are run before
        // the request list is looked at.
        spinPending();
        // A case with kopecks set is a text that reads as an amount; without them the text has to
        // be refused. The continue keeps the two sets of expectations apart.
        if (c.kopecks) {
            // ASSERT rather than EXPECT, because front() on an empty vector is undefined
            // behaviour. Asking for exactly one request also catches a click that submits twice.
            ASSERT_EQ(requests->size(), 1U) << c.label();
            EXPECT_EQ(requests->front().amount, c.money()) << c.label();
            continue;
        }
        // A refusal has two halves: nothing reached the callback, and the label says why. An empty
        // field has its own wording that asks for a sum, while any other refused text shows the
        // case's refusal.
        EXPECT_TRUE(requests->empty()) << c.label();
        EXPECT_EQ(named<QLabel>(dialog.get(), "advance-error")->text().toStdString(),
                  c.empty() ? std::string("Введите сумму.") : c.refusal())
            << c.label();
    }
}

TEST(StaffTypedMoneyFieldsTest, AnEmployeesPayPerShift) {
    // The example amount is written with a no-break space, U+00A0, between the thousands and the
    // hundreds, so an ordinary space here would fail the comparison. The escape takes exactly four
    // hex digits, so the 500 after it stays text.
    const std::string refusal = "Укажите оплату смены цифрами, например 1\u00a0500,50.";
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        // The form and the save counter are declared before the view because the config hands it a
        // pointer to one and a reference to the other. Locals are destroyed in reverse order, so
        // both outlive the view.
        StaffEditorForm form;
        form.employeeName = "Соколова Вера";
        int saves = 0;
        EmployeeEditorConfig config;
        config.form = &form;
        config.employeePart = true;
        config.superAdmin = true;
        config.saveEmployee = [&saves] { ++saves; };
        EmployeeEditorForm view(config);
        // The view has to be shown before the labels are checked: isVisible() is false for any
        // child of a hidden window, whatever the child's own state.
        view.show();
        typeAmount(named<QLineEdit>(&view, "employee-salary"), c.typed);
        auto* error = named<QLabel>(&view, "employee-salary-error");
        named<QPushButton>(&view, "employee-save")->click();
        if (c.kopecks) {
            EXPECT_FALSE(error->isVisible()) << c.label();
            EXPECT_EQ(saves, 1) << c.label();
            // The save callback gets no amount; it is just counted. The typed text stays in the
            // form, and the pay is read back from there by employeeTypedPay.
            EXPECT_EQ(employeeTypedPay(form.salaryPerShiftText), Money::fromKopecks(*c.kopecks)) << c.label();
            continue;
        }
        // A text that is too large keeps the refusal of the shared table; the other refused texts,
        // the empty one included, get this field's own sentence.
        const std::string shown = c.tooLarge ? c.refusal() : refusal;
        EXPECT_TRUE(error->isVisible()) << c.label();
        EXPECT_EQ(error->text().toStdString(), shown) << c.label();
        EXPECT_EQ(saves, 0) << c.label();
        // The form's check, called without the view, must give the same words as the label, so the
        // message on screen and the rule behind it can't drift apart.
        EXPECT_EQ(employeeFormRefusal(form, false), shown) << c.label();
    }
}

// A penalty's amount, in the card's dialog and in the late-opening rule's:
// the dialog closes only with an amount read; a refusal stays under the
// field with the dialog open.
TEST(StaffTypedMoneyFieldsTest, ThePenaltiesOfTheCardAndOfTheLateRule) {
    EmployeeRecord petr;
    petr.id = 41;
    petr.name = "Сидоров Пётр";
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        PenaltyDialogParts penalty = buildPenaltyDialog(petr);
        penalty.dialog->show();
        typeAmount(named<QLineEdit>(penalty.dialog.get(), "penalty-amount"), c.typed);
        named<QPushButton>(penalty.dialog.get(), "penalty-submit")->click();
        // A new state for each case, since the dialog edits the texts held there and they are read
        // back further down.
        LateShiftRuleDialogState state;
        state.point = RentalPoint{3, "Набережная", std::string("5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e")};
        LateShiftRuleDialogParts rule = buildLateShiftRuleDialog(state, {state.point}, {});
        rule.dialog->show();
        typeAmount(named<QLineEdit>(rule.dialog.get(), "late-rule-amount"), c.typed);
        named<QPushButton>(rule.dialog.get(), "late-rule-save")->click();
        // Both dialogs go through the same checks, each with the name of its error label. The raw
        // pointers are borrowed from the parts above, which live until the end of this pass of the
        // outer loop.
        const std::vector<std::pair<QDialog*, const char*>> shown = {{penalty.dialog.get(), "penalty-amount-error"},
                                                                     {rule.dialog.get(), "late-rule-amount-error"}};
        for (const auto& [dialog, errorName] : shown) {
            auto* error = named<QLabel>(dialog, errorName);
            if (c.kopecks) {
                EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.label() << " " << errorName;
                EXPECT_FALSE(error->isVisible()) << c.label() << " " << errorName;
                continue;
            }
            EXPECT_NE(dialog->result(), QDialog::Accepted) << c.label() << " " << errorName;
            // The result alone can't show that the dialog is still open: a new QDialog already
            // holds 0, which is the value of Rejected. Visibility tells a dialog that stayed open
            // from one that was closed without an amount.
            EXPECT_TRUE(dialog->isVisible()) << c.label() << " " << errorName;
            EXPECT_EQ(error->text().toStdString(), c.empty() ? std::string("Введите сумму.") : c.refusal())
                << c.label() << " " << errorName;
        }
        // The amounts are read from the texts the parts share with the closed dialogs. The reason
        // is a fixed valid text, because here the amount is what is checked.
        if (c.kopecks) {
            EXPECT_EQ(readPenaltyInput(penalty.texts->amount, "Опоздание")->amount, c.money()) << c.label();
            EXPECT_EQ(
                readLateShiftRuleInput(rule.state->cutoff, rule.state->grace, rule.state->amount, "Причина")->amount,
                c.money())
                << c.label();
        }
    }
}

// The late rule's delay keeps a typed minus or letter and refuses it under
// the field; the dialog closes with whole minutes only.
TEST(StaffTypedMoneyFieldsTest, TheLateRuleDelayRefusesWhatIsNoMinutes) {
    // Four texts to refuse, the empty one among them, and one to accept. The cutoff and the amount
    // are left as the state starts them, so the delay alone separates the outcomes.
    for (const char* typed : {"-5", "abc", "1,5", "", "10"}) {
        LateShiftRuleDialogState state;
        state.point = RentalPoint{3, "Набережная", std::string("5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e")};
        LateShiftRuleDialogParts rule = buildLateShiftRuleDialog(state, {state.point}, {});
        rule.dialog->show();
        auto* grace = named<QLineEdit>(rule.dialog.get(), "late-rule-grace");
        typeAmount(grace, QString::fromUtf8(typed));
        // The field must show precisely what was typed. If it dropped the minus, -5 would turn
        // into an acceptable 5 and the refusal below could not happen.
        EXPECT_EQ(grace->text().toStdString(), typed);
        named<QPushButton>(rule.dialog.get(), "late-rule-save")->click();
        auto* error = named<QLabel>(rule.dialog.get(), "late-rule-grace-error");
        // The typed text is a const char pointer, so it is wrapped in a string to compare
        // characters and not addresses.
        if (std::string(typed) == "10") {
            EXPECT_EQ(rule.dialog->result(), QDialog::Accepted);
            EXPECT_EQ(readLateShiftRuleInput(rule.state->cutoff, rule.state->grace, rule.state->amount, "Причина")
                          ->graceMinutes,
                      10);
            continue;
        }
        EXPECT_NE(rule.dialog->result(), QDialog::Accepted) << typed;
        EXPECT_TRUE(error->isVisible()) << typed;
        EXPECT_EQ(error->text().toStdString(), "Укажите задержку в минутах цифрами, например 10.") << typed;
    }
}

// The payout's cash and card, each typed with the other at 0: an amount it
// reads is paid; one it cannot read, a negative one and an empty field are
// refused right under the field in the reader's words, the sum shows no
// figure meanwhile and nothing is chosen; nothing at all asks for a sum.
TEST(StaffTypedMoneyFieldsTest, TheSalaryPayoutsCashAndCard) {
    EmployeeRecord petr;
    petr.id = 41;
    petr.name = "Сидоров Пётр";
    const RentalPoint point{3, "Набережная", std::string("5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e")};
    std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
    // The joined list brings three kinds of readable amounts, above zero, zero and below zero,
    // next to the unreadable ones, and each kind has its own outcome below.
    cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
    for (const char* typedInto : {"salary-payout-cash", "salary-payout-card"}) {
        const std::string other =
            std::string(typedInto) == "salary-payout-cash" ? "salary-payout-card" : "salary-payout-cash";
        for (const TypedMoneyCase& c : cases) {
            const std::string what = std::string(typedInto) + " " + c.label();
            SalaryPayoutDialogParts parts = buildSalaryPayoutDialog(petr, Money::fromRoubles(1500), {}, {point}, point);
            QDialog* dialog = parts.dialog.get();
            dialog->show();
            // With 0 in the other field the payout's sum equals the amount under test, so a
            // refusal or a missing sum can be traced to that one field.
            typeAmount(named<QLineEdit>(dialog, other.c_str()), QStringLiteral("0"));
            QLineEdit* field = named<QLineEdit>(dialog, typedInto);
            typeAmount(field, c.typed);
            named<QPushButton>(dialog, "salary-payout-submit")->click();
            spinPending();
            // Taken before the branches because it is the state right after the click; the check
            // that uses it is in the last branch.
            const QString sum = named<QLabel>(dialog, "salary-payout-sum")->text();
            // Optional kopecks above zero mean a payout. Zero is readable but leaves 0 + 0 to pay,
            // and a negative amount is readable yet refused, so having a value is not enough here.
            if (c.kopecks && *c.kopecks > 0) {
                // The parts hold a pointer to an optional choice, and both are dereferenced next,
                // so an empty choice has to end the test here.
                ASSERT_TRUE(parts.choice->has_value()) << what;
                const Money paid =
                    std::string(typedInto) == "salary-payout-cash" ? (*parts.choice)->cash : (*parts.choice)->card;
                EXPECT_EQ(paid, c.money()) << what;
                continue;
            }
            EXPECT_FALSE(parts.choice->has_value()) << what;
            // Zero in both fields is no mistake of either field, so the message appears in the
            // dialog's general validation label and not under the field typed into.
            if (c.kopecks && *c.kopecks == 0) {
                EXPECT_EQ(named<QLabel>(dialog, "salary-payout-validation")->text().toStdString(),
                          "Укажите сумму выплаты.")
                    << what;
                continue;
            }
            EXPECT_EQ(sum, QStringLiteral("Сумма выплаты: —")) << what << ": a figure from a refused amount";
            EXPECT_FALSE(named<QLabel>(dialog, "salary-payout-difference")->isVisible()) << what;
            // A case that still has kopecks here is below zero, since positive and zero amounts
            // have left the loop pass already, so it takes the negative wording. The rest could
            // not be read and take the reader's refusal.
            const std::string refusal = c.kopecks ? kNegativeAmountText : unreadAmountRefusal(c);
            // Each error label is named after its field: salary-payout-cash has
            // salary-payout-cash-error.
            expectRefusalRightUnder(dialog, field, named<QLabel>(dialog, (std::string(typedInto) + "-error").c_str()),
                                    refusal, what);
        }
    }
}

}  // namespace
}  // namespace nurv::testing

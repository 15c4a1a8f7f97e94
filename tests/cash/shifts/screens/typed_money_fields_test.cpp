// Every money field of the cash dialogs against the tables of typed texts,
// typed key by key into the dialog's own field: the amount each dialog
// submits, or the refusal it shows under the field with nothing submitted
// (right under the field for the encashment and the expense, gone once the
// field is corrected).

#include "cash/shifts/screens/dialogs/cash_correction_dialog.h"
#include "cash/shifts/screens/dialogs/drawer_adjustment_dialogs.h"
#include "cash/shifts/screens/dialogs/encashment_dialog.h"
#include "cash/shifts/screens/dialogs/expense_editor_dialog.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_select_choice.h"
#include "support/async_test.h"
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

// Finds the child of type T by object name at any depth under `root`. A missing child is recorded
// as a non-fatal failure and comes back as null, so a caller that goes on to dereference the
// result has to stop on null itself, as press() does.
template <typename T>
T* named(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// ASSERT_NE returns from this helper alone: after a missing button the calling test still runs on,
// with a recorded failure. click() goes through the button's own signals and does nothing on a
// disabled button, so a dialog that disables its button submits nothing here.
void press(QWidget* root, const char* name) {
    auto* button = named<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr);
    button->click();
}

// The refusal a case shows: `empty` for an empty field, else the text of an
// amount that does not read.
std::string expectedRefusal(const TypedMoneyCase& c, const std::string& empty) {
    return c.empty() ? empty : c.refusal();
}

// isVisible() is true only while the label and all its ancestors are shown, so the dialog has to
// be shown before this check. Both the text and the place of the label are checked, each under the
// case's own label.
void expectRefusalShown(QWidget* root, const char* line, const TypedMoneyCase& c, const std::string& empty) {
    auto* label = named<QLabel>(root, line);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible()) << c.label();
    EXPECT_EQ(label->text().toStdString(), expectedRefusal(c, empty)) << c.label();
    // Inside a scrolled part the refusal is scrolled into view, never left below it.
    spinPending();
    // Climbs from the label to the nearest enclosing scroll area and stops there. A label with no
    // scroll area above it leaves the loop without a position check.
    for (QWidget* up = label->parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (area == nullptr) continue;
        // QRect::bottom() is top + height - 1, hence the strict comparison below. In a viewport
        // 200 high a label 20 high at 180 ends at 199 and passes; at 181 it ends at 200 and fails.
        const QRect shown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < area->viewport()->height())
            << c.label() << ": " << line << " at " << shown.y() << ".." << shown.bottom() << " of "
            << area->viewport()->height();
        break;
    }
}

// The refusal of a field that takes only an amount above 0: `missing` for
// an empty field or an amount not above 0, the reader's words otherwise;
// none for an amount it takes.
std::optional<std::string> positiveRefusal(const TypedMoneyCase& c, const std::string& missing) {
    // The optional is tested before its value is read. An amount of 0 or of -500 kopecks reads
    // well but still gets `missing`; a text that does not read has no kopecks and falls through to
    // the next line.
    if (c.empty() || (c.kopecks && *c.kopecks <= 0)) return missing;
    if (!c.kopecks) return c.refusal();
    return std::nullopt;
}

// Every case of both tables.
std::vector<TypedMoneyCase> allMoneyCases() {
    std::vector<TypedMoneyCase> cases = typedMoneyEdgeCases();
    // The edge cases are copied first because the result is extended here. begin() and end() come
    // from two separate calls, so typedMoneyCases() has to hand out the same container each time
    // for the range to be valid.
    cases.insert(cases.end(), typedMoneyCases().begin(), typedMoneyCases().end());
    return cases;
}

// The refusal stands right under its field, in the reader's words, and
// goes once the field is typed again with an amount it takes.
void expectRefusalUnderField(QWidget* root, const char* fieldName, const char* lineName, const TypedMoneyCase& c,
                             const std::string& refusal) {
    auto* field = named<QLineEdit>(root, fieldName);
    auto* line = named<QLabel>(root, lineName);
    ASSERT_TRUE(field != nullptr && line != nullptr);
    EXPECT_TRUE(line->isVisible()) << c.label();
    EXPECT_EQ(line->text().toStdString(), refusal) << c.label();
    // Both edges are mapped into the coordinates of `root`, since the field and the line may have
    // different parents and their own y values would not compare.
    const int fieldBottom = field->mapTo(root, QPoint(0, field->height())).y();
    const int lineTop = line->mapTo(root, QPoint(0, 0)).y();
    // The line may start from 0 to 23 pixels below the field. With the field ending at 120, a line
    // at 143 passes, while one at 119 overlaps and one at 144 is too far.
    EXPECT_TRUE(lineTop >= fieldBottom && lineTop - fieldBottom < 24)
        << c.label() << ": the line at " << lineTop << ", the field ends at " << fieldBottom;
    // This changes the field, so the helper has to be the last step of a case: whatever the case
    // wants to know about the refused state must be checked before the call.
    typeAmount(field, QStringLiteral("100"));
    EXPECT_FALSE(line->isVisible()) << c.label() << ": the corrected field keeps its refusal";
}

TEST(TypedMoneyFieldsTest, TheShiftOpeningAmount) {
    QWidget context;
    context.show();
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        // The task starts here and finishes only when its dialog is answered, so the test plays
        // the user while `asked` is pending. Each case starts its own task over the one shared
        // `context` window.
        StartedTask<std::optional<Money>> asked(
            askInitialDrawerAmount(QPointer<QWidget>(&context), "Соколова Вера", QStringLiteral("2000")));
        QDialog* dialog = nullptr;
        // The dialog of an earlier case may linger closed until deleted.
        ASSERT_TRUE(spinUntil([&] {
            for (QDialog* shown : context.findChildren<QDialog*>(QStringLiteral("shift-init-dialog")))
                if (shown->isVisible()) dialog = shown;
            return dialog != nullptr;
        }));
        typeAmount(named<QLineEdit>(dialog, "shift-init-amount"), c.typed);
        press(dialog, "shift-init-open");
        if (c.kopecks) {
            // Once an amount is accepted the task ends by itself, and the result is read only
            // after done() holds. No cancel is needed on this path.
            ASSERT_TRUE(spinUntil([&] { return asked.done(); })) << c.label();
            EXPECT_EQ(asked.result(), std::optional<Money>(c.money())) << c.label();
            continue;
        }
        // Pending events run before the check, so that a task wrongly finished by the press would
        // have had its chance to complete. Checking at once could pass merely because it had not
        // got there yet.
        spinPending();
        EXPECT_FALSE(asked.done()) << c.label();
        expectRefusalShown(dialog, "shift-init-error", c, "Введите сумму.");
        typeAmount(named<QLineEdit>(dialog, "shift-init-amount"), QStringLiteral("100"));
        EXPECT_FALSE(named<QLabel>(dialog, "shift-init-error")->isVisible())
            << c.label() << ": the corrected field keeps its refusal";
        // The field now holds a good 100, yet cancelling has to give no amount at all. It also
        // ends the task, so that no open dialog is left for the next case to find by the same
        // name.
        press(dialog, "shift-init-cancel");
        ASSERT_TRUE(spinUntil([&] { return asked.done(); }));
        EXPECT_EQ(asked.result(), std::nullopt) << c.label();
    }
}

TEST(TypedMoneyFieldsTest, TheShiftCloseDiscrepancy) {
    for (const TypedMoneyCase& c : allMoneyCases()) {
        ShiftCloseDialogParts parts = buildShiftCloseDialog("Соколова Вера", Money::fromRoubles(3000));
        // Shown before typing, because the visibility checks and the positions of the field and
        // its refusal mean nothing on a hidden dialog. The decision is read straight after the
        // press, without waiting for events.
        parts.dialog->show();
        typeAmount(named<QLineEdit>(parts.dialog.get(), "shift-close-counted"), c.typed);
        press(parts.dialog.get(), "shift-close-discrepancy");
        // A negative amount does read, so it has to be sorted out before the plain `c.kopecks`
        // test below, which it would pass as well. Thus -500 kopecks is refused here with its own
        // text, while 0 goes on to be accepted as a counted amount.
        if (c.kopecks && *c.kopecks < 0) {
            EXPECT_FALSE(parts.decision->has_value()) << c.label();
            expectRefusalUnderField(parts.dialog.get(), "shift-close-counted", "shift-close-error", c,
                                    kNegativeAmountText);
            continue;
        }
        if (c.kopecks) {
            ASSERT_TRUE(parts.decision->has_value()) << c.label();
            EXPECT_EQ((*parts.decision)->countedAmount, c.money()) << c.label();
            // The discrepancy button decides this flag: the decision says the count does not
            // match, whatever amount was typed.
            EXPECT_FALSE((*parts.decision)->matches);
            continue;
        }
        EXPECT_FALSE(parts.decision->has_value()) << c.label();
        EXPECT_TRUE(parts.dialog->isVisible());
        expectRefusalUnderField(parts.dialog.get(), "shift-close-counted", "shift-close-error", c,
                                expectedRefusal(c, "Введите сумму."));
    }
}

TEST(TypedMoneyFieldsTest, TheDrawerAdjustment) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        DrawerAdjustmentDialogParts parts = buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(4000));
        parts.dialog->show();
        // The reason is filled in for every case, so that the amount is the one thing left for the
        // dialog to refuse.
        named<QPlainTextEdit>(parts.dialog.get(), "cash-adjust-reason")->setPlainText(QStringLiteral("Пересчёт"));
        typeAmount(named<QLineEdit>(parts.dialog.get(), "cash-adjust-counted"), c.typed);
        press(parts.dialog.get(), "cash-adjust-confirm");
        if (c.kopecks) {
            ASSERT_TRUE(parts.answer->has_value()) << c.label();
            EXPECT_EQ((*parts.answer)->countedAmount, c.money()) << c.label();
            continue;
        }
        EXPECT_FALSE(parts.answer->has_value()) << c.label();
        EXPECT_TRUE(parts.dialog->isVisible());
        expectRefusalShown(parts.dialog.get(), "cash-adjust-error", c, "Введите сумму.");
    }
}

TEST(TypedMoneyFieldsTest, TheEncashment) {
    EmployeeRecord vera;
    vera.id = 3;
    vera.name = "Соколова Вера";
    const RentalPoint point{1, "Набережная", "p-1"};
    for (const TypedMoneyCase& c : allMoneyCases()) {
        std::vector<EncashmentChoice> submitted;
        // The lambda holds `submitted` by reference, and the vector is declared before the dialog
        // so that it outlives it. Returning true reports success; the number of stored choices
        // shows whether the dialog submitted at all and whether it did so once.
        EncashmentSubmit submit = [&submitted](EncashmentChoice choice) -> QCoro::Task<bool> {
            submitted.push_back(std::move(choice));
            co_return true;
        };
        std::unique_ptr<QDialog> dialog =
            buildEncashmentDialog(EncashmentDialogInputs{{point}, point, {vera}, 3, {}}, submit);
        dialog->show();
        // A taker is picked first, so that a refusal can concern the amount alone; the check that
        // the taker's error stays hidden relies on this.
        ASSERT_TRUE(chooseSelectEntry(named<SelectField>(dialog.get(), "encashment-taker"), 0));
        typeAmount(named<QLineEdit>(dialog.get(), "encashment-amount"), c.typed);
        // The layout has to settle before the button's place is recorded, and again after the
        // press; otherwise a late layout pass could look like a jump caused by the refusal.
        spinPending();
        const QPoint confirmAt = named<QPushButton>(dialog.get(), "encashment-confirm")->mapToGlobal(QPoint(0, 0));
        press(dialog.get(), "encashment-confirm");
        spinPending();
        const std::optional<std::string> refusal = positiveRefusal(c, "Укажите сумму инкассации");
        if (!refusal) {
            ASSERT_EQ(submitted.size(), 1U) << c.label();
            // The choice carries the amount as text, so it is read back with encashmentAmount()
            // and compared as money rather than as typed characters.
            EXPECT_EQ(encashmentAmount(submitted.front().amountText), c.money()) << c.label();
            continue;
        }
        EXPECT_TRUE(submitted.empty()) << c.label();
        EXPECT_FALSE(named<QLabel>(dialog.get(), "encashment-taker-error")->isVisible()) << c.label();
        // The refusal's room is kept: the button stays under the pointer.
        EXPECT_EQ(named<QPushButton>(dialog.get(), "encashment-confirm")->mapToGlobal(QPoint(0, 0)), confirmAt)
            << c.label();
        expectRefusalUnderField(dialog.get(), "encashment-amount", "encashment-amount-error", c, *refusal);
    }
}

TEST(TypedMoneyFieldsTest, TheCashOperationCorrection) {
    CashOperationCorrectionState state;
    state.cashOperationId = "e5e5e5e5-0000-4000-8000-0000000000a1";
    state.direction = "expense";
    state.currentAmount = Money::fromRoubles(1200);
    state.currentPaymentMethod = "cash";
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        // A fresh answer for each case: the dialog fills it through the shared pointer, and one
        // kept across cases would still hold the previous amount when a later case is refused.
        auto answer = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
        std::unique_ptr<QDialog> dialog =
            buildCashOperationCorrectionDialog(false, "Корректировка: Хоз", state, answer);
        dialog->show();
        named<QPlainTextEdit>(dialog.get(), "cash-operation-correction-reason")
            ->setPlainText(QStringLiteral("ошибочно указана сумма"));
        typeAmount(named<QLineEdit>(dialog.get(), "cash-operation-correction-amount"), c.typed);
        press(dialog.get(), "cash-operation-correction-submit");
        if (c.kopecks) {
            ASSERT_TRUE(answer->has_value()) << c.label();
            EXPECT_EQ((*answer)->amount, c.money()) << c.label();
            continue;
        }
        EXPECT_FALSE(answer->has_value()) << c.label();
        // For an empty field this dialog says that the amount must be above zero, where the
        // opening and the adjustment ask to enter an amount; a text that does not read gets the
        // reader's words in all three.
        expectRefusalShown(dialog.get(), "cash-operation-correction-validation", c, "Сумма должна быть больше нуля.");
    }
}

// A new expense at one point, of a category chosen.
ExpenseEditorInputs newExpenseInputs() {
    ExpenseEditorInputs inputs;
    inputs.title = "Новый расход";
    inputs.values.category = "Хоз";
    inputs.values.date = QDate(2026, 1, 1);
    inputs.values.point = RentalPoint{4, "Набережная", std::string("p-4")};
    inputs.categories = {"Расходы", "Хоз"};
    // Dereferences the optional point, so the point has to be set before this line.
    inputs.points = {*inputs.values.point};
    return inputs;
}

TEST(TypedMoneyFieldsTest, TheExpense) {
    const ExpenseEditorInputs inputs = newExpenseInputs();
    for (const TypedMoneyCase& c : allMoneyCases()) {
        std::vector<ExpenseFormValues> submitted;
        // An empty optional tells the editor that the save went through; a text in it would be a
        // refusal to show under the form.
        ExpenseEditorSubmit submit = [&submitted](ExpenseFormValues values) -> QCoro::Task<std::optional<std::string>> {
            submitted.push_back(std::move(values));
            co_return std::nullopt;
        };
        std::unique_ptr<QDialog> dialog = buildExpenseEditorDialog(inputs, submit, {});
        dialog->show();
        typeAmount(named<QLineEdit>(dialog.get(), "expense-amount"), c.typed);
        press(dialog.get(), "expense-save");
        spinPending();
        const std::optional<std::string> refusal = positiveRefusal(c, "Укажите сумму расхода");
        if (!refusal) {
            ASSERT_EQ(submitted.size(), 1U) << c.label();
            EXPECT_EQ(expenseAmount(submitted.front()), c.money()) << c.label();
            continue;
        }
        EXPECT_TRUE(submitted.empty()) << c.label();
        // The refusal of the amount belongs to the field's own line, so the form's general error
        // has to stay hidden.
        EXPECT_FALSE(named<QLabel>(dialog.get(), "expense-error")->isVisible()) << c.label();
        expectRefusalUnderField(dialog.get(), "expense-amount", "expense-amount-error", c, *refusal);
    }
}

// A save the store refuses (more than the drawer holds) is told under the
// form; typing the amount again takes that refusal away with it.
TEST(TypedMoneyFieldsTest, TheExpensesSaveRefusalGoesOnceTheAmountIsTypedAgain) {
    const ExpenseEditorInputs inputs = newExpenseInputs();
    const std::string shortfall = "Расход больше, чем наличных в кассе.";
    // The text is captured by value and returned on each save, so 9000 is refused by the save
    // itself and not by the reading of the field.
    ExpenseEditorSubmit submit = [shortfall](ExpenseFormValues) -> QCoro::Task<std::optional<std::string>> {
        co_return shortfall;
    };
    std::unique_ptr<QDialog> dialog = buildExpenseEditorDialog(inputs, submit, {});
    dialog->show();
    auto* error = named<QLabel>(dialog.get(), "expense-error");
    ASSERT_NE(error, nullptr);
    typeAmount(named<QLineEdit>(dialog.get(), "expense-amount"), QStringLiteral("9000"));
    press(dialog.get(), "expense-save");
    // The refusal comes back through a coroutine, so its label is waited for instead of being
    // checked straight after the press.
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text().toStdString(), shortfall);
    typeAmount(named<QLineEdit>(dialog.get(), "expense-amount"), QStringLiteral("900"));
    EXPECT_FALSE(error->isVisible());
    // A refused save keeps the editor open, and so does correcting the amount; nothing was saved
    // yet.
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace nurv::testing

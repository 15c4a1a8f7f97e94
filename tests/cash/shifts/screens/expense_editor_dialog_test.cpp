// The expense editor on screen: the point choice with its hint, the
// employee an edited row keeps, the save step's refusal on the error line
// and the close once the expense is stored, and the values the editor
// leaves for its next opening.

#include "cash/shifts/screens/dialogs/expense_editor_dialog.h"

#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/drawn_icon.h"

namespace nurv::testing {
namespace {

// Opens the expense editor on prepared values, works its fields by object name and checks what it
// hands to its two callbacks. The submit callback stands for saving: a returned text is a refusal
// to show, an empty optional means the expense is stored and the editor may close. The remember
// callback receives the values kept for the next opening. The inputs built here describe an edited
// row, and the test of a new expense changes only the fields it needs.
ExpenseEditorInputs editorInputs() {
    ExpenseEditorInputs inputs;
    inputs.title = "Редактировать расход";
    inputs.editing = true;
    inputs.values.amountText = "300";
    inputs.values.category = "Хоз";
    inputs.values.date = QDate(2026, 1, 1);
    inputs.values.point = RentalPoint{4, "Набережная", std::string("p-4")};
    // The row's employee is not in the list.
    inputs.values.employeeId = 99;
    inputs.categories = {"Расходы", "Хоз", "Реклама"};
    inputs.points = {RentalPoint{4, "Набережная", std::string("p-4")}, RentalPoint{5, "Парк", std::string("p-5")}};
    EmployeeRecord vera;
    vera.id = 3;
    vera.name = "Соколова Вера";
    EmployeeRecord blank;
    blank.id = 12;
    blank.name = " ";
    inputs.employees = {vera, blank};
    inputs.allowGeneral = true;
    return inputs;
}

// GoogleTest's fatal assertions work only in functions returning void, so a missing widget is
// reported here and null is returned. Callers that keep the pointer check it before use.
template <typename T>
T* child(QDialog& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(ExpenseEditorDialogTest, ChoicesHintsAndTheSave) {
    setAppDarkMode(false);
    // The replies are used up in order, one per save: the first is refused, the second stored.
    // There are two, so the test may press save just twice.
    std::vector<std::optional<std::string>> answers = {std::string("Выберите точку для расхода"), std::nullopt};
    std::vector<ExpenseFormValues> submitted;
    std::vector<ExpenseFormValues> remembered;
    // Both callbacks write into vectors of this test that are declared before the dialog, so they
    // are destroyed after it.
    ExpenseEditorSubmit submit = [&answers,
                                  &submitted](ExpenseFormValues values) -> QCoro::Task<std::optional<std::string>> {
        submitted.push_back(values);
        const std::optional<std::string> answer = answers.front();
        answers.erase(answers.begin());
        co_return answer;
    };
    ExpenseEditorRemember remember = [&remembered](const ExpenseFormValues& values) { remembered.push_back(values); };
    std::unique_ptr<QDialog> dialog = buildExpenseEditorDialog(editorInputs(), submit, remember);
    dialog->show();
    spinPending();
    auto* point = child<QComboBox>(*dialog, "expense-point");
    auto* hint = child<QLabel>(*dialog, "expense-point-hint");
    auto* payment = child<QComboBox>(*dialog, "expense-payment");
    auto* employee = child<QComboBox>(*dialog, "expense-employee");
    ASSERT_TRUE(point && hint && payment && employee);
    // The day as people read it, not the stored "YYYY-MM-DD".
    auto* date = child<QDateEdit>(*dialog, "expense-date");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), date->date().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(point->currentText(), QStringLiteral("Набережная"));
    EXPECT_EQ(hint->text(), QStringLiteral("Расход уменьшит наличные выбранной кассы."));
    // The missing employee shows as the first entry; a blank name as its id.
    EXPECT_EQ(employee->currentIndex(), 0);
    EXPECT_EQ(employee->itemText(0), QStringLiteral("Без сотрудника"));
    // Entry 0 is the choice without an employee, so the listed ones follow from 1: Соколова Вера
    // with id 3, then the blank name with id 12.
    EXPECT_EQ(employee->itemText(2), QStringLiteral("ID 12"));
    struct Step {
        QString point;
        QString payment;
        QString hint;
    };
    // The hint depends on the point and the payment together. The point entries are found by their
    // data, "business" for a general expense or the point's id as text, the payments by their
    // stored name. The first two rows keep the general expense and change only the payment, which
    // is enough to change the text.
    for (const Step& s : std::vector<Step>{
             {QStringLiteral("business"), QStringLiteral("Наличные"),
              QStringLiteral("Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает "
                             "наличные ни одной кассы.")},
             {QStringLiteral("business"), QStringLiteral("Карта"),
              QStringLiteral("Общий безналичный расход не уменьшает наличные касс точек.")},
             {QStringLiteral("5"), QStringLiteral("Карта"),
              QStringLiteral("Расход относится к выбранной точке; наличные не изменятся.")},
             {QString(), QStringLiteral("Карта"), QStringLiteral("Выбери точку, к которой относится расход.")}}) {
        point->setCurrentIndex(point->findData(s.point));
        payment->setCurrentIndex(payment->findData(s.payment));
        EXPECT_EQ(hint->text(), s.hint) << s.point.toStdString() << " " << s.payment.toStdString();
    }
    // The loop ended with no point chosen, so point 5 is picked again; the payment stays on
    // "Карта" from the last row, which is what the submitted values are checked for.
    point->setCurrentIndex(point->findData(QStringLiteral("5")));
    child<QLineEdit>(*dialog, "expense-amount")->setText(QStringLiteral("320,5"));
    child<QPlainTextEdit>(*dialog, "expense-comment")->setPlainText(QStringLiteral("лампы"));

    // A refusal stays on the error line with the editor open.
    child<QAbstractButton>(*dialog, "expense-save")->click();
    spinPending();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].point->id, 5);
    EXPECT_FALSE(submitted[0].general);
    // The list shows "Без сотрудника" because 99 has no entry, yet the save still carries 99: an
    // employee the user did not touch must not be lost by editing other fields.
    EXPECT_EQ(submitted[0].employeeId, 99);
    // The amount is handed over as it was typed, comma included, not as a number.
    EXPECT_EQ(submitted[0].amountText, "320,5");
    EXPECT_EQ(submitted[0].paymentType, "Карта");
    EXPECT_EQ(submitted[0].comment, "лампы");
    EXPECT_EQ(submitted[0].date, QDate(2026, 1, 1));
    auto* error = child<QLabel>(*dialog, "expense-error");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Выберите точку для расхода"));
    // The button has to work again after a refusal, or the second save below could not be made.
    EXPECT_TRUE(child<QAbstractButton>(*dialog, "expense-save")->isEnabled());
    EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("cash_expense_editor_refused_light")));

    // Another employee chosen replaces the kept one; the stored expense
    // closes the editor, which tells its values.
    employee->setCurrentIndex(1);
    child<QAbstractButton>(*dialog, "expense-save")->click();
    spinPending();
    ASSERT_EQ(submitted.size(), 2u);
    EXPECT_EQ(submitted[1].employeeId, 3);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Only the latest remembered values matter here, so the test asks for at least one call and
    // reads the last, which must hold the newly chosen employee and not 99.
    ASSERT_FALSE(remembered.empty());
    EXPECT_EQ(remembered.back().paymentType, "Карта");
    EXPECT_EQ(remembered.back().employeeId, 3);
}

// The save button carries the drawn check mark, not a desktop's icon.
TEST(ExpenseEditorDialogTest, TheSaveShowsADrawnIconInBothThemes) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The dialog is neither shown nor saved, so the callbacks are empty; only the button's
        // icon is looked at, on an editor built after the theme was set.
        std::unique_ptr<QDialog> dialog = buildExpenseEditorDialog(
            editorInputs(),
            [](ExpenseFormValues) -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; },
            [](const ExpenseFormValues&) {});
        EXPECT_TRUE(showsDrawnIcon(child<QAbstractButton>(*dialog, "expense-save")));
    }
    setAppDarkMode(false);
}

TEST(ExpenseEditorDialogTest, AnEmployeeIsOfferedNoGeneralExpenseAndTheNewEditorAddsInDark) {
    setAppDarkMode(true);
    ExpenseEditorInputs inputs = editorInputs();
    inputs.title = "Новый расход";
    inputs.editing = false;
    inputs.allowGeneral = false;
    // The general flag is set against allowGeneral, while the values still hold point 4 from the
    // shared inputs; that is the point the editor has to fall back to.
    inputs.values.general = true;
    inputs.values.employeeId.reset();
    inputs.values.amountText = "0";
    std::unique_ptr<QDialog> dialog = buildExpenseEditorDialog(
        inputs, [](ExpenseFormValues) -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; }, {});
    dialog->show();
    spinPending();
    auto* point = child<QComboBox>(*dialog, "expense-point");
    ASSERT_NE(point, nullptr);
    // findData returns -1 when no entry carries the data, so the general expense is absent from
    // the list, not merely unselected.
    EXPECT_EQ(point->findData(QStringLiteral("business")), -1);
    // A general flag left over does not count without the option.
    EXPECT_EQ(point->currentText(), QStringLiteral("Набережная"));
    EXPECT_EQ(child<QAbstractButton>(*dialog, "expense-save")->text(), QStringLiteral("Добавить расход"));
    dialog->repaint();
    EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("cash_expense_editor_dark")));
    // The mode is shared by the whole process, so it is put back to light at the end.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing

#pragma once
// The expense editor: category (from the list or typed), date, the point
// whose drawer the expense lowers (or an administrator's general expense),
// the employee, amount, payment type and comment; "Добавить расход" or
// "Сохранить расход" hands the values to the caller's save step, whose
// refusal text stays on the editor's error line.

#include "cash/shifts/screens/dialogs/expense_editor_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

// The hint below the point choice: `pointValue` is "" (none), "business"
// (the general expense) or a point's id text.
std::string expensePointHint(const std::string& pointValue, bool cashPayment);
// "Сотрудник (обязательно)" for a salary or advance category, else
// "Сотрудник (для аванса/зарплаты)".
std::string expenseEmployeeCaption(const std::string& category);
// The employee's label: the name, else "ID " + id when it is blank.
std::string expenseEmployeeLabel(const EmployeeRecord& employee);

// Edits the category list over the editor's window; answers the new list,
// or none when nothing was published or the window went away.
using ExpenseCategoriesEdit =
    std::function<QCoro::Task<std::optional<std::vector<std::string>>>(QPointer<QWidget> form)>;

struct ExpenseEditorInputs {
    std::string title;
    bool editing = false;
    ExpenseFormValues values;
    std::vector<std::string> categories;
    std::vector<RentalPoint> points;
    std::vector<EmployeeRecord> employees;
    // "Общий расход — без кассы точки" is offered (administrators).
    bool allowGeneral = false;
    // When given, "Изменить список" is offered next to the categories.
    ExpenseCategoriesEdit editCategories;
};

// Answers none when the expense was stored (the editor closes), else the
// text of the editor's error line.
using ExpenseEditorSubmit = std::function<QCoro::Task<std::optional<std::string>>(ExpenseFormValues)>;
// Told the values whenever the editor closes or submits.
using ExpenseEditorRemember = std::function<void(const ExpenseFormValues&)>;

std::unique_ptr<QDialog> buildExpenseEditorDialog(ExpenseEditorInputs inputs, ExpenseEditorSubmit submit,
                                                  ExpenseEditorRemember remember, QWidget* parent = nullptr);
QCoro::Task<void> showExpenseDialog(QPointer<QWidget> context, ExpenseEditorInputs inputs, ExpenseEditorSubmit submit,
                                    ExpenseEditorRemember remember);

}  // namespace nurv

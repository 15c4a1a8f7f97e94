#pragma once
// The expense editor's values and rules without its widgets: the title of
// an opening, the values it starts with, the checks of a save in their
// order and the text the editor shows after a refused save.

#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/store/rental_point.h"
#include "core/enums/enums_core.h"
#include "core/text/money.h"
#include "core/words/cash_category_words.h"
#include "session/records/login_record.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kExpenseNotSavedTitle = "Расход не сохранён";
inline constexpr const char* kExpenseSaveFailedText =
    "Расход не сохранён. Нажмите синхронизацию (F5) и повторите; если не получится — откройте «Управление → "
    "Диагностика».";
// A new advance on the next backend belongs to the payroll advance
// operation, which this application does not have yet.
inline constexpr const char* kAdvanceNotAvailableText =
    "Выдача аванса через расход пока недоступна в этой версии НУРВ: оформите аванс в разделе «Зарплата».";

enum class ExpenseEditorMode { plain, encashment, salary };

// What the editor holds; they outlive one opening.
struct ExpenseFormValues {
    std::string amountText = "0";
    std::string comment;
    std::string category = "Расходы";
    QDate date;
    std::optional<std::int64_t> employeeId;
    std::optional<RentalPoint> point;
    // The administrator's "Общий расход — без кассы точки".
    bool general = false;
    std::string paymentType = "Наличные";
};

// "Редактировать расход", "Выплата зарплаты", "Инкассация (изъятие
// налички)" or "Новый расход".
std::string expenseEditorTitle(bool editing, ExpenseEditorMode mode);

// The values an opening starts with: a row's own, else a new expense's
// over the values left by the last opening (a new plain expense keeps the
// last payment type; encashment and salary are paid in cash).
ExpenseFormValues initExpenseForm(const std::optional<CashOperationRecord>& row, ExpenseEditorMode mode,
                                  const ExpenseFormValues& previous, const std::vector<RentalPoint>& points,
                                  const std::optional<RentalPoint>& defaultPoint, QDate today);

// The category list is edited only where the catalog manages it, and only
// by a super administrator; never without a login.
bool canEditExpenseCategoryList(const LoginRecord* login, bool categoriesFromCatalog);

// The general flag counts only for an administrator.
bool isGeneralExpense(const LoginRecord* login, const ExpenseFormValues& values);
// None for a general expense, else the chosen point.
std::optional<RentalPoint> expensePoint(const LoginRecord* login, const ExpenseFormValues& values);
// The amount of the field (readTypedMoney); none for a text that is no amount.
std::optional<Money> expenseAmount(const ExpenseFormValues& values);
// typedPositiveMoneyRefusal with "Укажите сумму расхода" (an empty amount
// or 0), else none.
std::optional<std::string> expenseAmountRefusal(const ExpenseFormValues& values);
// The trimmed category, else "Расходы".
std::string expenseCategory(const ExpenseFormValues& values);

// A refusal: with a title it is shown as an error dialog, else on the
// status line.
struct ExpenseRefusal {
    std::string text;
    std::optional<std::string> dialogTitle;
    friend bool operator==(const ExpenseRefusal&, const ExpenseRefusal&) = default;
};

// The checks before the shift requirement, in order: a point (or an
// administrator's general expense), no general cash expense, the right of
// the section, an administrator for an edit; on the next backend a new
// advance with its employee and point (then refused: no advance operation).
std::optional<ExpenseRefusal> expenseSaveRefusal(const LoginRecord* login, const ExpenseFormValues& values,
                                                 bool editing, BackendKind backend);

// The checks of the store step, in order: the amount, the point (with a
// server id on the next backend), the payroll right of a salary, no new
// salary on the next backend, the employee of a salary or advance. Status
// line texts.
std::optional<std::string> expenseStoreRefusal(const LoginRecord* login, const ExpenseFormValues& values, bool editing,
                                               BackendKind backend, const std::vector<EmployeeRecord>& employees);

// The editor's line after a refused save: the new status text when it is
// not blank and differs from the one before, else the generic text.
std::string expenseSaveFailureText(const std::string& now, const std::string& before);

// A cash row's label: its category in Russian, else the fallback.
std::string cashRowLabel(const std::string& category, const std::string& fallback);
// A deletion question's message: the label, the amount (none when the row's
// is unreadable) and the date, the non-empty ones joined with " · ".
std::string cashRowDeletionMessage(const std::string& label, const std::optional<Money>& amount,
                                   const std::string& date);
// The message with the category, or "Расход" / "Доход".
std::string expenseDeletionMessage(const CashOperationRecord& row);
std::string incomeDeletionMessage(const CashIncomeRecord& row);
// Advance and salary payout rows are not deleted as expenses.
bool isAdvanceCashOperation(const CashOperationRecord& row);
bool isSalaryPayoutRow(const CashOperationRecord& row);

}  // namespace nurv

/*
 * Fills the expense editor's values, decides whether they may be saved, and words the refusals and
 * deletion questions, with no state kept between calls. initExpenseForm turns a stored row, or the
 * values of the last opening, into a starting form. The save checks come in two stages,
 * expenseSaveRefusal and expenseStoreRefusal; each returns at its first failed check, so the order
 * of the checks decides which text the user sees. Both stages resolve the point through
 * expensePoint and the general flag through isGeneralExpense, so they weigh a point, a flag and a
 * login in the same way.
 */
#include "cash/shifts/screens/dialogs/expense_editor_rules.h"

#include "cache/records/cash_row_tests.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/history/cash_row_records.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/cash_category_words.h"
#include "core/words/payment_type.h"
#include "navigation/workspace/section_rights.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

#include <cmath>

namespace nurv {

namespace {

// Only the value is normalized, so the words must be spelled as normalizedKey returns them. A
// missing value matches nothing.
bool oneOf(const std::optional<std::string>& value, std::initializer_list<const char*> words) {
    if (!value) return false;
    const std::string key = normalizedKey(*value);
    for (const char* word : words)
        if (key == word) return true;
    return false;
}

// A row names its point by id text or by name, and one pass accepts either, so the list order
// decides: "12" picks whichever comes first, the point with id 12 or a point named "12". A blank
// or unknown name gives none.
std::optional<RentalPoint> pointOfRow(const CashOperationRecord& row, const std::vector<RentalPoint>& points) {
    const std::string wanted = trimText(row.point_name);
    if (wanted.empty()) return std::nullopt;
    for (const RentalPoint& point : points)
        if (std::to_string(point.id) == wanted || trimText(point.name) == wanted) return point;
    return std::nullopt;
}

QDate dateOfRow(const std::string& text, QDate today) {
    const QString trimmed = QString::fromStdString(trimText(text));
    // Ten characters cut a timestamp down to its day: "2024-05-03T10:15" becomes "2024-05-03". The
    // dotted form below must match the whole trimmed text, and a text that fits neither form falls
    // back to today.
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid()) date = QDate::fromString(trimmed, QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? date : today;
}

}  // namespace

std::string expenseEditorTitle(bool editing, ExpenseEditorMode mode) {
    if (editing) return "Редактировать расход";
    if (mode == ExpenseEditorMode::salary) return "Выплата зарплаты";
    if (mode == ExpenseEditorMode::encashment) return "Инкассация (изъятие налички)";
    return "Новый расход";
}

ExpenseFormValues initExpenseForm(const std::optional<CashOperationRecord>& row, ExpenseEditorMode mode,
                                  const ExpenseFormValues& previous, const std::vector<RentalPoint>& points,
                                  const std::optional<RentalPoint>& defaultPoint, QDate today) {
    ExpenseFormValues values = previous;
    // A row overwrites every field, so nothing of the previous opening leaks into an edit.
    if (row) {
        values.amountText = formatFieldAmount(row->amount);
        values.comment = row->comment;
        values.date = dateOfRow(row->date, today);
        values.employeeId = row->employee_id;
        values.point = pointOfRow(*row, points);
        // General means the row has no point name at all. A name that matches no known point
        // leaves both the point empty and this flag false, so expenseSaveRefusal then asks for a
        // point instead of treating the row as general.
        values.general = trimText(row->point_name).empty();
        const std::string category = trimText(row->category);
        values.category = category.empty() ? std::string("Расходы") : category;
        const std::string payment = trimText(row->payment_type);
        values.paymentType = payment.empty() ? std::string("Наличные") : payment;
        return values;
    }
    values.amountText = "0";
    values.comment.clear();
    values.date = today;
    values.employeeId.reset();
    values.point = defaultPoint;
    values.general = false;
    values.category = mode == ExpenseEditorMode::salary       ? "Зарплата"
                      : mode == ExpenseEditorMode::encashment ? "Инкассация"
                                                              : "Расходы";
    // The payment type is the one field a new expense can inherit from the previous values. Salary
    // and encashment override it, and a blank one left in a plain expense becomes cash on the next
    // line.
    if (mode != ExpenseEditorMode::plain) values.paymentType = "Наличные";
    if (trimText(values.paymentType).empty()) values.paymentType = "Наличные";
    return values;
}

bool canEditExpenseCategoryList(const LoginRecord* login, bool categoriesFromCatalog) {
    return categoriesFromCatalog && login != nullptr && isSuperAdminRoleWord(login->role);
}

bool isGeneralExpense(const LoginRecord* login, const ExpenseFormValues& values) {
    return values.general && login != nullptr && isAdministratorLogin(login);
}

// An administrator's general flag wins over a point still held in the values; for anyone else the
// flag is ignored and the chosen point is returned.
std::optional<RentalPoint> expensePoint(const LoginRecord* login, const ExpenseFormValues& values) {
    if (isGeneralExpense(login, values)) return std::nullopt;
    return values.point;
}

std::optional<Money> expenseAmount(const ExpenseFormValues& values) { return readTypedAmount(values.amountText); }

std::optional<std::string> expenseAmountRefusal(const ExpenseFormValues& values) {
    return typedPositiveMoneyRefusal(values.amountText, "Укажите сумму расхода");
}

std::string expenseCategory(const ExpenseFormValues& values) {
    const std::string category = trimText(values.category);
    return category.empty() ? std::string("Расходы") : category;
}

std::optional<ExpenseRefusal> expenseSaveRefusal(const LoginRecord* login, const ExpenseFormValues& values,
                                                 bool editing, BackendKind backend) {
    const bool general = isGeneralExpense(login, values);
    const std::optional<RentalPoint> point = expensePoint(login, values);
    if (!point && !general) return ExpenseRefusal{"Выбери точку расхода / кассу.", std::string(kExpenseNotSavedTitle)};
    const std::string payment = trimText(values.paymentType);
    // A blank payment type counts as cash here, just as initExpenseForm reads it, so leaving it
    // empty does not get a general expense past this check.
    if (general && isCashPaymentMethod(payment.empty() ? std::string("Наличные") : payment))
        return ExpenseRefusal{
            "Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает "
            "наличные ни одной кассы.",
            std::string(kExpenseNotSavedTitle)};
    if (editing && !canEditInSection(login, "cash"))
        return ExpenseRefusal{"Нет права «Изменение» в разделе «Касса»", std::nullopt};
    if (!editing && !canCreateInSection(login, "cash"))
        return ExpenseRefusal{"Нет права «Создание» в разделе «Касса»", std::nullopt};
    // Editing needs both the section right tested above and an administrator login; the right
    // alone is not enough.
    if (editing && !(login != nullptr && isAdministratorLogin(login)))
        return ExpenseRefusal{"Изменять расходы может только администратор или суперадминистратор", std::nullopt};
    if (!editing && backend == BackendKind::next && isAdvanceCategoryText(expenseCategory(values))) {
        if (!values.employeeId) return ExpenseRefusal{"Выберите сотрудника для аванса", std::nullopt};
        // A missing point without the general flag was refused at the top, so this is reached only
        // by a general expense paid by something other than cash.
        if (!point) return ExpenseRefusal{"Выберите точку выдачи аванса", std::nullopt};
        return ExpenseRefusal{kAdvanceNotAvailableText, std::nullopt};
    }
    return std::nullopt;
}

std::optional<std::string> expenseStoreRefusal(const LoginRecord* login, const ExpenseFormValues& values, bool editing,
                                               BackendKind backend, const std::vector<EmployeeRecord>& employees) {
    if (std::optional<std::string> refusal = expenseAmountRefusal(values)) return refusal;
    const std::optional<RentalPoint> point = expensePoint(login, values);
    // The server id matters only on the next backend; on another backend a point with a blank
    // external_id passes.
    const bool withoutServerId =
        point && backend == BackendKind::next && trimText(point->external_id.value_or("")).empty();
    if ((!point && !isGeneralExpense(login, values)) || withoutServerId)
        return std::string("Выберите точку для расхода");
    const std::string category = expenseCategory(values);
    const bool salary = isSalaryExpenseCategory(category);
    const bool advance = isAdvanceCategoryText(category);
    if (salary && !canManagePayroll(login)) return std::string("Нет права на выплату зарплаты");
    if (salary && !editing && backend == BackendKind::next)
        return std::string("Новая выплата зарплаты создаётся только в разделе «Зарплата» по серверному расчёту");
    // The employee must be in the given list, not merely chosen: an id that is absent from the
    // list, or an empty list, counts as no employee. Categories other than salary and advance
    // ignore the result.
    bool employeeFound = false;
    for (const EmployeeRecord& employee : employees)
        employeeFound = employeeFound || (values.employeeId && employee.id == *values.employeeId);
    if (salary && !employeeFound) return std::string("Выберите сотрудника для выплаты зарплаты");
    if (advance && !employeeFound) return std::string("Выберите сотрудника для аванса");
    return std::nullopt;
}

std::string expenseSaveFailureText(const std::string& now, const std::string& before) {
    const std::string current = trimText(now);
    // A status text equal to the earlier one may be left over from before the save, so it is not
    // taken as the reason. With "Готово" before and "Готово " after, trimming makes them equal and
    // the generic text is returned.
    if (!current.empty() && current != trimText(before)) return current;
    return kExpenseSaveFailedText;
}

std::string cashRowLabel(const std::string& category, const std::string& fallback) {
    const std::string label = localizeCashCategoryLabel(category);
    return label.empty() ? fallback : label;
}

std::string cashRowDeletionMessage(const std::string& label, const std::optional<Money>& amount,
                                   const std::string& date) {
    std::string message = label;
    if (amount) message += " · " + formatRublesExact(*amount);
    // The day as the journal beside the question writes it.
    const std::string day = trimText(date);
    // A date that cannot be parsed is shown as the row holds it, and a blank one is left out
    // together with its separator. With neither amount nor date the message is the label alone.
    if (const std::optional<Instant> at = parseFlexibleDate(std::string_view(day)))
        message += " · " + formatDateDayMonthYear(at->toLocal());
    else if (!day.empty())
        message += " · " + day;
    return message;
}

std::string expenseDeletionMessage(const CashOperationRecord& row) {
    return cashRowDeletionMessage(cashRowLabel(row.category, "Расход"), row.amount, row.date);
}

std::string incomeDeletionMessage(const CashIncomeRecord& row) {
    return cashRowDeletionMessage(cashRowLabel(row.category, "Доход"), row.amount, row.date);
}

// The entity type decides, not the category: a row whose category reads as an advance but whose
// entity type is missing is not one here. isSalaryPayoutRow works the same way.
bool isAdvanceCashOperation(const CashOperationRecord& row) {
    return oneOf(row.entity_type, {"payroll_advance", "salary_advance", "employee_advance"});
}

bool isSalaryPayoutRow(const CashOperationRecord& row) {
    return oneOf(row.entity_type, {"salary_payout", "payroll_payout", "salary_payment"});
}

}  // namespace nurv

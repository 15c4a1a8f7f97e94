/*
 * Maps rows to shift, expense and income records, field by field. The short helpers join the
 * lookup of a key with one coercion rule, and the parsers pick the rule for each field. No row is
 * rejected: a missing or unreadable value becomes a default or stays absent, so callers that need
 * a real id must check for it themselves.
 */
#include "cache/server_cash_rows.h"

#include "cache/row_value_rules.h"
#include "core/value_text_form.h"
#include "core/lenient_values.h"

namespace nurv {

namespace {

std::string text(const Json& row, const char* key) { return valueTextForm(rowValue(row, key)); }
// Keeps a null apart from an empty text, a difference the plain text helper above cannot express
// in its result type.
std::optional<std::string> textOrAbsent(const Json& row, const char* key) { return coerceRowTextOrNull(rowValue(row, key)); }
double amount(const Json& row, const char* key) { return toDoubleLenient(rowValue(row, key)); }
std::optional<std::int64_t> optionalInteger(const Json& row, const char* key) {
    return coerceRowIntegerOrNullLenient(rowValue(row, key));
}

}  // namespace

EmployeeShiftRecord parseShiftRow(const Json& row) {
    EmployeeShiftRecord shift;
    // A missing id becomes 0 and raises no error, whereas employee_id below stays absent when it
    // is null or blank.
    shift.id = coerceRowIntegerLenient(rowValue(row, "id"));
    shift.employee_id = optionalInteger(row, "employee_id");
    shift.employee_name = text(row, "employee_name");
    shift.point_name = text(row, "point_name");
    shift.date = text(row, "date");
    shift.status = text(row, "status");
    shift.salary_per_shift = amount(row, "salary_per_shift");
    shift.started_at = textOrAbsent(row, "started_at");
    shift.completed_at = textOrAbsent(row, "completed_at");
    shift.schedule_source = text(row, "schedule_source");
    shift.cash_start = amount(row, "cash_start");
    shift.cash_end = amount(row, "cash_end");
    shift.cash_expected = amount(row, "cash_expected");
    // Accepts true, any nonzero number and the words of coerceRowBool, "да" among them; null means
    // not closed.
    shift.is_cash_closed = coerceRowBool(rowValue(row, "is_cash_closed"));
    // "local_ref" is used only when "local_shift_id" is missing or null. An empty text there is
    // kept as the reference.
    shift.local_shift_id = coerceRowTextOrNull(rowValueOr(row, "local_shift_id", "local_ref"));
    shift.local_state = text(row, "local_state");
    return shift;
}

CashOperationRecord parseExpenseRow(const Json& row) {
    CashOperationRecord expense;
    expense.id = coerceRowIntegerLenient(rowValue(row, "id"));
    expense.date = text(row, "date");
    expense.category = text(row, "category");
    expense.amount = amount(row, "amount");
    expense.comment = text(row, "comment");
    // The default applies to null alone; an empty text stays empty. parseIncomeRow has no such
    // default for its payment type.
    expense.payment_type = coerceRowText(rowValue(row, "payment_type"), "Наличные");
    expense.point_name = text(row, "point_name");
    expense.employee_id = optionalInteger(row, "employee_id");
    expense.actor_name = text(row, "actor_name");
    expense.local_expense_id = coerceRowTextOrNull(rowValueOr(row, "local_expense_id", "local_ref"));
    expense.entity_type = textOrAbsent(row, "entity_type");
    expense.entity_id = textOrAbsent(row, "entity_id");
    // Kept as text, so the integer 12 becomes "12". When "shift_id" is null the value of
    // "local_shift_id" takes its place, so this field can hold either reference and doesn't tell
    // which.
    expense.shift_id = coerceRowTextOrNull(rowValueOr(row, "shift_id", "local_shift_id"));
    expense.shift_date = textOrAbsent(row, "shift_date");
    expense.shift_employee_id = optionalInteger(row, "shift_employee_id");
    expense.shift_employee_name = text(row, "shift_employee_name");
    expense.local_state = text(row, "local_state");
    return expense;
}

CashIncomeRecord parseIncomeRow(const Json& row) {
    CashIncomeRecord income;
    income.id = coerceRowIntegerLenient(rowValue(row, "id"));
    income.date = text(row, "date");
    income.category = text(row, "category");
    income.amount = amount(row, "amount");
    income.payment_type = text(row, "payment_type");
    income.point_name = text(row, "point_name");
    income.employee_id = optionalInteger(row, "employee_id");
    income.comment = text(row, "comment");
    income.actor_name = text(row, "actor_name");
    // The same order as for expenses: the specific key first, "local_ref" only when that is null.
    income.local_income_id = coerceRowTextOrNull(rowValueOr(row, "local_income_id", "local_ref"));
    income.entity_type = textOrAbsent(row, "entity_type");
    income.entity_id = textOrAbsent(row, "entity_id");
    income.local_state = text(row, "local_state");
    return income;
}

}  // namespace nurv

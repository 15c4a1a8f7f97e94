/*
 * Turns one JSON row of a shift, an expense or an income into a typed record. The three readers
 * are independent: each starts from a default record, fills it key by key through the shared row
 * value rules and returns it by value, so no state passes between calls. Within a reader no field
 * depends on one read before it, so the order of the lines carries no meaning.
 */
#include "cache/records/server_rows/server_cash_rows.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

// Keeps "no value" apart from 0, so a row without an employee is not tied to an employee numbered
// 0.
std::optional<std::int64_t> optionalInteger(const Json& row, const char* key) {
    return coerceRowIntegerOrNullLenient(rowValue(row, key));
}

}  // namespace

EmployeeShiftRecord parseShiftRow(const Json& row) {
    EmployeeShiftRecord shift;
    shift.id = coerceRowIntegerLenient(rowValue(row, "id"));
    shift.employee_id = optionalInteger(row, "employee_id");
    shift.employee_name = rowText(row, "employee_name");
    shift.point_name = rowText(row, "point_name");
    shift.date = rowText(row, "date");
    shift.status = rowText(row, "status");
    shift.salary_per_shift = rowMoney(row, "salary_per_shift");
    shift.started_at = rowTextOrNull(row, "started_at");
    shift.completed_at = rowTextOrNull(row, "completed_at");
    shift.schedule_source = rowText(row, "schedule_source");
    shift.cash_start = rowMoney(row, "cash_start");
    shift.cash_end = rowMoney(row, "cash_end");
    shift.cash_expected = rowMoney(row, "cash_expected");
    shift.is_cash_closed = coerceRowBool(rowValue(row, "is_cash_closed"));
    // local_ref is the shared second name of a row's local id: the expense and income readers fall
    // back to it in the same way for local_expense_id and local_income_id.
    shift.local_shift_id = coerceRowTextOrNull(rowValueOr(row, "local_shift_id", "local_ref"));
    shift.local_state = rowText(row, "local_state");
    return shift;
}

CashOperationRecord parseExpenseRow(const Json& row) {
    CashOperationRecord expense;
    expense.id = coerceRowIntegerLenient(rowValue(row, "id"));
    expense.date = rowText(row, "date");
    expense.category = rowText(row, "category");
    expense.amount = rowMoney(row, "amount");
    expense.comment = rowText(row, "comment");
    expense.payment_type = coerceRowText(rowValue(row, "payment_type"), "Наличные");
    expense.point_name = rowText(row, "point_name");
    expense.employee_id = optionalInteger(row, "employee_id");
    expense.actor_name = rowText(row, "actor_name");
    expense.local_expense_id = coerceRowTextOrNull(rowValueOr(row, "local_expense_id", "local_ref"));
    expense.entity_type = rowTextOrNull(row, "entity_type");
    expense.entity_id = rowTextOrNull(row, "entity_id");
    // Read as text, unlike the employee ids, because one field has to hold either a shift_id or,
    // when that is absent, a local_shift_id.
    expense.shift_id = coerceRowTextOrNull(rowValueOr(row, "shift_id", "local_shift_id"));
    expense.shift_date = rowTextOrNull(row, "shift_date");
    // The shift's employee comes from keys of its own; neither this id nor employee_id fills in
    // for the other when one is absent.
    expense.shift_employee_id = optionalInteger(row, "shift_employee_id");
    expense.shift_employee_name = rowText(row, "shift_employee_name");
    expense.local_state = rowText(row, "local_state");
    return expense;
}

CashIncomeRecord parseIncomeRow(const Json& row) {
    CashIncomeRecord income;
    income.id = coerceRowIntegerLenient(rowValue(row, "id"));
    income.date = rowText(row, "date");
    income.category = rowText(row, "category");
    income.amount = rowMoney(row, "amount");
    income.payment_type = rowText(row, "payment_type");
    income.point_name = rowText(row, "point_name");
    income.employee_id = optionalInteger(row, "employee_id");
    income.comment = rowText(row, "comment");
    income.actor_name = rowText(row, "actor_name");
    income.local_income_id = coerceRowTextOrNull(rowValueOr(row, "local_income_id", "local_ref"));
    income.entity_type = rowTextOrNull(row, "entity_type");
    income.entity_id = rowTextOrNull(row, "entity_id");
    income.local_state = rowText(row, "local_state");
    return income;
}

}  // namespace nurv

/*
 * Builds a CashOperationRecord from one cached row, column by column. Plain texts and the id go
 * through the strict readers, nullable columns through their OrNull forms, and the amount through
 * rowMoney. The record stays local until the return, so when a reader throws the caller gets no
 * half-filled expense.
 */
#include "cache/records/expense_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"

namespace nurv {

CashOperationRecord cashOperationRecordFromRow(const Json& row) {
    CashOperationRecord expense;
    expense.id = strictRowInteger(row, "id");
    expense.date = strictRowText(row, "date");
    expense.category = strictRowText(row, "category");
    expense.amount = rowMoney(row, "amount");
    expense.comment = strictRowText(row, "comment");
    // The fallback repeats the word in the struct's initialiser; change both together.
    expense.payment_type = strictRowText(row, "payment_type", "Наличные");
    expense.point_name = strictRowText(row, "point_name");
    expense.employee_id = strictRowIntegerOrNull(row, "employee_id");
    expense.actor_name = strictRowText(row, "actor_name");
    expense.local_expense_id = strictRowTextOrNull(row, "local_expense_id");
    expense.entity_type = strictRowTextOrNull(row, "entity_type");
    expense.entity_id = strictRowTextOrNull(row, "entity_id");
    expense.shift_id = strictRowTextOrNull(row, "shift_id");
    expense.shift_date = strictRowTextOrNull(row, "shift_date");
    expense.shift_employee_id = strictRowIntegerOrNull(row, "shift_employee_id");
    expense.shift_employee_name = strictRowText(row, "shift_employee_name");
    expense.local_state = strictRowText(row, "local_state");
    // occurred_at, modified_by_name and correction_note are not read here and keep their defaults.
    return expense;
}

}  // namespace nurv

/*
 * Copies one cached row into a CashIncomeRecord, field by field, with strict readers for texts and
 * integers and rowMoney for the amount. A reader that throws ends the whole read.
 */
#include "cache/records/income_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"

namespace nurv {

CashIncomeRecord cashIncomeRecordFromRow(const Json& row) {
    CashIncomeRecord income;
    income.id = strictRowInteger(row, "id");
    income.date = strictRowText(row, "date");
    income.category = strictRowText(row, "category");
    income.amount = rowMoney(row, "amount");
    // Read without a fallback word, unlike in the expense reader, so cash is not assumed.
    income.payment_type = strictRowText(row, "payment_type");
    income.point_name = strictRowText(row, "point_name");
    income.employee_id = strictRowIntegerOrNull(row, "employee_id");
    income.comment = strictRowText(row, "comment");
    income.actor_name = strictRowText(row, "actor_name");
    income.local_income_id = strictRowTextOrNull(row, "local_income_id");
    income.entity_type = strictRowTextOrNull(row, "entity_type");
    income.entity_id = strictRowTextOrNull(row, "entity_id");
    income.local_state = strictRowText(row, "local_state");
    // The row does not supply occurred_at, modified_by_name or correction_note; they stay null or
    // empty.
    return income;
}

}  // namespace nurv

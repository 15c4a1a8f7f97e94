#pragma once
// Lenient readers of legacy server rows (and rows legacy features assemble,
// such as an expense stored before it is delivered) into shift, expense and
// income records; they never fail on a value.

#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/shift_record.h"
#include "core/base/json.h"

namespace nurv {

EmployeeShiftRecord parseShiftRow(const Json& row);
// An expense without a payment type is a cash expense ("Наличные").
CashOperationRecord parseExpenseRow(const Json& row);
// An income without a payment type keeps the empty text.
CashIncomeRecord parseIncomeRow(const Json& row);

}  // namespace nurv

#pragma once
// The tests of single expense and income records that the cash totals and
// the reports share: encashments, deposit returns, deposits.

#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"

namespace nurv {

// The category alone is an encashment word.
bool isEncashmentOperation(const CashOperationRecord& expense);
// Category and comment name the return of a rental deposit.
bool isRentalDepositExpense(const CashOperationRecord& expense);
// Neither an encashment nor a deposit return.
bool isOrdinaryExpense(const CashOperationRecord& expense);
// A cash or rental deposit by its entity type, else by the deposit words of
// category and comment.
bool isDepositOperation(const CashIncomeRecord& income);

}  // namespace nurv

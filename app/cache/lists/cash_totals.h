#pragma once
// The totals of one cash list: business expenses, income without deposits,
// the cash sums and the encashment sum.

#include "cache/lists/cash_list_records.h"

#include <vector>

namespace nurv {

CashTotals computeCashTotals(const std::vector<CashOperationRecord>& expenses,
                             const std::vector<CashIncomeRecord>& incomes);

}  // namespace nurv

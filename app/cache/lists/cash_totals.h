#pragma once
// The totals of one cash list: business expenses, income without deposits,
// the cash sums and the encashment sum; and the expense categories of a list.

#include "cache/lists/cash_list_records.h"

#include <cstdint>
#include <vector>

namespace nurv {

// The totals add the rows' Money, each read to the kopeck where the row was
// read, so that no long list drifts by a kopeck.
CashTotals computeCashTotals(std::vector<CashOperationRecord> expenses, std::vector<CashIncomeRecord> incomes);

// Sets the bundle's five totals and its balance (income total minus expense
// total) from the totals.
void setCashBundleTotals(CashListBundle& bundle, const CashTotals& totals);

// The distinct trimmed non-empty categories of the expenses, sorted by
// UTF-16 code units and numbered from 1.
std::vector<NamedItem> numberedExpenseCategories(const std::vector<CashOperationRecord>& expenses);

}  // namespace nurv

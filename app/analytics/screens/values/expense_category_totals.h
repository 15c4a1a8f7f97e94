#pragma once
// The period's expenses per category for the expenses panel, and the cash
// collected (encashments) for the indicator cards.

#include "cache/records/expense_record.h"
#include "core/text/money.h"

#include <string>
#include <vector>

namespace nurv {

struct ExpenseCategoryTotal {
    std::string category;
    Money amount;
};

struct ExpenseCategoryTotals {
    std::vector<ExpenseCategoryTotal> entries;  // largest first
    Money sum;
};

// Operating expenses only (no encashment, no rental deposit movement), keyed
// by the trimmed category, "Без категории" when blank.
ExpenseCategoryTotals computeExpenseCategoryTotals(const std::vector<CashOperationRecord>& expenses);
// The sum of the encashment rows.
Money encashmentTotal(const std::vector<CashOperationRecord>& expenses);
// amount / sum when sum > 0, else 0.
double expenseShare(Money amount, Money sum);

}  // namespace nurv

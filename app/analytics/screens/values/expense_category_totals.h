#pragma once
// The period's expenses per category for the expenses panel, and the cash
// collected (encashments) for the indicator cards.

#include "cache/records/expense_record.h"

#include <string>
#include <vector>

namespace nurv {

struct ExpenseCategoryTotal {
    std::string category;
    double amount = 0;  // roubles
};

struct ExpenseCategoryTotals {
    std::vector<ExpenseCategoryTotal> entries;  // largest first
    double sum = 0;
};

// Operating expenses only (no encashment, no rental deposit movement), keyed
// by the trimmed category, "Без категории" when blank.
ExpenseCategoryTotals computeExpenseCategoryTotals(const std::vector<CashOperationRecord>& expenses);
// The sum of the encashment rows.
double encashmentTotal(const std::vector<CashOperationRecord>& expenses);
// amount / sum when sum > 0, else 0.
double expenseShare(double amount, double sum);

}  // namespace nurv

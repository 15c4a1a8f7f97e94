#include "analytics/screens/values/expense_category_totals.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"

#include <algorithm>
#include <unordered_map>

namespace nurv {

ExpenseCategoryTotals computeExpenseCategoryTotals(const std::vector<CashOperationRecord>& expenses) {
    ExpenseCategoryTotals totals;
    std::unordered_map<std::string, std::size_t> index;
    for (const CashOperationRecord& row : expenses) {
        if (!isOrdinaryExpense(row)) continue;
        std::string key = trimText(row.category);
        if (key.empty()) key = "Без категории";
        auto [it, added] = index.emplace(key, totals.entries.size());
        if (added) totals.entries.push_back({std::move(key), 0});
        totals.entries[it->second].amount += row.amount;
    }
    std::stable_sort(totals.entries.begin(), totals.entries.end(),
                     [](const ExpenseCategoryTotal& a, const ExpenseCategoryTotal& b) { return a.amount > b.amount; });
    for (const ExpenseCategoryTotal& entry : totals.entries) totals.sum += entry.amount;
    return totals;
}

double encashmentTotal(const std::vector<CashOperationRecord>& expenses) {
    double sum = 0;
    for (const CashOperationRecord& row : expenses) {
        if (isEncashmentOperation(row)) sum += row.amount;
    }
    return sum;
}

double expenseShare(double amount, double sum) { return sum > 0 ? amount / sum : 0; }

}  // namespace nurv

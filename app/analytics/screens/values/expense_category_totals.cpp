#include "analytics/screens/values/expense_category_totals.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <unordered_map>

namespace nurv {

ExpenseCategoryTotals computeExpenseCategoryTotals(const std::vector<CashOperationRecord>& expenses) {
    ExpenseCategoryTotals totals;
    std::vector<MoneySum> sums;
    std::unordered_map<std::string, std::size_t> index;
    for (const CashOperationRecord& row : expenses) {
        if (!isOrdinaryExpense(row)) continue;
        std::string key = trimText(row.category);
        if (key.empty()) key = "Без категории";
        auto [it, added] = index.emplace(key, totals.entries.size());
        if (added) {
            totals.entries.push_back({std::move(key), 0});
            sums.emplace_back();
        }
        sums[it->second] += row.amount;
        totals.entries[it->second].amount = sums[it->second].money();
    }
    std::stable_sort(totals.entries.begin(), totals.entries.end(),
                     [](const ExpenseCategoryTotal& a, const ExpenseCategoryTotal& b) { return a.amount > b.amount; });
    MoneySum sum;
    for (const ExpenseCategoryTotal& entry : totals.entries) sum += entry.amount;
    totals.sum = sum.money();
    return totals;
}

double encashmentTotal(const std::vector<CashOperationRecord>& expenses) {
    MoneySum sum;
    for (const CashOperationRecord& row : expenses) {
        if (isEncashmentOperation(row)) sum += row.amount;
    }
    return sum.money();
}

double expenseShare(double amount, double sum) { return sum > 0 ? amount / sum : 0; }

}  // namespace nurv

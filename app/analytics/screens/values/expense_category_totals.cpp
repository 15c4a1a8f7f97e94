#include "analytics/screens/values/expense_category_totals.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <unordered_map>

namespace nurv {

ExpenseCategoryTotals computeExpenseCategoryTotals(const std::vector<CashOperationRecord>& expenses) {
    ExpenseCategoryTotals totals;
    std::vector<Money> sums;
    std::unordered_map<std::string, std::size_t> index;
    for (const CashOperationRecord& row : expenses) {
        if (!isOrdinaryExpense(row)) continue;
        std::string key = trimText(row.category);
        if (key.empty()) key = "Без категории";
        auto [it, added] = index.emplace(key, totals.entries.size());
        if (added) {
            totals.entries.push_back({std::move(key), Money()});
            sums.emplace_back();
        }
        sums[it->second] += row.amount;
        totals.entries[it->second].amount = sums[it->second];
    }
    std::stable_sort(totals.entries.begin(), totals.entries.end(),
                     [](const ExpenseCategoryTotal& a, const ExpenseCategoryTotal& b) { return a.amount > b.amount; });
    Money sum;
    for (const ExpenseCategoryTotal& entry : totals.entries) sum += entry.amount;
    totals.sum = sum;
    return totals;
}

Money encashmentTotal(const std::vector<CashOperationRecord>& expenses) {
    Money sum;
    for (const CashOperationRecord& row : expenses) {
        if (isEncashmentOperation(row)) sum += row.amount;
    }
    return sum;
}

double expenseShare(Money amount, Money sum) { return sum.isPositive() ? amount.roubles() / sum.roubles() : 0; }

}  // namespace nurv

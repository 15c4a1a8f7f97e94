#include "cache/lists/cash_totals.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/words/payment_type.h"

#include <set>

namespace nurv {

CashTotals computeCashTotals(const std::vector<CashOperationRecord>& expenses,
                             const std::vector<CashIncomeRecord>& incomes) {
    CashTotals totals;
    for (const CashOperationRecord& expense : expenses) {
        if (isOrdinaryExpense(expense)) {
            totals.business_expenses.push_back(expense);
            totals.expense_total += expense.amount;
        }
        if (isCashPaymentMethod(expense.payment_type)) totals.cash_expense_total += expense.amount;
        if (isEncashmentOperation(expense)) totals.encashment_total += expense.amount;
    }
    for (const CashIncomeRecord& income : incomes) {
        if (!isDepositOperation(income)) totals.income_total += income.amount;
        if (isCashPaymentMethod(income.payment_type)) totals.cash_income_total += income.amount;
    }
    return totals;
}

void setCashBundleTotals(CashListBundle& bundle, const CashTotals& totals) {
    bundle.income_total = totals.income_total;
    bundle.expense_total = totals.expense_total;
    bundle.cash_income_total = totals.cash_income_total;
    bundle.cash_expense_total = totals.cash_expense_total;
    bundle.encashment_total = totals.encashment_total;
    bundle.balance = totals.income_total - totals.expense_total;
}

std::vector<NamedItem> numberedExpenseCategories(const std::vector<CashOperationRecord>& expenses) {
    std::set<std::string, Utf16Less> names;
    for (const CashOperationRecord& expense : expenses) {
        std::string name = trimText(expense.category);
        if (!name.empty()) names.insert(std::move(name));
    }
    std::vector<NamedItem> categories;
    for (const std::string& name : names) {
        categories.push_back({static_cast<std::int64_t>(categories.size()) + 1, name});
    }
    return categories;
}

}  // namespace nurv

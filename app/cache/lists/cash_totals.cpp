#include "cache/lists/cash_totals.h"

#include "cache/records/cash_row_tests.h"
#include "core/words/payment_type.h"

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

}  // namespace nurv

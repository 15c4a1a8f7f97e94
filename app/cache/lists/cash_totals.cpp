/*
 * Sums a cash list in whole kopecks, copies the sums into the screen bundle and numbers the
 * expense categories. One row can count in several totals, since the tests for business, cash and
 * encashment are made independently of each other.
 */
#include "cache/lists/cash_totals.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/payment_type.h"

#include <cmath>
#include <set>

namespace nurv {

CashTotals computeCashTotals(std::vector<CashOperationRecord> expenses, std::vector<CashIncomeRecord> incomes) {
    // Comes before the sums, which rely on each row being in its proper list. Both lists are taken
    // by value, so the caller's own stay as they were.
    putCorrectionRowsOnTheirSide(incomes, expenses);
    CashTotals totals;
    std::int64_t expense = 0;
    std::int64_t cashExpense = 0;
    std::int64_t encashment = 0;
    std::int64_t income = 0;
    std::int64_t cashIncome = 0;
    for (const CashOperationRecord& row : expenses) {
        const std::int64_t kopecks = row.amount.kopecks();
        if (isOrdinaryExpense(row)) {
            totals.business_expenses.push_back(row);
            expense += kopecks;
        }
        if (isCashPaymentMethod(row.payment_type)) cashExpense += kopecks;
        if (isEncashmentOperation(row)) encashment += kopecks;
    }
    for (const CashIncomeRecord& row : incomes) {
        const std::int64_t kopecks = row.amount.kopecks();
        // A cash deposit of 2000 adds to the cash income but not to the income total.
        if (!isDepositOperation(row)) income += kopecks;
        if (isCashPaymentMethod(row.payment_type)) cashIncome += kopecks;
    }
    totals.income_total = Money::fromKopecks(income);
    totals.expense_total = Money::fromKopecks(expense);
    totals.cash_income_total = Money::fromKopecks(cashIncome);
    totals.cash_expense_total = Money::fromKopecks(cashExpense);
    totals.encashment_total = Money::fromKopecks(encashment);
    return totals;
}

void setCashBundleTotals(CashListBundle& bundle, const CashTotals& totals) {
    bundle.income_total = totals.income_total;
    bundle.expense_total = totals.expense_total;
    bundle.cash_income_total = totals.cash_income_total;
    bundle.cash_expense_total = totals.cash_expense_total;
    bundle.encashment_total = totals.encashment_total;
    // Built from the totals without deposits and encashment, so it is not the cash in the drawer.
    bundle.balance = totals.income_total - totals.expense_total;
}

std::vector<NamedItem> numberedExpenseCategories(const std::vector<CashOperationRecord>& expenses) {
    std::set<std::string, Utf16Less> names;
    for (const CashOperationRecord& expense : expenses) {
        // Trimming before the insert makes "Rent" and " Rent " one category.
        std::string name = trimText(expense.category);
        if (!name.empty()) names.insert(std::move(name));
    }
    std::vector<NamedItem> categories;
    for (const std::string& name : names) {
        // The size is read before the push, so the first category gets 1.
        categories.push_back({static_cast<std::int64_t>(categories.size()) + 1, name});
    }
    return categories;
}

}  // namespace nurv

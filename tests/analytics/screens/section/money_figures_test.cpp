// The analytics section's money figures against amounts whose exact sums
// end in ,50 or come from ,005: each is added in kopecks with one rounding
// at the end (in doubles 0,10 + 0,20 is 0,30000000000000004 and
// 19 783,51 - 5 195,01 lands below its ,50).

#include "analytics/screens/panels/bank_accounts_panel.h"
#include "analytics/screens/values/drilldown_rows.h"
#include "analytics/screens/values/expense_category_totals.h"
#include "analytics/screens/values/period_judgement.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "section_values.h"

namespace nurv::testing {
namespace {

// The amounts in roubles and their exact sum as it must come out, also in roubles.
struct MoneyCase {
    std::vector<double> amounts;
    double sum;
};

const std::vector<MoneyCase>& moneyCases() {
    static const std::vector<MoneyCase> cases = {
        {{0.1, 0.2}, 0.3},
        {{0.7, 0.1, 0.1, 0.1}, 1.0},
        {{1.005, 1.005}, 2.02},
        {{19783.51, 0.49, 0.5}, 19784.5},
    };
    return cases;
}

TEST(AnalyticsMoneyFigures, ExpenseCategoriesEncashmentAndBankTotalsAreExact) {
    for (const MoneyCase& c : moneyCases()) {
        std::vector<CashOperationRecord> rows;
        BankAccountsState state;
        for (const double amount : c.amounts) {
            // Each amount goes in twice, as rent and as encashment, to show that the two are kept
            // apart. The category totals must come to the sum once, not double, and the encashment
            // total must pick up its own rows alone.
            rows.push_back(expense("Аренда", amount));
            rows.push_back(expense("Инкассация", amount));
            state.accounts.push_back({"40702",
                                      "Основной",
                                      {Money::fromRoubles(amount)},
                                      {Money::fromRoubles(amount)},
                                      {Money::fromRoubles(amount)}});
        }
        const ExpenseCategoryTotals totals = computeExpenseCategoryTotals(rows);
        // One entry for two categories fed in: encashment isn't listed as an expense category.
        ASSERT_EQ(totals.entries.size(), 1u);
        // Compared for equality instead of within a tolerance, so a stray last digit from adding
        // doubles fails the test.
        EXPECT_EQ(totals.entries[0].amount.roubles(), c.sum) << c.sum;
        EXPECT_EQ(totals.sum.roubles(), c.sum) << c.sum;
        EXPECT_EQ(encashmentTotal(rows).roubles(), c.sum) << c.sum;
        const BankAccountTotals bank = bankAccountTotals(state);
        EXPECT_EQ(bank.balance.roubles(), c.sum) << c.sum;
        EXPECT_EQ(bank.income.roubles(), c.sum) << c.sum;
        EXPECT_EQ(bank.expense.roubles(), c.sum) << c.sum;
    }
}

TEST(AnalyticsMoneyFigures, ProfitOtherIncomeAndTheAverageCheckAreExact) {
    const struct {
        double income, expense, rentals, repairs;
        std::int64_t checks;
        double profit, other, average;
    } cases[] = {
        {19783.51, 5195.01, 0.1, 0.2, 1, 14588.5, 19783.21, 0.3},
        {0.3, 0.1, 0.1, 0.1, 2, 0.2, 0.1, 0.1},
        // 10,01 over 2 is 5,005: rounded once, up.
        {100.5, 100.005, 10.005, 0, 2, 0.49, 90.49, 5.01},
        {8827.1, 24256.6, 0, 0, 0, -15429.5, 8827.1, 0},
    };
    for (const auto& c : cases) {
        ReportSnapshot s;
        s.income_total = Money::fromRoubles(c.income);
        s.expense_total = Money::fromRoubles(c.expense);
        s.rental_revenue = Money::fromRoubles(c.rentals);
        s.repair_paid = Money::fromRoubles(c.repairs);
        s.rental_count = c.checks;
        EXPECT_EQ(drilldownResultLines(s)[1].second, Money::fromRoubles(c.profit)) << c.income;
        EXPECT_EQ(drilldownRevenueLines(s).back().second, Money::fromRoubles(c.other)) << c.income;
        EXPECT_EQ(averageRentalRepairCheck(s), Money::fromRoubles(c.average)) << c.income;
        // The same snapshot stands on both sides, so the total must match in both columns and
        // agree with the profit line of the drilldown, which gets it through another function.
        const std::vector<ComparisonMetric> metrics = comparisonMetrics(s, s);
        EXPECT_EQ(metrics[2].current, Money::fromRoubles(c.profit).kopecks()) << c.income;
        EXPECT_EQ(metrics[2].previous, Money::fromRoubles(c.profit).kopecks()) << c.income;
    }
}

}  // namespace
}  // namespace nurv::testing

/*
 * Adds up the month rows, then derives the margin from the finished totals, so each month weighs
 * by its revenue.
 */
#include "analytics/workbook/financial_overview_totals.h"

namespace nurv {

FinancialOverviewTotals financialOverviewTotals(const FinancialWorkbookData& data) {
    FinancialOverviewTotals t;
    for (const FinancialMonthRow& m : data.months) {
        t.totalRevenue += m.revenue_minor;
        t.totalOperatingExpense += m.operating_expense_minor;
        t.totalPayroll += m.payroll_minor;
        t.totalOperatingProfit += m.operating_profit_minor;
        t.totalCapex += m.capex_minor;
        t.totalNetCashFlow += m.net_cash_flow_minor;
    }
    // The casts keep the fraction: profit 250 on revenue 1000 gives 0.25. A loss gives a negative
    // margin.
    t.periodMargin =
        t.totalRevenue != 0 ? static_cast<double>(t.totalOperatingProfit) / static_cast<double>(t.totalRevenue) : 0;
    return t;
}

}  // namespace nurv

#pragma once
// The P&L totals of a period as the analytics screen shows them: sums over
// the workbook's month rows, never over its point rows.

#include "core/records/financial_workbook_rows.h"

#include <cstdint>

namespace nurv {

// Kopecks, summed over the month rows.
struct FinancialOverviewTotals {
    std::int64_t totalRevenue = 0;
    std::int64_t totalOperatingExpense = 0;
    std::int64_t totalPayroll = 0;
    std::int64_t totalOperatingProfit = 0;
    std::int64_t totalCapex = 0;
    std::int64_t totalNetCashFlow = 0;
    double periodMargin = 0;  // fraction; 0 without revenue
};

FinancialOverviewTotals financialOverviewTotals(const FinancialWorkbookData& data);

}  // namespace nurv

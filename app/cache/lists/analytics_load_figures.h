#pragma once
// What an analytics section load that finished current hands to the shell:
// the period's snapshot, the previous period's, the workbook data, the
// sorted point comparison, the load's notices and the period's expenses.

#include "cache/lists/point_comparison_entry.h"
#include "cache/lists/report_snapshot.h"
#include "cache/records/expense_record.h"
#include "core/records/financial_workbook_rows.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct AnalyticsLoadFigures {
    ReportSnapshot current;
    std::optional<ReportSnapshot> previous;
    std::optional<FinancialWorkbookData> workbook;
    std::vector<PointComparisonEntry> comparison;
    std::vector<std::string> notices;
    std::vector<CashOperationRecord> periodExpenses;
};

}  // namespace nurv

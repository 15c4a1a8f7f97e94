#pragma once
// What an analytics section load that finished current hands to the shell:
// the period's snapshot, the previous period's, the workbook data, the
// sorted point comparison, the load's notices, the period's expenses and
// the rentals and repairs the period's lists and fleet load are made of.

#include "cache/lists/point_comparison_entry.h"
#include "cache/lists/report_snapshot.h"
#include "cache/records/expense_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "core/records/financial_workbook_rows.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The report point's rentals that the period counts or its load overlaps,
// and its repairs the period counts, read whole from the entity cache (the
// workspace lists hold only the loaded pages of closed ones).
struct AnalyticsPeriodRows {
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
};

struct AnalyticsLoadFigures {
    ReportSnapshot current;
    std::optional<ReportSnapshot> previous;
    std::optional<FinancialWorkbookData> workbook;
    std::vector<PointComparisonEntry> comparison;
    std::vector<std::string> notices;
    std::vector<CashOperationRecord> periodExpenses;
    // None where the workspace lists serve (the legacy backend).
    std::optional<AnalyticsPeriodRows> periodRows;
};

}  // namespace nurv

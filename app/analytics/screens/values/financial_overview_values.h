#pragma once
// The totals and control counts the P&L panel shows from the loader's
// workbook data (sums over the month rows, never over the point rows).

#include "analytics/workbook/financial_overview_totals.h"
#include "core/records/financial_workbook_rows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kReviewRowsShown = 20;

struct FinancialControlCounts {
    std::size_t operations = 0;
    std::size_t review = 0;
    std::size_t backdated = 0;  // more than one day late
    std::size_t duplicates = 0;
};

FinancialControlCounts financialControlCounts(const FinancialWorkbookData& data);
// The first `limit` operations that need review, in data order.
std::vector<const FinancialOperationRow*> reviewOperations(const FinancialWorkbookData& data, std::size_t limit);
// The operations entered more than one day late, in data order.
std::vector<const FinancialOperationRow*> backdatedOperations(const FinancialWorkbookData& data);
// The operations of a likely duplicate group, in data order.
std::vector<const FinancialOperationRow*> duplicateOperations(const FinancialWorkbookData& data);

// "05.2025".
std::string monthLabel(const QDate& month);
// profit / revenue × 100 with `decimals` and "%", 0 without revenue.
std::string marginText(std::int64_t profit, std::int64_t revenue, int decimals);
// Category ("Rental deposit" shown "Залог за прокат", "Rental" "Прокат")
// and comment, the blank parts left out, joined with " · ".
std::string reviewDescription(const FinancialOperationRow& row);
// The review reasons, then "Возможный дубль" for a duplicate, joined "; ".
std::string reviewReasonsText(const FinancialOperationRow& row);
// "Общие расходы бизнеса" for an operation without a point.
std::string reviewPointText(const FinancialOperationRow& row);
// formatRublesExact of the kopecks.
std::string kopecksAsRubles(std::int64_t minor);

}  // namespace nurv

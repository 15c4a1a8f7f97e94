#include "analytics/screens/values/financial_overview_values.h"

#include "analytics/workbook/financial_classification.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/words/cash_category_words.h"

#include <cstdio>

namespace nurv {

FinancialControlCounts financialControlCounts(const FinancialWorkbookData& data) {
    FinancialControlCounts c;
    c.operations = data.operations.size();
    for (const FinancialOperationRow& row : data.operations) {
        if (operationNeedsReview(row)) ++c.review;
    }
    c.backdated = backdatedOperations(data).size();
    c.duplicates = duplicateOperations(data).size();
    return c;
}

namespace {

template <typename Keep>
std::vector<const FinancialOperationRow*> operationsWhere(const FinancialWorkbookData& data, Keep keep) {
    std::vector<const FinancialOperationRow*> rows;
    for (const FinancialOperationRow& row : data.operations) {
        if (keep(row)) rows.push_back(&row);
    }
    return rows;
}

}  // namespace

std::vector<const FinancialOperationRow*> backdatedOperations(const FinancialWorkbookData& data) {
    // One day late is an ordinary next-morning entry, not a backdated one.
    return operationsWhere(data, [](const FinancialOperationRow& row) { return row.backdated_days > 1; });
}

std::vector<const FinancialOperationRow*> duplicateOperations(const FinancialWorkbookData& data) {
    return operationsWhere(data, [](const FinancialOperationRow& row) { return !row.duplicate_group_id.empty(); });
}

std::vector<const FinancialOperationRow*> reviewOperations(const FinancialWorkbookData& data, std::size_t limit) {
    std::vector<const FinancialOperationRow*> rows;
    for (const FinancialOperationRow& row : data.operations) {
        if (rows.size() >= limit) break;
        if (operationNeedsReview(row)) rows.push_back(&row);
    }
    return rows;
}

std::string monthLabel(const QDate& month) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%04d", month.month(), month.year());
    return text;
}

std::string marginText(std::int64_t profit, std::int64_t revenue, int decimals) {
    const double margin = revenue != 0 ? static_cast<double>(profit) / static_cast<double>(revenue) * 100 : 0;
    return decimalCommaText(margin, decimals) + "%";
}

std::string reviewDescription(const FinancialOperationRow& row) {
    std::vector<std::string> parts;
    const std::string category = localizeCashCategoryLabel(row.category);
    if (!category.empty()) parts.push_back(category);
    const std::string comment = trimText(row.comment);
    if (!comment.empty()) parts.push_back(comment);
    return joinTexts(parts, " · ");
}

std::string reviewReasonsText(const FinancialOperationRow& row) {
    std::vector<std::string> parts = row.review_reasons;
    if (!row.duplicate_group_id.empty()) parts.push_back("Возможный дубль");
    return joinTexts(parts, "; ");
}

std::string reviewPointText(const FinancialOperationRow& row) {
    const std::string point = trimText(row.point);
    return point.empty() ? "Общие расходы бизнеса" : point;
}

std::string kopecksAsRubles(std::int64_t minor) { return formatRublesExact(Money::fromKopecks(minor)); }

}  // namespace nurv

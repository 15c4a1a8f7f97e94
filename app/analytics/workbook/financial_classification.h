#pragma once
// How the financial workbook judges a cached cash operation: its financial
// class with the signed cash-flow and profit effects, the review reasons,
// and the marks of entries that look made twice. Pure functions.

#include "core/records/financial_workbook_rows.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The class's key in the exports ("operating_revenue", ...) and its label in
// the Класс column ("Операционная выручка", ...), from one table.
const std::string& financialClassKey(FinancialClass financialClass);
const std::string& financialClassLabel(FinancialClass financialClass);

// The comment names a payroll period: a Russian month stem that begins a
// word, or a day-and-month date (\b\d{1,2}[./-]\d{1,2}).
bool mentionsPayrollPeriod(std::string_view comment);

class LocalDayMemo;

// The classified operation, without a duplicate mark. A load classifying
// many rows passes its memo of local days.
FinancialOperationRow classifyWorkbookOperation(const CashWorkbookSourceRow& source);
FinancialOperationRow classifyWorkbookOperation(CashWorkbookSourceRow source, LocalDayMemo& days);

// The same list with the duplicate marks set: live operations with an amount
// and a created moment, equal in day, amount, category, person and comment,
// entered at most 15 minutes after the previous one, form a cluster marked
// DUP-0001, DUP-0002, ... in the order their keys first appear.
std::vector<FinancialOperationRow> markDuplicateOperations(std::vector<FinancialOperationRow> rows);

// Of unknown class, with a review reason, or marked as a duplicate.
bool operationNeedsReview(const FinancialOperationRow& row);

}  // namespace nurv

#pragma once
// Lenient readers of expense and income rows for the legacy report figures,
// and the cash rules those figures apply to them.

#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace nurv {

// An expense_cache row read leniently; no "Наличные" default for a missing
// payment type, and no shift fields.
CashOperationRecord readReportExpenseRow(const Json& row);
// An income_cache row read leniently.
CashIncomeRecord readReportIncomeRow(const Json& row);

// True when the income's payment type classifies as cash.
bool isCashIncome(const CashIncomeRecord& income);

// Whether an advance or employee-debt expense counts for the point of a
// report limited to one point. `employeeNames` and `employeePoints` map
// employee ids to their name and their point name.
bool expenseBelongsToPoint(const CashOperationRecord& expense, const std::map<std::int64_t, std::string>& employeeNames,
                           const std::map<std::int64_t, std::string>& employeePoints, std::string_view pointName);

}  // namespace nurv

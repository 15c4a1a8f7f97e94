/*
 * Reads expense and income rows for reports and decides which expenses count for a point. The
 * readers go through the shared row value helpers, while the point test compares normalised word
 * keys, so it does not depend on the exact spelling stored.
 */
#include "cache/legacy/legacy_report_rows.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"
#include "core/words/cash_category_words.h"
#include "core/words/payment_type.h"
#include "core/words/word_key.h"

#include <vector>

namespace nurv {

namespace {}  // namespace

// Leaves shift_employee_id and shift_employee_name unset; expenseBelongsToPoint consults them when
// they are filled elsewhere.
CashOperationRecord readReportExpenseRow(const Json& row) {
    CashOperationRecord expense;
    expense.id = coerceRowIntegerLenient(rowValue(row, "id"));
    expense.date = rowText(row, "date");
    expense.category = rowText(row, "category");
    expense.amount = rowMoney(row, "amount");
    expense.comment = rowText(row, "comment");
    expense.payment_type = rowText(row, "payment_type");
    expense.point_name = rowText(row, "point_name");
    // Stays empty when there is no employee, which lets expenseBelongsToPoint turn to the shift's
    // employee.
    expense.employee_id = coerceRowIdOrNull(rowValue(row, "employee_id"));
    expense.actor_name = rowText(row, "actor_name");
    expense.local_expense_id = rowTextOrNull(row, "local_expense_id");
    expense.entity_type = rowTextOrNull(row, "entity_type");
    expense.entity_id = rowTextOrNull(row, "entity_id");
    expense.local_state = rowText(row, "local_state");
    return expense;
}

CashIncomeRecord readReportIncomeRow(const Json& row) {
    CashIncomeRecord income;
    income.id = coerceRowIntegerLenient(rowValue(row, "id"));
    income.date = rowText(row, "date");
    income.category = rowText(row, "category");
    income.amount = rowMoney(row, "amount");
    income.payment_type = rowText(row, "payment_type");
    income.point_name = rowText(row, "point_name");
    income.employee_id = coerceRowIdOrNull(rowValue(row, "employee_id"));
    income.comment = rowText(row, "comment");
    income.actor_name = rowText(row, "actor_name");
    income.local_income_id = rowTextOrNull(row, "local_income_id");
    income.entity_type = rowTextOrNull(row, "entity_type");
    income.entity_id = rowTextOrNull(row, "entity_id");
    income.local_state = rowText(row, "local_state");
    return income;
}

// The stored wording is classified first, so only the resulting class is compared.
bool isCashIncome(const CashIncomeRecord& income) { return classifyPaymentType(income.payment_type) == "cash"; }

// Weighs the evidence from strongest to weakest: the employee's own point, then names found in the
// texts, then the point name on the expense.
bool expenseBelongsToPoint(const CashOperationRecord& expense, const std::map<std::int64_t, std::string>& employeeNames,
                           const std::map<std::int64_t, std::string>& employeePoints, std::string_view pointName) {
    // Stands before the test for a blank point, so even a report over all points takes only
    // advances.
    if (!isAdvanceCategoryText(expense.category)) return false;
    const std::string pointKey = normaliseWordKey(pointName);
    if (pointKey.empty()) return true;

    const std::optional<std::int64_t> employee = expense.employee_id ? expense.employee_id : expense.shift_employee_id;
    if (employee) {
        // A known, non-blank point of the employee settles the matter both ways: if it differs, a
        // matching comment or point name no longer helps. An employee who is not in the map, or
        // has a blank point, falls through to the names.
        if (const auto found = employeePoints.find(*employee);
            found != employeePoints.end() && !isBlank(found->second)) {
            return normaliseWordKey(found->second) == pointKey;
        }
    }

    // Collects the normalised names of the employees of the wanted point; ids without a name are
    // passed over.
    std::vector<std::string> pointEmployeeNames;
    for (const auto& [id, point] : employeePoints) {
        if (normaliseWordKey(point) != pointKey) continue;
        const auto name = employeeNames.find(id);
        if (name == employeeNames.end()) continue;
        std::string key = normaliseWordKey(name->second);
        // An empty name would be contained in every text.
        if (!key.empty()) pointEmployeeNames.push_back(std::move(key));
    }
    for (const std::string* candidate : {&expense.shift_employee_name, &expense.actor_name, &expense.comment}) {
        const std::string key = normaliseWordKey(*candidate);
        if (key.empty()) continue;
        for (const std::string& name : pointEmployeeNames) {
            if (key.find(name) != std::string::npos) return true;  // equal or containing
        }
    }

    // Reached when no name matched. An employee id that the filled map could not place rules the
    // expense out. The expense's own point decides only when there is no employee or the map is
    // empty: with employee 5 and an empty map, point_name is compared; with a map that lacks 5,
    // the answer is false.
    if (employee && !employeePoints.empty()) return false;
    const std::string ownPoint = normaliseWordKey(expense.point_name);
    return !ownPoint.empty() && ownPoint == pointKey;
}

}  // namespace nurv

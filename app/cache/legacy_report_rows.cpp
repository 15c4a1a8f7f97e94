/*
 * Turns loosely typed report rows into cash expense and income records, and answers two questions
 * about such records: is an income cash, and does an advance belong to a point. The readers go
 * field by field through the lenient row helpers and keep payment type, category and point as the
 * row's own text. That text is interpreted only when a question is asked, so the tests compare
 * normalised keys rather than the stored strings.
 */
#include "cache/legacy_report_rows.h"

#include "cache/row_value_rules.h"
#include "core/value_text_form.h"
#include "core/cash_category_words.h"
#include "core/lenient_values.h"
#include "core/payment_type.h"
#include "core/text.h"
#include "core/word_key.h"

#include <vector>

namespace nurv {

namespace {

std::string text(const Json& row, const char* key) { return valueTextForm(rowValue(row, key)); }
// Keeps an absent value apart from an empty one, which text() cannot express; used for the local
// ids and the entity link.
std::optional<std::string> textOrAbsent(const Json& row, const char* key) { return coerceRowTextOrNull(rowValue(row, key)); }

}  // namespace

// The shift employee's id and name are not read here, so they keep the record's defaults.
CashOperationRecord readReportExpenseRow(const Json& row) {
    CashOperationRecord expense;
    expense.id = coerceRowIntegerLenient(rowValue(row, "id"));
    expense.date = text(row, "date");
    expense.category = text(row, "category");
    expense.amount = toDoubleLenient(rowValue(row, "amount"));
    expense.comment = text(row, "comment");
    expense.payment_type = text(row, "payment_type");
    expense.point_name = text(row, "point_name");
    expense.employee_id = coerceRowIdOrNull(rowValue(row, "employee_id"));
    expense.actor_name = text(row, "actor_name");
    expense.local_expense_id = textOrAbsent(row, "local_expense_id");
    expense.entity_type = textOrAbsent(row, "entity_type");
    expense.entity_id = textOrAbsent(row, "entity_id");
    expense.local_state = text(row, "local_state");
    return expense;
}

CashIncomeRecord readReportIncomeRow(const Json& row) {
    CashIncomeRecord income;
    income.id = coerceRowIntegerLenient(rowValue(row, "id"));
    income.date = text(row, "date");
    income.category = text(row, "category");
    income.amount = toDoubleLenient(rowValue(row, "amount"));
    income.payment_type = text(row, "payment_type");
    income.point_name = text(row, "point_name");
    income.employee_id = coerceRowIdOrNull(rowValue(row, "employee_id"));
    income.comment = text(row, "comment");
    income.actor_name = text(row, "actor_name");
    income.local_income_id = textOrAbsent(row, "local_income_id");
    income.entity_type = textOrAbsent(row, "entity_type");
    income.entity_id = textOrAbsent(row, "entity_id");
    income.local_state = text(row, "local_state");
    return income;
}

bool isCashIncome(const CashIncomeRecord& income) { return classifyPaymentType(income.payment_type) == "cash"; }

// Decides by the strongest evidence first: the employee's known point, then a name of one of the
// point's employees in the texts, then the expense's own point name. Anything but an advance is
// refused before the point is looked at, even when the point name is blank.
bool expenseBelongsToPoint(const CashOperationRecord& expense, const std::map<std::int64_t, std::string>& employeeNames,
                           const std::map<std::int64_t, std::string>& employeePoints, std::string_view pointName) {
    if (!isAdvanceCategoryText(expense.category)) return false;
    const std::string pointKey = normaliseWordKey(pointName);
    if (pointKey.empty()) return true;

    const std::optional<std::int64_t> employee = expense.employee_id ? expense.employee_id : expense.shift_employee_id;
    if (employee) {
        // A known point settles the question either way. An employee who is missing from the map
        // or has a blank point falls through to the name search.
        if (const auto found = employeePoints.find(*employee); found != employeePoints.end() && !isBlank(found->second)) {
            return normaliseWordKey(found->second) == pointKey;
        }
    }

    std::vector<std::string> pointEmployeeNames;
    for (const auto& [id, point] : employeePoints) {
        if (normaliseWordKey(point) != pointKey) continue;
        const auto name = employeeNames.find(id);
        if (name == employeeNames.end()) continue;
        std::string key = normaliseWordKey(name->second);
        // An empty name would be contained in every text.
        if (!key.empty()) pointEmployeeNames.push_back(std::move(key));
    }
    // The text must contain the whole name, not the reverse: the comment "advance for anna
    // petrova" matches the employee "anna petrova", while the comment "anna" does not.
    for (const std::string* candidate : {&expense.shift_employee_name, &expense.actor_name, &expense.comment}) {
        const std::string key = normaliseWordKey(*candidate);
        if (key.empty()) continue;
        for (const std::string& name : pointEmployeeNames) {
            if (key.find(name) != std::string::npos) return true;  // equal or containing
        }
    }

    // Reached when no name matched. An expense that names an employee is not placed by its own
    // point name while employee points are known; with an empty map that name is the only evidence
    // left.
    if (employee && !employeePoints.empty()) return false;
    const std::string ownPoint = normaliseWordKey(expense.point_name);
    return !ownPoint.empty() && ownPoint == pointKey;
}

}  // namespace nurv

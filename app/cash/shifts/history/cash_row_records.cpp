#include "cash/shifts/history/cash_row_records.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cash/shifts/rows/money_operation_shift.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

const Json& rowMember(const CachedEntityRecord& row, const char* key) {
    static const Json kNull;
    if (!row.payload.is_object()) return kNull;
    const auto found = row.payload.find(key);
    return found == row.payload.end() ? kNull : *found;
}

std::string rowText(const CachedEntityRecord& row, const char* key) {
    const Json& value = rowMember(row, key);
    return value.is_null() ? std::string() : jsonTextForm(value);
}

std::optional<std::string> rowOptionalText(const CachedEntityRecord& row, const char* key) {
    const Json& value = rowMember(row, key);
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

std::string pointNameOf(const CachedEntityRecord& row, const std::map<std::string, RentalPoint>& pointMap) {
    const auto found = pointMap.find(trimText(rowText(row, "point_id")));
    return found == pointMap.end() ? std::string() : found->second.name;
}

std::optional<std::int64_t> employeeNumberOf(const CachedEntityRecord& row) { return cashShiftRowEmployee(row); }

// The row's business date: its date, else the date part of its creation time.
std::string cashRowDate(const CachedEntityRecord& row) {
    const std::string date = trimText(rowText(row, "date"));
    if (!date.empty()) return date.substr(0, 10);
    for (const char* key : {"occurred_at", "created_at"}) {
        const std::string at = trimText(rowText(row, key));
        if (at.size() >= 10) return at.substr(0, 10);
    }
    return row.changed_at ? row.changed_at->substr(0, 10) : std::string();
}

}  // namespace

EmployeeShiftRecord parseCashShiftRecord(const CachedEntityRecord& row,
                                         const std::map<std::string, RentalPoint>& pointMap) {
    EmployeeShiftRecord shift;
    shift.id = stablePositiveHash31(row.entity_id);
    shift.employee_id = employeeNumberOf(row);
    shift.employee_name = rowText(row, "employee_name");
    shift.point_name = pointNameOf(row, pointMap);
    const std::string point = trimText(rowText(row, "point_id"));
    if (!point.empty()) shift.point_id = point;
    if (const std::optional<std::string> date = rowOptionalText(row, "date")) {
        shift.date = *date;
    } else if (const std::optional<std::string> opened = rowOptionalText(row, "opened_at"); opened) {
        shift.date = opened->substr(0, 10);
    } else if (const std::optional<std::string> created = rowOptionalText(row, "created_at"); created) {
        shift.date = created->substr(0, 10);
    }
    shift.status = normalizeCashShiftStatus(rowText(row, "status"));
    shift.salary_per_shift = toDoubleLenient(rowMember(row, "salary_per_shift"));
    shift.started_at = rowOptionalText(row, "opened_at");
    shift.completed_at = rowOptionalText(row, "closed_at");
    shift.schedule_source = rowText(row, "schedule_source");
    shift.cash_start = toDoubleLenient(rowMember(row, "opening_cash_amount"));
    shift.cash_end = toDoubleLenient(rowMember(row, "closing_cash_amount"));
    shift.cash_expected =
        toDoubleLenient(rowMember(row, "cash_expected").is_null() ? rowMember(row, "opening_cash_amount")
                                                                  : rowMember(row, "cash_expected"));
    shift.is_cash_closed = shift.status != "active";
    shift.local_shift_id = row.entity_id;
    return shift;
}

CashIncomeRecord parseCashIncomeRecord(const CachedEntityRecord& row,
                                       const std::map<std::string, RentalPoint>& pointMap) {
    CashIncomeRecord income;
    income.id = stablePositiveHash31(row.entity_id);
    income.date = cashRowDate(row);
    income.category = rowText(row, "category");
    income.amount = toDoubleLenient(rowMember(row, "amount"));
    income.payment_type = cashOperationPaymentText(row);
    income.point_name = pointNameOf(row, pointMap);
    income.employee_id = employeeNumberOf(row);
    income.comment = rowText(row, "comment");
    income.actor_name =
        rowMember(row, "actor_name").is_null() ? rowText(row, "employee_name") : rowText(row, "actor_name");
    income.local_income_id = row.entity_id;
    income.entity_type = rowOptionalText(row, "entity_type");
    income.entity_id = rowOptionalText(row, "entity_id");
    income.occurred_at = rowOptionalText(row, "occurred_at");
    return income;
}

CashOperationRecord parseCashExpenseRecord(const CachedEntityRecord& row,
                                           const std::map<std::string, RentalPoint>& pointMap,
                                           const std::map<std::string, EmployeeShiftRecord>& shifts) {
    CashOperationRecord expense;
    expense.id = stablePositiveHash31(row.entity_id);
    expense.date = cashRowDate(row);
    expense.category = rowText(row, "category");
    expense.amount = toDoubleLenient(rowMember(row, "amount"));
    expense.comment = rowText(row, "comment");
    expense.payment_type = cashOperationPaymentText(row);
    expense.point_name = pointNameOf(row, pointMap);
    expense.employee_id = employeeNumberOf(row);
    expense.actor_name =
        rowMember(row, "employee_name").is_null() ? rowText(row, "actor_name") : rowText(row, "employee_name");
    expense.local_expense_id = row.entity_id;
    expense.entity_type = rowOptionalText(row, "entity_type");
    expense.entity_id = rowOptionalText(row, "entity_id");
    const std::string shiftId = trimText(rowText(row, "shift_id"));
    if (!shiftId.empty()) {
        expense.shift_id = shiftId;
        if (const auto found = shifts.find(shiftId); found != shifts.end()) {
            expense.shift_date = found->second.date;
            expense.shift_employee_id = found->second.employee_id;
            expense.shift_employee_name = found->second.employee_name;
        }
    }
    expense.local_state.clear();
    expense.occurred_at = rowOptionalText(row, "occurred_at");
    return expense;
}

}  // namespace nurv

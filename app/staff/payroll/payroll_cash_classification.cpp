#include "staff/payroll/payroll_cash_classification.h"

#include "cash/shifts/corrections/cash_row_owner.h"
#include "cash/shifts/history/cash_row_records.h"
#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/word_key.h"
#include "staff/employees/staff_shared.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

bool payrollTextHas(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string withoutWhiteSpace(std::string_view text) { return joinTexts(splitAtWhiteSpace(text), ""); }

std::string incomeLocalId(const CashIncomeRecord& row) { return trimText(row.local_income_id.value_or("")); }

std::string expenseLocalId(const CashOperationRecord& row) { return trimText(row.local_expense_id.value_or("")); }

std::string ymdOfDay(const QDate& day) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", day.year(), day.month(), day.day());
    return buffer;
}

// The date text a payout counts under: the shift's day for a shift's row;
// an unlinked payout dated the 1st counts for the day before.
std::string payoutDateText(const CashOperationRecord& row, const Clock& clock) {
    const std::string shiftDate = row.shift_date.value_or("");
    std::string text = expenseHasShift(row) && !trimText(shiftDate).empty() ? shiftDate : row.date;
    const bool linked =
        !trimText(row.entity_type.value_or("")).empty() && !trimText(row.entity_id.value_or("")).empty();
    if (linked) return text;
    if (const std::optional<QDate> day = payrollDayOf(text, clock); day && day->day() == 1)
        return ymdOfDay(day->addDays(-1));
    return text;
}

std::string advanceKeyDateText(const CashOperationRecord& row) {
    const std::string shiftDate = row.shift_date.value_or("");
    return expenseHasShift(row) && !trimText(shiftDate).empty() ? shiftDate : row.date;
}

struct ExpenseGroup {
    std::vector<const CashOperationRecord*> rows;
};

// Groups in the order their key first appears.
struct ExpenseGroups {
    std::vector<std::pair<std::string, ExpenseGroup>> groups;
    std::unordered_map<std::string, std::size_t> index;

    ExpenseGroup& at(const std::string& key) {
        const auto found = index.find(key);
        if (found != index.end()) return groups[found->second].second;
        index.emplace(key, groups.size());
        groups.emplace_back(key, ExpenseGroup{});
        return groups.back().second;
    }
};

bool isOperationGroupKey(const std::string& key) { return key.starts_with("operation:"); }

}  // namespace

void PayrollIncomeMatching::setPartKeys(std::vector<std::string> keys) {
    partKeys = std::move(keys);
    keysByPrefix.clear();
    for (const std::string& key : partKeys)
        if (key.size() >= 3) keysByPrefix[key.substr(0, 3)].push_back(key);
    matchCache.clear();
}

std::vector<CashIncomeRecord> dedupeIncomeRows(const std::vector<CashIncomeRecord>& rows) {
    std::vector<CashIncomeRecord> kept;
    kept.reserve(rows.size());
    std::unordered_map<std::string, std::size_t> keySlots;
    std::size_t anonymous = 0;
    for (const CashIncomeRecord& row : rows) {
        std::string key;
        if (const std::string local = incomeLocalId(row); !local.empty())
            key = "operation:" + local;
        else if (row.id != 0)
            key = "record:" + std::to_string(row.id);
        else
            key = "anonymous:" + std::to_string(anonymous++);
        const auto found = keySlots.find(key);
        if (found == keySlots.end()) {
            keySlots.emplace(std::move(key), kept.size());
            kept.push_back(row);
            continue;
        }
        CashIncomeRecord& earlier = kept[found->second];
        if (trimText(earlier.local_state).empty()) continue;
        if (!trimText(row.local_state).empty()) continue;
        earlier = row;
    }
    return kept;
}

std::string payrollIncomeText(const CashIncomeRecord& row) {
    return toLowerText(trimText(row.category + " " + row.comment));
}

namespace {

bool usedBikeText(const std::string& text) {
    if (text.empty()) return false;
    return payrollTextHas(text, "магазин: старый велосипед") ||
           (payrollTextHas(text, "стар") && payrollTextHas(text, "велосипед")) ||
           (payrollTextHas(text, "old") && payrollTextHas(text, "bike"));
}

bool newBikeText(const std::string& text) {
    if (text.empty()) return false;
    return payrollTextHas(text, "магазин: новый велосипед") ||
           (payrollTextHas(text, "нов") && payrollTextHas(text, "велосипед")) ||
           (payrollTextHas(text, "new") && payrollTextHas(text, "bike"));
}

bool catalogueKeyInText(const std::string& compact, const PayrollIncomeMatching& matching) {
    if (matching.keysByPrefix.empty() || compact.size() < 3) return false;
    for (std::size_t i = 0; i + 3 <= compact.size(); ++i) {
        const auto found = matching.keysByPrefix.find(compact.substr(i, 3));
        if (found == matching.keysByPrefix.end()) continue;
        for (const std::string& key : found->second)
            if (compact.compare(i, key.size(), key) == 0) return true;
    }
    return false;
}

}  // namespace

bool isUsedBikeSaleIncome(const CashIncomeRecord& row) { return usedBikeText(payrollIncomeText(row)); }
bool isNewBikeSaleIncome(const CashIncomeRecord& row) { return newBikeText(payrollIncomeText(row)); }
bool isBikeSaleIncome(const CashIncomeRecord& row) {
    const std::string text = payrollIncomeText(row);
    return usedBikeText(text) || newBikeText(text);
}

bool incomeMatchesPartCatalogue(const CashIncomeRecord& row, PayrollIncomeMatching& matching) {
    const std::string text = payrollIncomeText(row);
    if (text.empty()) return false;
    std::string cacheKey = std::to_string(row.id) + "|" + text;
    if (const auto found = matching.matchCache.find(cacheKey); found != matching.matchCache.end()) return found->second;
    const bool matches = catalogueKeyInText(withoutWhiteSpace(text), matching);
    matching.matchCache.emplace(std::move(cacheKey), matches);
    return matches;
}

bool isPartSaleIncome(const CashIncomeRecord& row, PayrollIncomeMatching& matching) {
    const std::string text = payrollIncomeText(row);
    if (text.empty() || usedBikeText(text) || newBikeText(text)) return false;
    for (const char* word : {"запчаст", "part", "товар", "магазин", "продаж"})
        if (payrollTextHas(text, word)) return true;
    return incomeMatchesPartCatalogue(row, matching);
}

bool expenseHasShift(const CashOperationRecord& row) { return !trimText(row.shift_id.value_or("")).empty(); }

PayrollRecordOwner expenseOwner(const CashOperationRecord& row) {
    const bool namesShiftEmployee =
        row.shift_employee_id.has_value() || !normaliseWordKey(row.shift_employee_name).empty();
    if (!row.employee_id && expenseHasShift(row) && namesShiftEmployee)
        return {row.shift_employee_id, row.shift_employee_name};
    return {row.employee_id, row.actor_name};
}

bool expenseBelongsToEmployee(const CashOperationRecord& row, const EmployeeRecord& employee) {
    const PayrollRecordOwner owner = expenseOwner(row);
    return recordBelongsToEmployee(employee, owner.employeeId, owner.name);
}

bool isSalaryPayoutExpense(const CashOperationRecord& row) {
    if (classifyCashRowOwner(row.entity_type.value_or(""), row.entity_id.value_or("")) == CashRowOwner::salaryPayout)
        return true;
    if (isSalaryExpenseCategory(row.category)) return true;
    const std::string comment = normaliseWordKey(row.comment);
    return comment == "зарплата" || comment.starts_with("выплата зарплаты");
}

std::string payrollExpenseGroupKey(const CashOperationRecord& row, const std::string& dateText, const Clock& clock) {
    if (const std::string local = expenseLocalId(row); !local.empty()) return "operation:" + local;
    const std::optional<QDate> day = payrollDayOf(dateText, clock);
    const std::string dayText = day ? ymdOfDay(*day) : trimText(dateText);
    const long long kopecks = std::llround(row.amount * 100);
    return "legacy:" + (row.employee_id ? std::to_string(*row.employee_id) : std::string()) + "|" + dayText + "|" +
           std::to_string(kopecks) + "|" + toLowerText(trimText(row.category)) + "|" +
           toLowerText(trimText(row.point_name));
}

double paidOutOfOwnRows(const std::vector<const CashOperationRecord*>& own, const PayrollMonthWindow& window,
                        const Clock& clock) {
    ExpenseGroups groups;
    for (const CashOperationRecord* row : own) {
        if (!isSalaryPayoutExpense(*row)) continue;
        const std::string dateText = payoutDateText(*row, clock);
        if (!payrollDateInWindow(dateText, window, clock)) continue;
        groups.at(payrollExpenseGroupKey(*row, dateText, clock)).rows.push_back(row);
    }
    double total = 0;
    for (const auto& [key, group] : groups.groups) {
        if (isOperationGroupKey(key)) {
            total += group.rows.front()->amount;
            continue;
        }
        for (const CashOperationRecord* row : group.rows) total += row->amount;
    }
    return total;
}

double advancesOfOwnRows(const std::vector<const CashOperationRecord*>& own, const PayrollMonthWindow& window,
                         const Clock& clock) {
    ExpenseGroups groups;
    for (const CashOperationRecord* row : own) {
        if (isSalaryPayoutExpense(*row) || !isAdvanceCategoryText(row->category)) continue;
        if (!payrollDateInWindow(row->date, window, clock)) continue;
        groups.at(payrollExpenseGroupKey(*row, advanceKeyDateText(*row), clock)).rows.push_back(row);
    }
    double total = 0;
    for (const auto& [key, group] : groups.groups) {
        if (isOperationGroupKey(key)) {
            total += group.rows.front()->amount;
            continue;
        }
        bool withShift = false;
        bool withoutShift = false;
        for (const CashOperationRecord* row : group.rows) (expenseHasShift(*row) ? withShift : withoutShift) = true;
        for (const CashOperationRecord* row : group.rows)
            if (!(withShift && withoutShift) || !expenseHasShift(*row)) total += row->amount;
    }
    return total;
}

namespace {

std::vector<const CashOperationRecord*> ownExpenseRows(const EmployeeRecord& employee,
                                                       const std::vector<CashOperationRecord>& rows) {
    std::vector<const CashOperationRecord*> own;
    for (const CashOperationRecord& row : rows)
        if (expenseBelongsToEmployee(row, employee)) own.push_back(&row);
    return own;
}

}  // namespace

double paidOutInMonth(const EmployeeRecord& employee, const std::vector<CashOperationRecord>& rows,
                      const PayrollMonthWindow& window, const Clock& clock) {
    return paidOutOfOwnRows(ownExpenseRows(employee, rows), window, clock);
}

double advancesInMonth(const EmployeeRecord& employee, const std::vector<CashOperationRecord>& rows,
                       const PayrollMonthWindow& window, const Clock& clock) {
    return advancesOfOwnRows(ownExpenseRows(employee, rows), window, clock);
}

}  // namespace nurv

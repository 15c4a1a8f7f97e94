/*
 * Computes what staff earn in a report period from shifts, paid repairs and sales. The directory
 * is built first, and the four calculations look employees up in it by id and then by name. Shift
 * pay is a sum of fixed amounts kept once per day, point and employee, while the three commissions
 * add percentage shares into a running total. Records whose employee cannot be found earn no
 * commission, but a shift carrying its own salary counts without a directory entry.
 */
#include "analytics/reports/report_staff_pay.h"

#include "analytics/reports/report_money_figures.h"
#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "core/words/word_key.h"

#include <cstdio>

namespace nurv {

namespace {

// The day is that of the first text present among completion, start and date, in local time. A
// shift started on 3 March and completed at 00:30 on 4 March belongs to 4 March.
std::string staffPayDayKey(const EmployeeShiftRecord& shift) {
    const std::optional<std::string> date = shift.date;
    const std::optional<std::string>* present = nullptr;
    for (const std::optional<std::string>* text : {&shift.completed_at, &shift.started_at, &date}) {
        if (text->has_value()) {
            present = text;
            break;
        }
    }
    if (present != nullptr) {
        if (const std::optional<Instant> moment = Instant::parseIso8601(**present)) {
            const CalendarFields f = moment->toLocal().fields();
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", f.year, f.month, f.day);
            return buffer;
        }
    }
    // Reached when the chosen text cannot be parsed; the later candidates are not tried as
    // moments, and the trimmed date serves as the key as it stands.
    return trimText(shift.date);
}

// Compares whole words, so the caller must trim and lower-case the status. Open and cancelled
// shifts are skipped; an empty or unlisted status passes as finished.
bool isSkippedShiftStatus(const std::string& status) {
    for (const char* word :
         {"cancelled", "canceled", "deleted", "отменен", "отменена", "active", "open", "открыт", "открыта"}) {
        if (status == word) return true;
    }
    return false;
}

// A stored percentage of 0 or less means the default applies, not that the employee earns nothing.
double percentOr(double percent, double fallback) { return percent > 0 ? percent : fallback; }

}  // namespace

StaffPayDirectory buildStaffPayDirectory(const std::vector<EmployeeRecord>& employees) {
    StaffPayDirectory directory;
    for (const EmployeeRecord& employee : employees) {
        directory.salaryById[employee.id] = employee.salary_per_shift;
        directory.employeeById[employee.id] = employee;
        const std::string name = normaliseWordKey(employee.name);
        // Nameless employees can be found by id only; an empty key would let them match nameless
        // records.
        if (name.empty()) continue;
        directory.salaryByName[name] = employee.salary_per_shift;
        directory.employeeByName[name] = employee;
    }
    return directory;
}

const EmployeeRecord* staffPayEmployee(const StaffPayDirectory& directory, const std::optional<std::int64_t>& id,
                                       const std::string& name) {
    if (id) {
        // An id absent from the directory is no dead end: the name is tried next. The returned
        // pointer refers into the directory and is valid only as long as that entry.
        const auto byId = directory.employeeById.find(*id);
        if (byId != directory.employeeById.end()) return &byId->second;
    }
    const auto byName = directory.employeeByName.find(normaliseWordKey(name));
    return byName != directory.employeeByName.end() ? &byName->second : nullptr;
}

Money shiftSalaryAccrual(const std::vector<EmployeeShiftRecord>& shifts, const StaffPayDirectory& directory,
                         const Clock& clock) {
    std::map<std::string, Money> kept;
    for (const EmployeeShiftRecord& shift : shifts) {
        if (!isWorkScheduleRecord(shift) || isShiftDateAfterToday(shift, clock)) continue;
        if (isSkippedShiftStatus(toLowerText(trimText(shift.status)))) continue;
        Money amount;
        // The shift's own salary wins, then the employee's by id, then by name. A known id settles
        // the matter even if its salary is zero; the name is not tried then.
        if (shift.salary_per_shift.isPositive()) {
            amount = shift.salary_per_shift;
        } else if (shift.employee_id && directory.salaryById.count(*shift.employee_id) > 0) {
            amount = directory.salaryById.at(*shift.employee_id);
        } else {
            const auto byName = directory.salaryByName.find(normaliseWordKey(shift.employee_name));
            if (byName != directory.salaryByName.end()) amount = byName->second;
        }
        if (!amount.isPositive()) continue;
        const std::string name = toLowerText(trimText(shift.employee_name));
        // The name identifies the employee before the id does, so rows of one person with and
        // without an id fall together. With neither, the shift's own id keeps the row separate.
        const std::string employeeKey =
            !name.empty() ? name : std::to_string(shift.employee_id ? *shift.employee_id : shift.id);
        const std::string key =
            staffPayDayKey(shift) + "|" + toLowerText(trimText(shift.point_name)) + "|" + employeeKey;
        // Two rows for the same day, point and employee with 1500 and 2000 leave 2000, not 3500,
        // whichever comes first.
        auto [it, added] = kept.emplace(key, amount);
        if (!added && amount > it->second) it->second = amount;
    }
    Money sum;
    for (const auto& [key, amount] : kept) sum += amount;
    return sum;
}

Money repairCommission(const std::vector<RepairRecord>& paidRepairs, const StaffPayDirectory& directory,
                       const std::vector<PartStockRecord>& parts) {
    if (paidRepairs.empty()) return Money();
    const std::map<std::int64_t, Money> prices = partPricesById(parts, false);
    MoneyShareTotal sum;
    for (const RepairRecord& repair : paidRepairs) {
        const EmployeeRecord* employee = staffPayEmployee(directory, repair.employee_id, repair.admin_name);
        if (employee == nullptr) continue;
        const RepairRevenueSplit shares = repairShares(repair, prices);
        // With no percentages set, a repair split into 2000 for service and 1000 for parts earns
        // 1000 plus 100, so 1100.
        sum.add(shares.service, percentOr(employee->repair_percent, 50));
        sum.add(shares.parts, percentOr(employee->parts_percent, 10));
    }
    return sum.total();
}

Money partSaleCommission(const std::vector<CashIncomeRecord>& incomes, const StaffPayDirectory& directory) {
    MoneyShareTotal sum;
    for (const CashIncomeRecord& income : incomes) {
        if (!isPartSale(income)) continue;
        const EmployeeRecord* employee = staffPayEmployee(directory, income.employee_id, income.actor_name);
        if (employee == nullptr) continue;
        sum.add(income.amount, percentOr(employee->parts_percent, 10));
    }
    return sum.total();
}

Money bikeSaleCommission(const std::vector<CashIncomeRecord>& incomes, const StaffPayDirectory& directory) {
    MoneyShareTotal sum;
    for (const CashIncomeRecord& income : incomes) {
        // The used-bike test comes first and decides the rate if both tests would hold.
        const bool used = isUsedBikeSale(income);
        if (!used && !isNewBikeSale(income)) continue;
        // The seller must be a known employee, though the rates are fixed: 40000 earns 4000 for a
        // used bike and 2000 for a new one.
        if (staffPayEmployee(directory, income.employee_id, income.actor_name) == nullptr) continue;
        sum.add(income.amount, used ? 10.0 : 5.0);
    }
    return sum.total();
}

}  // namespace nurv

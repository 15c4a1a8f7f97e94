#pragma once
// The staff pay a report period accrues: one salary per finished
// work-schedule shift (per day, point and employee the largest), the
// repair share of the employee who did a paid repair, and the shares of
// part and shop bike sales of the seller.

#include "cache/records/employee_record.h"
#include "cache/records/income_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "core/base/clock.h"
#include "core/text/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The look-ups built once from the employees of a request; a later
// employee replaces an earlier one under the same key. Names are
// normaliseWordKey forms.
struct StaffPayDirectory {
    std::map<std::int64_t, Money> salaryById;
    std::map<std::string, Money> salaryByName;
    std::map<std::int64_t, EmployeeRecord> employeeById;
    std::map<std::string, EmployeeRecord> employeeByName;
};

StaffPayDirectory buildStaffPayDirectory(const std::vector<EmployeeRecord>& employees);

// By the record's employee id when it is known, else by its name.
const EmployeeRecord* staffPayEmployee(const StaffPayDirectory& directory, const std::optional<std::int64_t>& id,
                                       const std::string& name);

Money shiftSalaryAccrual(const std::vector<EmployeeShiftRecord>& shifts, const StaffPayDirectory& directory,
                         const Clock& clock);
Money repairCommission(const std::vector<RepairRecord>& paidRepairs, const StaffPayDirectory& directory,
                       const std::vector<PartStockRecord>& parts);
Money partSaleCommission(const std::vector<CashIncomeRecord>& incomes, const StaffPayDirectory& directory);
Money bikeSaleCommission(const std::vector<CashIncomeRecord>& incomes, const StaffPayDirectory& directory);

}  // namespace nurv

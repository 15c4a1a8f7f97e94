#pragma once
// The recording of one salary payout on the current backend: every paid
// month becomes one pending "salary_payout" business operation with one cash
// expense row per payment method, all months in one transaction, oldest
// month first. Also the split of a chosen amount over the months (older
// debts first) and the text of a calculation's blocker.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"
#include "staff/payroll/payroll_calculation.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct SalaryPayoutAllocation {
    std::string monthKey;
    Money amount;
    std::map<std::string, Money> methodAmounts;  // "cash" and/or "card"
};

// Pools of cash then card in kopecks go first to the debts, oldest month
// first, then whatever is left to the current month.
std::vector<SalaryPayoutAllocation> allocateSalaryPayout(const std::string& currentMonthKey,
                                                         const std::map<std::string, Money>& debts,
                                                         const std::map<std::string, Money>& methodAmounts);

struct SalaryPayoutRequest {
    PayrollCalculation calculation;
    Money amount;
    std::map<std::string, Money> methodAmounts;
};

struct SalaryPayoutRecordingInput {
    const LoginRecord* login = nullptr;
    bool mayManagePayroll = false;
    EmployeeRecord employee;
    std::vector<SalaryPayoutRequest> requests;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;
    // Random version-4 ids unless a test gives its own.
    std::function<std::string()> newId;
};

// The checks, then every month in one transaction; the operation ids,
// oldest month first. Raises StateError and writes nothing on a refusal.
std::vector<std::string> recordSalaryPayouts(BusinessOperationStore& store, const SalaryPayoutRecordingInput& input);

// The first blocker's message, else detail, else code, else "Расчёт
// заблокирован"; empty without blockers.
std::string payrollBlockerText(const PayrollCalculation& calculation);

// The cash row id of one split: "salary_payout:cash_operation" for a single
// split, else with ":cash" or ":card".
std::string salaryPayoutCashOperationId(const std::string& operationId, const std::string& method, bool single);

}  // namespace nurv

#pragma once
// The month load of the payroll screen: the selected month's snapshot,
// checked against the employees this computer shows, then the snapshots of
// the earlier months whose debts are shown beside it. Every load raises the
// request generation; an answer of an older generation, or one that comes
// after the screen is gone, changes nothing.

#include "cache/records/employee_record.h"
#include "core/base/instant.h"
#include "staff/payroll/payroll_rows.h"
#include "staff/payroll/payroll_snapshot.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PayrollScreenState {
    std::string monthText;       // the month field, DD.MM.YYYY
    std::string employeeFilter;  // empty: everybody; else an employee id
    bool showEmployeeCard = true;
    std::optional<EmployeeRecord> selectedEmployee;
    // The memoised rows and the computation's caches.
    PayrollComputationCache rows;
    Instant month;  // first day of the selected month (local)
    long long requestGeneration = 0;
    std::optional<PayrollCalculationsSnapshot> serverSnapshot;
    bool snapshotRefreshing = false;
    std::string snapshotError;
    std::string earlierDebtsMonthKey;
    std::vector<PayrollCalculationsSnapshot> earlierSnapshots;
    bool earlierDebtsLoading = false;
    std::string earlierDebtsError;
    // The last rows failure written to the log: the screen is drawn again
    // and again while it stands, the log gets it once.
    std::string loggedRowsFailure;
};

std::string selectedPayrollMonthKey(const PayrollScreenState& state);

struct PayrollMonthLoad {
    PayrollScreenState* state = nullptr;
    // (month key, allow cache fallback): loadPayrollSnapshot of the shell's
    // client; absent on the legacy backend.
    std::function<QCoro::Task<PayrollCalculationsSnapshot>(std::string, bool)> snapshotLoader;
    // The server ids of the employees the screen shows (payrollEmployeesOfUser).
    std::function<std::vector<std::string>()> deviceEmployeeServerIds;
    std::function<bool()> screenShown;
    // Marks the per-employee rows for recomputation.
    std::function<void()> changed;
};

QCoro::Task<void> loadPayrollMonth(PayrollMonthLoad load, bool allowCacheFallback = true);
QCoro::Task<void> loadPreviousMonthsDebt(PayrollMonthLoad load, std::string monthKey, long long generation,
                                         bool allowCacheFallback);

}  // namespace nurv

#pragma once
// The salary payout of an employee for a month: on the current backend the
// month's calculation and the unpaid earlier months are loaded, the check
// dialog runs when the screen's amount disagrees or a calculation came from
// the cache, the payout dialog splits the amount over cash and card, the
// months are recorded oldest first and then confirmed one by one; on the
// legacy backend one expense per payment method. The shell plugs in through
// SalaryPayoutShell.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "session/records/login_record.h"
#include "staff/payroll/payroll_calculation.h"
#include "staff/payroll/salary_payout_recording.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct SalaryPayoutChoice {
    RentalPoint point;
    Money cash;
    Money card;
};

struct SalaryCalculationCheck {
    PayrollCalculation current;
    std::vector<PayrollCalculation> debts;  // newest first
    EmployeeRecord employee;
    Money expected;
    Money offered;
    bool fromCache = false;
    bool amountsDiffer = false;
};

// The lines of the calculation check dialog "Проверка расчёта зарплаты",
// top to bottom, and its primary button's label.
std::vector<std::string> salaryCalculationCheckLines(const SalaryCalculationCheck& check);
std::string salaryCalculationCheckPrimary(const SalaryCalculationCheck& check);

class SalaryPayoutShell {
public:
    virtual ~SalaryPayoutShell() = default;
    virtual bool mounted() = 0;
    virtual bool nextBackend() = 0;
    virtual bool canManagePayroll() = 0;
    virtual const LoginRecord* login() = 0;
    virtual void postStatus(const std::string& text) = 0;
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> body) = 0;
    virtual QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string employeeServerId,
                                                                   std::string monthKey) = 0;
    virtual QCoro::Task<bool> showCalculationCheck(SalaryCalculationCheck check) = 0;
    virtual QCoro::Task<std::optional<SalaryPayoutChoice>> openSalaryPayoutDialog(EmployeeRecord employee,
                                                                                  Money offered,
                                                                                  std::vector<std::string> notes) = 0;
    // The usable cash shift at the point (of its scoped cash data), or none.
    virtual QCoro::Task<std::optional<EmployeeShiftRecord>> usableShiftAtPoint(RentalPoint point) = 0;
    virtual std::vector<std::string> recordSalaryPayouts(SalaryPayoutRecordingInput input) = 0;
    virtual void queueLegacySalaryExpense(const EmployeeRecord& employee, const RentalPoint& point, Money amount,
                                          const std::string& paymentType, const std::string& date) = 0;
    virtual void bumpWorkspaceRefreshGeneration() = 0;
    virtual void selectPayrollSection() = 0;
    // The cash section when the user may open it, else the reports.
    virtual void selectCashOrReportsSection() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual QCoro::Task<bool> confirmBusinessOperation(std::string title, std::string operationId,
                                                       std::string successText) = 0;
};

// The check dialog when a calculation came from the cache or the screen's
// amount differs from the server's by a kopeck or more; true to go on (false too
// without a mounted screen).
QCoro::Task<bool> confirmSalaryCalculation(SalaryPayoutShell* shell, PayrollCalculation current,
                                           std::vector<PayrollCalculation> debts, EmployeeRecord employee,
                                           Money expectedAmount);

// The employee's own point when it is in the user's scope, else the current
// point, else the first of the scope.
std::optional<RentalPoint> defaultSalaryPayoutPoint(const std::optional<RentalPoint>& employeePoint,
                                                    const std::vector<RentalPoint>& scope,
                                                    const std::optional<RentalPoint>& currentPoint);
// The scope's points (on the current backend only those with a server id),
// by name.
std::vector<RentalPoint> salaryPayoutOfferedPoints(std::vector<RentalPoint> scope, bool nextBackend);

// The entry of the payroll screen; outcomes go to the status notice.
QCoro::Task<void> startSalaryPayout(SalaryPayoutShell* shell, EmployeeRecord employee, Money expectedAmount,
                                    Instant month);

// The body under the busy guard: the recorded operation ids, oldest first.
QCoro::Task<std::vector<std::string>> paySalary(SalaryPayoutShell* shell, EmployeeRecord employee, Money expectedAmount,
                                                Instant month);

}  // namespace nurv

#pragma once
// The payroll services plugged into the shell: one PayrollRulesClient for
// the life of the window, the advance dialog behind the cash section's
// "Взять аванс" and the home quick action, over the shell's state, busy
// guard, cash settlement and drawer reader.

#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/text/money.h"
#include "staff/payroll/payroll_rules_client.h"
#include "staff/payroll/salary_payout_flow.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace nurv {

struct AppShellRuntime;

class PayrollShellServices {
public:
    PayrollShellServices(std::shared_ptr<CashShiftShellServices> cash, QWidget* view);
    PayrollRulesClient& client();
    BusinessOperationStore& store();
    // The dialog "Взять аванс"; a notice instead when nobody or no point can
    // be offered.
    QCoro::Task<void> openPayrollAdvanceDialog();
    // The salary payout of an employee for a month, as the payroll card
    // starts it with the amount its table shows.
    QCoro::Task<void> startSalaryPayout(EmployeeRecord employee, Money expectedAmount, Instant month);

    std::shared_ptr<CashShiftShellServices> cash;
    QPointer<QWidget> view;

private:
    std::unique_ptr<PayrollRulesClient> client_;
    std::unique_ptr<BusinessOperationStore> store_;
};

// Binds `payrollAdvance` of the cash section's primary actions to the dialog.
std::shared_ptr<PayrollShellServices> installPayrollServices(std::shared_ptr<CashShiftShellServices> cash,
                                                             QWidget* view);

}  // namespace nurv

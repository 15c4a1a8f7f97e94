#pragma once
// The confirmation of the advance dialog: the busy, right, point,
// pending-command and "К выплате" checks with the super-administrator's
// override, then the recording under the shell's busy guard (on the current
// backend a cash command staged offline first and confirmed; on the legacy
// backend a queued expense row). The shell plugs in through PayrollAdvanceShell.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/base/instant.h"
#include "staff/payroll/payroll_advance_command.h"
#include "staff/payroll/payroll_calculation.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct PayrollAdvanceRequest {
    Instant date;  // local: the dialog's date
    EmployeeRecord employee;
    std::string paymentType;
    RentalPoint point;
    Money amount;
};

class PayrollAdvanceShell {
public:
    virtual ~PayrollAdvanceShell() = default;
    virtual bool mounted() = 0;
    virtual bool guardedActionRunning() = 0;
    virtual bool nextBackend() = 0;
    virtual bool canPaySalaryFromCash() = 0;
    virtual bool mayCreateInSection(const std::string& section) = 0;
    virtual bool pointInScope(const RentalPoint& point) = 0;
    virtual bool superAdministrator() = 0;
    virtual const LoginRecord* login() = 0;
    virtual std::optional<EmployeeRecord> employeeOfCurrentUser() = 0;
    // Text and a raised notice counter.
    virtual void postStatus(const std::string& text) = 0;
    virtual std::string statusText() = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    virtual Instant now() = 0;
    virtual QCoro::Task<bool> settlePendingCashCommands(RentalPoint point) = 0;
    virtual QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string employeeServerId,
                                                                   std::string monthKey) = 0;
    virtual QCoro::Task<std::optional<std::string>> askAdvanceOverrideReason(std::string prompt) = 0;
    // Runs the body as the one guarded action; its failure becomes the status
    // text.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> body) = 0;
    // The server's drawer (1 attempt, 5 s) or the stored complete snapshot.
    virtual QCoro::Task<CashDrawerSnapshot> fetchCashDrawerState(RentalPoint point) = 0;
    virtual StagedCashCommand stageAdvance(PayrollAdvanceStagingInput input) = 0;
    virtual QCoro::Task<void> syncCashOperationAndDrawer(RentalPoint point, std::string operationId) = 0;
    virtual bool isCashCommandSettled(const std::string& operationId) = 0;
    // After the next frame is drawn.
    virtual QCoro::Task<void> clearSettledCashCommandIntent(std::string operationId) = 0;
    virtual void queueLegacyAdvanceExpense(const PayrollAdvanceRequest& request, const std::string& comment) = 0;
    virtual void bumpWorkspaceRefreshGeneration() = 0;
    virtual void selectCashSection() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
};

// The dialog's checks; true when the advance was recorded and the dialog may
// close. Every refusal is the shell's status notice.
QCoro::Task<bool> checkAdvanceRequest(PayrollAdvanceShell* shell, PayrollAdvanceRequest request);

// The recording; true when the advance counts as recorded. Runs inside the
// busy guard.
QCoro::Task<bool> submitPayrollAdvance(PayrollAdvanceShell* shell, PayrollAdvanceRequest request,
                                       std::optional<std::string> overrideReason);

// The dialog's date with the current local time of day.
Instant advanceOccurredTime(Instant dialogDate, Instant now);

}  // namespace nurv

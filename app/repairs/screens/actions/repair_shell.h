#pragma once
// What the repair actions (issue, status change, prepayment, cancellation,
// warranty claim) need of the application shell: the status notice and log,
// the busy action, the workspace reload and selection, the repair's point,
// master and shift, the register, the dialogs they ask, and the legacy
// stores. The shell implements it over its runtime; tests answer it.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/database/main_database.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/money.h"
#include "fiscal/receipts/kassa_subject_refund_request.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/screens/signing/rental_register_port.h"
#include "repairs/operations/issue/repair_issue_intents.h"
#include "session/records/login_record.h"
#include "ui/dialogs/saved_operation_dialogs.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RepairCancelDialog {
    bool hasClient = false;
    bool finished = false;
    std::optional<std::string> defaultMethod;
    bool prepaymentHeld = false;
    std::string subtitle;
    Money paidAmount;
};

struct RepairCancelDecision {
    std::string reason;
    std::optional<std::string> refundMethod;
};

struct RepairPrepaymentDialog {
    std::string subtitle;
    Money total;
    Money paid;
    std::string defaultMethod;
};

struct RepairPrepaymentDecision {
    Money amount;
    std::string method;
};

struct WarrantyReturnRequest {
    std::string reason;
    EmployeeRecord master;
};

// The debt line collected with an issue.
struct RepairDebtPayment {
    std::string clientId;
    Money amount;
    std::string paymentLabel;
    std::string dependsOnOperationId;
    EmployeeRecord employee;
    Instant occurredAt;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;
};

class RepairShell {
public:
    virtual ~RepairShell() = default;

    virtual bool nextBackend() = 0;
    virtual bool viewMounted() = 0;
    // Replaces the status notice and raises its change counter.
    virtual void setStatusNotice(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // One guarded action at a time; a failure is shown under the title (an
    // empty one: the status line only) and not raised.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) = 0;
    virtual void showOperationError(const std::string& title, const std::string& message) = 0;
    // Raises when the reload fails.
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual void markProtectedActionApplied() = 0;
    virtual void startBusinessAutoConfirmation(const std::string& operationId) = 0;

    virtual BusinessOperationStore& operationStore() = 0;
    virtual const LoginRecord* loginRecord() = 0;
    virtual Clock& shellClock() = 0;
    // The edit right of the repairs section, and that right as an
    // administrator or super-administrator.
    virtual bool canEditRepairs() = 0;
    virtual bool canEditRepairsAsAdmin() = 0;
    virtual bool isAdministrator() = 0;

    // The selected repair: set, cleared, and set to the reloaded copy of a
    // repair (answered, none when the list no longer holds it).
    virtual void selectRepair(const std::optional<RepairRecord>& repair) = 0;
    virtual std::optional<RepairRecord> selectReloadedRepair(const RepairRecord& repair) = 0;
    virtual std::optional<RentalPoint> repairPoint(const RepairRecord& repair) = 0;
    // The workspace point of the repair's point name the account may use.
    virtual std::optional<RentalPoint> resolveRepairPoint(const RepairRecord& repair) = 0;
    virtual std::optional<EmployeeRecord> repairEmployee(const RepairRecord& repair) = 0;
    // The workspace's current cash shift when it is usable at the point.
    virtual std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint& point) = 0;
    virtual QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) = 0;
    virtual QCoro::Task<std::optional<EmployeeRecord>> resolveActingEmployee() = 0;
    virtual std::string employeeBindingMissingMessage() = 0;
    // Employees with a server id working at the point.
    virtual std::vector<EmployeeRecord> pointEmployees(const RentalPoint& point) = 0;
    // Whether a warranty repair opened from this repair is still open in the
    // workspace's repairs.
    virtual bool hasOpenWarrantyClaim(const RepairRecord& source) = 0;
    virtual std::optional<EmployeeRecord> employeeOfCurrentUser() = 0;
    virtual std::optional<ClientRecord> findRepairClient(const RepairRecord& repair) = 0;

    // The repair editor's issue date and payment method label.
    virtual std::optional<Instant> editorIssueDate() = 0;
    virtual std::string editorPaymentLabel() = 0;
    // Sets the editor's payment method label, and its payment status when given.
    virtual void applyRepairPaymentToEditor(const std::string& label, const std::optional<std::string>& status) = 0;
    // The editor's own save of the repair with that method and status: the
    // repair is chosen in the editor, saved, and a refusal shows the save
    // failure dialog. True when it was stored.
    virtual QCoro::Task<bool> saveRepairWithPayment(RepairRecord repair, std::string label, std::string status) = 0;
    virtual void resetRepairEditor() = 0;
    virtual void selectRepairSection() = 0;

    virtual RentalRegisterPort& registerPort() = 0;
    // Returns the subject's register payments through the point's register
    // (the refund confirmation, the terminal and the refund receipts).
    virtual QCoro::Task<void> refundThroughKassa(KassaSubjectRefund refund) = 0;
    // Whether the register bindings of the points have been loaded.
    virtual bool registerBindingsLoaded() = 0;
    // Whether the loaded bindings bind a register device to the point.
    virtual bool pointHasRegisterDevice(const RentalPoint& point) = 0;
    // Offers to print the subject's receipts the register did not print.
    virtual QCoro::Task<void> printRecordReceipt(std::string recordId, std::string subjectKind) = 0;
    // Resumes after the next frame of the window has been drawn.
    virtual QCoro::Task<void> waitForNextFrame() = 0;
    // Whether an older client debt can be collected with an issue here.
    virtual bool canRecordClientDebtPayment() = 0;
    virtual QCoro::Task<void> recordClientDebtPayment(RepairDebtPayment payment) = 0;

    // Dialogs; none (or dismissed) when closed otherwise.
    virtual QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string text,
                                                                                 std::string label) = 0;
    virtual QCoro::Task<SavedOperationAnswer> showRepairIssueRecovery(std::vector<RepairIssueIntentRecord> intents) = 0;
    virtual QCoro::Task<void> showRepairIssueHistory(std::vector<RepairIssueIntentRecord> intents) = 0;
    virtual QCoro::Task<bool> confirmDebtRepaymentAtIssue(RepairRecord repair, ClientRecord client,
                                                          std::string paymentLabel) = 0;
    virtual QCoro::Task<std::optional<RepairCancelDecision>> askRepairCancel(RepairCancelDialog inputs) = 0;
    virtual QCoro::Task<std::optional<RepairPrepaymentDecision>> askRepairPrepayment(RepairPrepaymentDialog inputs) = 0;
    virtual QCoro::Task<std::optional<WarrantyReturnRequest>> askWarrantyReturn(
        RepairRecord source, std::optional<EmployeeRecord> preferred, std::vector<EmployeeRecord> candidates) = 0;

    // The legacy data mode's stores.
    virtual MainDatabase& mainDatabase() = 0;
    virtual std::string legacyDeviceId() = 0;

    // Set while the issue recovery dialog is open: one flag of the shell,
    // which a run's view of it (AuditedRepairShell) shares.
    virtual bool& repairIssueRecoveryOpen() { return repairIssueRecoveryOpen_; }

private:
    bool repairIssueRecoveryOpen_ = false;
};

// The repair shell's debug log as a log line writer.
inline FailureLogLine repairLog(RepairShell* shell) {
    return [shell](const std::string& line) { shell->appendDebugLog(line); };
}

}  // namespace nurv

/*
 * Wraps a repair shell for the length of one audited run and forwards its calls unchanged; only
 * the commit notice does extra work. Operations given this wrapper report their commit through it,
 * which marks both the wrapped shell and the run's own marker. The wrapper keeps no workspace
 * state, so selection, editor and store remain those of the wrapped shell and are shared by all
 * runs over it.
 */
#pragma once
// One audited run's view of the repair shell: every call goes to the shell
// itself, except that an operation's commit marks this run's marker as
// well. Each run has its own, so runs that overlap on the event loop cannot
// mark each other.

#include "repairs/screens/actions/repair_shell.h"
#include "rules/audit/protected_action_guard.h"

#include <utility>

namespace nurv {

// A virtual added to RepairShell needs a forwarder here as well. Without one, a pure virtual makes
// this class abstract, and one with a default body would run that default instead of the wrapped
// shell's override.
class AuditedRepairShell final : public RepairShell {
public:
    // Neither argument is owned: the shell and the marker must both outlive the wrapper's use.
    AuditedRepairShell(RepairShell& base, ProtectedActionAppliedMarker* marker) : base_(base), marker_(marker) {}

    ProtectedActionAppliedMarker* marker() const { return marker_; }

    // Only calls made through this wrapper reach the marker. The wrapped shell does not know of
    // the wrapper, so a commit it reports on itself leaves this run unmarked; an operation that
    // should count for the run must receive this object as its shell. If the base is itself such a
    // wrapper, its marker is set too.
    void markProtectedActionApplied() override {
        base_.markProtectedActionApplied();
        // The qualification is needed: inside the class the plain name finds the member function,
        // which hides the free function and takes no argument.
        nurv::markProtectedActionApplied(marker_);
    }
    // Returns the wrapped shell's own flag by reference, so a change made during one run is seen
    // by the others. A copy kept here would give each run a separate answer.
    bool& repairIssueRecoveryOpen() override { return base_.repairIssueRecoveryOpen(); }

    bool nextBackend() override { return base_.nextBackend(); }
    bool viewMounted() override { return base_.viewMounted(); }
    void setStatusNotice(const std::string& text) override { base_.setStatusNotice(text); }
    void appendDebugLog(const std::string& line) override { base_.appendDebugLog(line); }
    // Not a coroutine itself: it hands back the base's task, so no frame of the wrapper stays
    // suspended. The action still marks this run if it captured this wrapper, which must then live
    // until the action ends.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override {
        return base_.runExclusiveBusyAction(std::move(action), std::move(title));
    }
    void showOperationError(const std::string& title, const std::string& message) override {
        base_.showOperationError(title, message);
    }
    QCoro::Task<void> reloadWorkspaceData() override { return base_.reloadWorkspaceData(); }
    void startBusinessAutoConfirmation(const std::string& operationId) override {
        base_.startBusinessAutoConfirmation(operationId);
    }
    BusinessOperationStore& operationStore() override { return base_.operationStore(); }
    const LoginRecord* loginRecord() override { return base_.loginRecord(); }
    Clock& shellClock() override { return base_.shellClock(); }
    bool canEditRepairs() override { return base_.canEditRepairs(); }
    bool canEditRepairsAsAdmin() override { return base_.canEditRepairsAsAdmin(); }
    bool isAdministrator() override { return base_.isAdministrator(); }
    // The selection belongs to the wrapped shell, so runs that overlap share it; only their
    // markers are separate.
    void selectRepair(const std::optional<RepairRecord>& repair) override { base_.selectRepair(repair); }
    std::optional<RepairRecord> selectReloadedRepair(const RepairRecord& repair) override {
        return base_.selectReloadedRepair(repair);
    }
    std::optional<RentalPoint> repairPoint(const RepairRecord& repair) override { return base_.repairPoint(repair); }
    std::optional<RentalPoint> resolveRepairPoint(const RepairRecord& repair) override {
        return base_.resolveRepairPoint(repair);
    }
    std::optional<EmployeeRecord> repairEmployee(const RepairRecord& repair) override {
        return base_.repairEmployee(repair);
    }
    std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint& point) override {
        return base_.usableShiftAtPoint(point);
    }
    // Arguments of the task-returning calls travel by value and are moved on, so the task does not
    // depend on the caller's variables after it suspends.
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) override {
        return base_.requireOpenShiftForAction(std::move(point), std::move(action));
    }
    QCoro::Task<std::optional<EmployeeRecord>> resolveActingEmployee() override {
        return base_.resolveActingEmployee();
    }
    std::string employeeBindingMissingMessage() override { return base_.employeeBindingMissingMessage(); }
    std::vector<EmployeeRecord> pointEmployees(const RentalPoint& point) override {
        return base_.pointEmployees(point);
    }
    bool hasOpenWarrantyClaim(const RepairRecord& source) override { return base_.hasOpenWarrantyClaim(source); }
    std::optional<EmployeeRecord> employeeOfCurrentUser() override { return base_.employeeOfCurrentUser(); }
    std::optional<ClientRecord> findRepairClient(const RepairRecord& repair) override {
        return base_.findRepairClient(repair);
    }
    std::optional<Instant> editorIssueDate() override { return base_.editorIssueDate(); }
    std::string editorPaymentLabel() override { return base_.editorPaymentLabel(); }
    void applyRepairPaymentToEditor(const std::string& label, const std::optional<std::string>& status) override {
        base_.applyRepairPaymentToEditor(label, status);
    }
    // The save runs entirely in the wrapped shell; whatever it reports on itself does not pass
    // through this wrapper's override.
    QCoro::Task<bool> saveRepairWithPayment(RepairRecord repair, std::string label, std::string status) override {
        return base_.saveRepairWithPayment(std::move(repair), std::move(label), std::move(status));
    }
    void resetRepairEditor() override { base_.resetRepairEditor(); }
    void selectRepairSection() override { base_.selectRepairSection(); }
    RentalRegisterPort& registerPort() override { return base_.registerPort(); }
    QCoro::Task<void> refundThroughKassa(KassaSubjectRefund refund) override {
        return base_.refundThroughKassa(std::move(refund));
    }
    bool registerBindingsLoaded() override { return base_.registerBindingsLoaded(); }
    bool pointHasRegisterDevice(const RentalPoint& point) override { return base_.pointHasRegisterDevice(point); }
    QCoro::Task<void> printRecordReceipt(std::string recordId, std::string subjectKind) override {
        return base_.printRecordReceipt(std::move(recordId), std::move(subjectKind));
    }
    QCoro::Task<void> waitForNextFrame() override { return base_.waitForNextFrame(); }
    bool canRecordClientDebtPayment() override { return base_.canRecordClientDebtPayment(); }
    QCoro::Task<void> recordClientDebtPayment(RepairDebtPayment payment) override {
        return base_.recordClientDebtPayment(std::move(payment));
    }
    QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string text, std::string label) override {
        return base_.promptTextInputFromWorkspace(std::move(text), std::move(label));
    }
    // The intents are handed over whole; the answer comes from the wrapped shell's task and is not
    // interpreted here.
    QCoro::Task<SavedOperationAnswer> showRepairIssueRecovery(std::vector<RepairIssueIntentRecord> intents) override {
        return base_.showRepairIssueRecovery(std::move(intents));
    }
    QCoro::Task<void> showRepairIssueHistory(std::vector<RepairIssueIntentRecord> intents) override {
        return base_.showRepairIssueHistory(std::move(intents));
    }
    QCoro::Task<bool> confirmDebtRepaymentAtIssue(RepairRecord repair, ClientRecord client,
                                                  std::string paymentLabel) override {
        return base_.confirmDebtRepaymentAtIssue(std::move(repair), std::move(client), std::move(paymentLabel));
    }
    QCoro::Task<std::optional<RepairCancelDecision>> askRepairCancel(RepairCancelDialog inputs) override {
        return base_.askRepairCancel(std::move(inputs));
    }
    QCoro::Task<std::optional<RepairPrepaymentDecision>> askRepairPrepayment(RepairPrepaymentDialog inputs) override {
        return base_.askRepairPrepayment(std::move(inputs));
    }
    QCoro::Task<std::optional<WarrantyReturnRequest>> askWarrantyReturn(
        RepairRecord source, std::optional<EmployeeRecord> preferred, std::vector<EmployeeRecord> candidates) override {
        return base_.askWarrantyReturn(std::move(source), std::move(preferred), std::move(candidates));
    }
    MainDatabase& mainDatabase() override { return base_.mainDatabase(); }
    std::string legacyDeviceId() override { return base_.legacyDeviceId(); }

private:
    // A reference member cannot be rebound and rules out assignment, so a wrapper stays with one
    // shell for life.
    RepairShell& base_;
    // A raw pointer, read at each commit notice; it must still be valid when an operation resumes
    // late and reports its commit.
    ProtectedActionAppliedMarker* marker_;
};

}  // namespace nurv

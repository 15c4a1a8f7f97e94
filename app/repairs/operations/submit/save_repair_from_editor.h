#pragma once
// The repair editor's save: the form's checks and questions, then one
// guarded action that checks the repair against the local server snapshot
// and queues the operations the change needs (aggregate save, financial
// correction, payment method correction, details update or administrative
// correction), or writes the legacy rows.

#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/editor/repair_editor_state.h"
#include "repairs/operations/editor/repair_employees.h"
#include "repairs/operations/editor/repair_save_completion.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RepairEditorSaveShell : public RepairSaveCompletionShell {
public:
    const LoginRecord* login = nullptr;
    BackendKind backend = BackendKind::next;

    virtual bool viewShown() = 0;
    virtual Clock& clock() = 0;
    // The editor's fields with the shell's repair point and selected repair.
    virtual RepairEditorModel editorModel() = 0;
    virtual BusinessOperationStore& operationStore() = 0;
    virtual RepairPeople repairPeople() = 0;
    virtual std::vector<RentalPoint> workspacePoints() = 0;
    // The workspace's current point within the user's scope.
    virtual std::optional<RentalPoint> currentScopedPoint() = 0;
    virtual std::optional<RentalPoint> findAccessiblePointMatching(const RentalPoint& point) = 0;
    virtual bool userHasAllPointsAccess() = 0;
    // The account's employee; none when it is not bound to one.
    virtual std::optional<EmployeeRecord> actingEmployee() = 0;
    virtual std::string employeeBindingMissingMessage() = 0;
    virtual QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) = 0;
    // The open shift of the point's cash data, when the shift rules accept it.
    virtual std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint& point) = 0;
    // The cash in the point's drawer; none when it cannot be read.
    virtual std::optional<Money> cashInDrawer(const RentalPoint& point) = 0;
    virtual bool paidAmountIsHeldPrepayment(const RepairRecord& repair) = 0;
    virtual void showOperationError(const std::string& title, const std::string& message) = 0;
    virtual QCoro::Task<std::optional<std::string>> promptText(std::string message, std::string title) = 0;
    // "cash", "card", "transfer", "client_balance", or none when cancelled.
    virtual QCoro::Task<std::optional<std::string>> askRepairPaymentMethod(std::string message, std::string title) = 0;
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) = 0;
    // The background confirmation of one queued operation.
    virtual void startAutoConfirmation(const std::string& operationId) = 0;
    // The legacy writer of a repair; the caller resets and reloads after it.
    virtual void saveLegacyRepair(const RepairEditorModel& model, const std::optional<EmployeeRecord>& employee,
                                  const std::optional<RentalPoint>& point, Money labour, Money parts, Money total,
                                  const std::string& problemText) = 0;
};

// True when the change was stored and the editor reset. A refusal keeps the
// editor's input, says why (status line or error dialog) and writes nothing;
// the pending identities make a retry the same command.
QCoro::Task<bool> submitRepairEditor(RepairEditorSaveShell* shell);

}  // namespace nurv

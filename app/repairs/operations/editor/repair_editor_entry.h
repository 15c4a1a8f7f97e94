#pragma once
// The way into the repair editor: the right and the open shift a new
// repair needs, the protected editor held while the form is open, and the
// flags and title the form opens with.

#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "core/enums/enums_core.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

// What the editor's entry asks of the shell.
class RepairEditorEntryShell {
public:
    virtual ~RepairEditorEntryShell() = default;
    virtual const LoginRecord* loginRecord() = 0;
    // The protected editor count that defers the mandatory update prompt.
    virtual void holdProtectedEditor() = 0;
    virtual void releaseProtectedEditor() = 0;
    virtual void showOperationError(const std::string& title, const std::string& message) = 0;
    virtual std::optional<RentalPoint> currentScopedPoint() = 0;
    virtual QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) = 0;
    // Resets or selects, loads what the form shows and opens the dialog;
    // returns when the dialog has closed.
    virtual QCoro::Task<void> openRepairEditorForm(std::optional<RepairRecord> repair) = 0;
};

// None opens a new repair, which needs the «Создание» right and an open
// shift at the workspace's point. The protected editor is held from the
// first step to the last, on every path; a failure of the form reaches the
// caller after it is released. True when the form was opened.
QCoro::Task<bool> openRepairEditor(RepairEditorEntryShell* shell, std::optional<RepairRecord> repair);

struct RepairEditorEntryFlags {
    // An existing repair, not cancelled, a super-administrator on the next backend.
    bool correctionMode = false;
    // Correction mode on a repair that is no longer open.
    bool closedCorrection = false;
    bool viewOnly = false;
    // Services, parts, amounts and the payment method are locked (next backend).
    bool moneyLock = false;
    std::string title;
};

// The flags of the form; paidAmountIsHeldPrepayment is
// isPaidAmountHeldPrepayment of the repair.
RepairEditorEntryFlags repairEditorEntryFlags(const RepairRecord* repair, BackendKind backend, const LoginRecord* login,
                                              bool paidAmountIsHeldPrepayment);

// True when the next backend's open repair (server id, never reopened, no
// warranty, no closing time) has a paid amount of a kopeck or more that
// the prepayment it holds matches to the kopeck. Never fails: a failed ledger
// read is logged ("repair_save:prepayment_held error=…") and answers false.
bool isPaidAmountHeldPrepayment(BusinessOperationStore& store, BackendKind backend, const RepairRecord& repair,
                                const std::function<void(const std::string&)>& appendDebugLog);

}  // namespace nurv

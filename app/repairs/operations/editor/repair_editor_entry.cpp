/*
 * Guards the way into the repair editor and works out how its form may behave. Opening holds the
 * shell's protected editor for the whole coroutine and puts the rights and shift checks before a
 * new repair only. The flags are computed separately from the record, the backend and the login,
 * and take the answer of the prepayment check as an argument, so that check has to run first.
 */
#include "repairs/operations/editor/repair_editor_entry.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "repairs/operations/store/repair_ledger.h"
#include "repairs/operations/vocabulary/repair_rights.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

#include <cmath>
#include <exception>

namespace nurv {

namespace {

// Releases the protected editor however the entry ends.
class RepairEditorHold {
public:
    // The shell is borrowed, must not be null and must outlive the hold.
    explicit RepairEditorHold(RepairEditorEntryShell* shell) : shell_(shell) { shell_->holdProtectedEditor(); }
    ~RepairEditorHold() { shell_->releaseProtectedEditor(); }
    // A copy would release the editor a second time for a single hold.
    RepairEditorHold(const RepairEditorHold&) = delete;
    RepairEditorHold& operator=(const RepairEditorHold&) = delete;

private:
    RepairEditorEntryShell* shell_;
};

}  // namespace

QCoro::Task<bool> openRepairEditor(RepairEditorEntryShell* shell, std::optional<RepairRecord> repair) {
    // Lives in the coroutine frame, so it lasts across each co_await and is released on co_return
    // or an exception.
    const RepairEditorHold hold(shell);
    if (!repair) {
        // The right is tested before the shift, so a user without it is not asked about a shift.
        if (!canCreateRepairs(shell->loginRecord())) {
            shell->showOperationError("Ремонт не создан", "У пользователя нет права «Создание» в разделе «Ремонт».");
            co_return false;
        }
        if (!co_await shell->requireOpenShiftForAction(shell->currentScopedPoint(), "начать ремонт")) co_return false;
    }
    co_await shell->openRepairEditorForm(std::move(repair));
    co_return true;
}

RepairEditorEntryFlags repairEditorEntryFlags(const RepairRecord* repair, BackendKind backend, const LoginRecord* login,
                                              bool paidAmountIsHeldPrepayment) {
    RepairEditorEntryFlags flags;
    if (repair == nullptr) {
        flags.title = "Новый ремонт";
        return flags;
    }
    const bool cancelled = isCancelledRepair(*repair);
    const bool open = isRepairOrderOpen(*repair);
    flags.correctionMode = backend == BackendKind::next && isSuperAdminLogin(login) && !cancelled;
    flags.closedCorrection = flags.correctionMode && !open;
    flags.viewOnly = !flags.correctionMode && (!open || !canEditInSection(login, "repair"));
    const bool unpaidOpen = open && toLowerText(trimText(repair->payment_status)) != "paid";
    // Locked only when all three exceptions fail. An open repair marked "paid" is locked for an
    // ordinary user, unless its paid amount is just the held prepayment; an open unpaid one stays
    // editable.
    flags.moneyLock = !paidAmountIsHeldPrepayment && !unpaidOpen && !flags.correctionMode;
    // Cancelled goes first, because such a repair is outside correction mode and could otherwise
    // take the view-only title.
    if (cancelled) {
        flags.title = "Карточка отменённого ремонта";
    } else if (flags.viewOnly) {
        flags.title = "Карточка закрытого ремонта";
    } else if (flags.closedCorrection) {
        flags.title = "Корректировка закрытого ремонта";
    } else {
        flags.title = "Редактирование ремонта";
    }
    return flags;
}

bool isPaidAmountHeldPrepayment(BusinessOperationStore& store, BackendKind backend, const RepairRecord& repair,
                                const std::function<void(const std::string&)>& appendDebugLog) {
    const std::string serverId = trimText(repair.local_repair_id.value_or(std::string()));
    if (backend != BackendKind::next || serverId.empty() || !isRepairOrderOpen(repair) || isReopenedRepair(repair) ||
        isWarrantyRepair(repair) || !trimText(repair.closed_at.value_or(std::string())).empty()) {
        return false;
    }
    // Without this, a paid amount of zero would match an empty prepayment and answer true.
    if (!repair.paid_amount.isPositive()) return false;
    try {
        const Money held = loadHeldRepairPrepayment(store, serverId);
        return held == repair.paid_amount;
    } catch (const std::exception& error) {
        // The callback may be empty, and calling an empty std::function would throw out of this
        // handler.
        if (appendDebugLog) appendDebugLog(std::string("repair_save:prepayment_held error=") + error.what());
        return false;
    }
}

}  // namespace nurv

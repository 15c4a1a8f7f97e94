/*
 * Gives the rental change flows (edit, close, partial return, extension, deletion, annulment,
 * register) their access to the shell. Busy action, error report, reload, shift check and
 * protected editors go through the new-rental road, while selection, cache reads and edit locks go
 * straight to the runtime. Dialogs take their parent from dialogContext(), which also hands the
 * window it finds to the road. The factory at the end builds one such object on its first call and
 * binds the flows to it.
 */
#include "rentals/screens/workspace/shell_rental_changes.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/rental_timelines.h"
#include "core/base/text.h"
#include "navigation/workspace/section_rights.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/changes/screens/close_rental_dialog.h"
#include "rentals/changes/screens/corrections/edit_rental_group.h"
#include "rentals/changes/screens/corrections/rental_correction_flows.h"
#include "rentals/changes/screens/extension/rental_extension_dialog.h"
#include "rentals/changes/screens/extension/rental_extension_flow.h"
#include "rentals/changes/screens/flows/shell_rental_change_flows.h"
#include "rentals/changes/screens/partial_return_dialog.h"
#include "rentals/changes/screens/refund_receipt_prompt_dialog.h"
#include "rentals/changes/screens/register/rental_register_actions.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/scope/point_open_shifts.h"
#include "rentals/screens/card/rental_group_card.h"
#include "rentals/screens/edit/additional_payment_dialog.h"
#include "rentals/screens/edit/rental_edit_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/shown_shell_window.h"
#include "shell/state/workspace_reload.h"
#include "ui/dialogs/text_entry_dialog.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace nurv {

// The callback given to deletion_ captures this and runs when a dialog opens, not here. The object
// must therefore stay at its address for as long as deletion_ is used.
ShellRentalChanges::ShellRentalChanges(AppShellRuntime& runtime, PaymentCompositionDialog compositionDialog)
    : runtime_(runtime),
      road_(runtime),
      compositionDialog_(std::move(compositionDialog)),
      deletion_(runtime, [this] { return QPointer<QWidget>(dialogContext()); }) {}

// The check runs on a copy of the selection, and the state is touched only when the deleted rental
// was the selected one. Deleting another row causes no state change.
void ShellRentalChanges::clearSelectedRentalIfDeleted(const std::string& rentalId) {
    AppShellState* state = &runtime_.state;
    std::optional<RentalRecord> selected = state->selectedRental;
    if (!nurv::clearSelectedRentalIfDeleted(selected, rentalId)) return;
    state->applyChange([state] { state->selectedRental.reset(); });
}

// The active main window, remembered (the signing and odometer steps of the
// new-rental road take it too): once a flow's dialog closes no window may be
// active, and the flow's next dialog still needs its window.
QWidget* ShellRentalChanges::dialogContext() {
    QWidget* active = QApplication::activeWindow();
    // A dialog is not remembered: it may be closed by the time the flow's next dialog needs a
    // parent.
    if (active != nullptr && active->isVisible() && qobject_cast<QDialog*>(active) == nullptr) {
        window_ = active;
        road_.setDialogContext(active);
    }
    // The remembered window wins over an active dialog. With the main window remembered and an
    // edit dialog active, the result is the main window.
    if (!window_.isNull() && window_->isVisible()) return window_.data();
    // Reached with an active window only if that window is a dialog and no visible window is
    // remembered; the dialog then serves for this one call.
    if (active != nullptr && active->isVisible()) return active;
    // No window is active (a closed menu, or the user switched away while a
    // request ran): the dialog still opens over the shell's window instead of
    // silently not at all.
    QWidget* shell = shownShellWindow();
    if (shell != nullptr) {
        window_ = shell;
        road_.setDialogContext(shell);
    }
    // Null when no shell window is shown either, so callers can get a null parent.
    return shell;
}

QCoro::Task<std::optional<RentalContractSigningModel>> ShellRentalChanges::showContractSigningDialog(
    RentalContractSigningDialog dialog) {
    co_return co_await road_.showContractSigningDialog(std::move(dialog));
}

QCoro::Task<void> ShellRentalChanges::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                             std::string title) {
    co_await road_.runExclusiveBusyAction(std::move(action), std::move(title));
}

QCoro::Task<void> ShellRentalChanges::showOperationError(std::string title, std::exception_ptr error) {
    co_await road_.showOperationError(std::move(title), std::move(error));
}

QCoro::Task<void> ShellRentalChanges::reloadWorkspaceData() { co_await road_.reloadWorkspaceData(); }

void ShellRentalChanges::clearSelectedRental() {
    AppShellState* state = &runtime_.state;
    state->applyChange([state] { state->selectedRental.reset(); });
}

std::vector<InventoryItemRecord> ShellRentalChanges::workspaceBikes() {
    return runtime_.services.listReader.get().listCachedBikes(std::nullopt);
}

// Reads one rental from the cache, without a request to the server. A row marked "delete" still
// lies in the cache but is treated as gone, so both it and an unknown id give an empty list.
std::vector<RentalRecord> ShellRentalChanges::cachedRentalRecords(const std::string& rentalId) {
    EntityCacheStore& cache = runtime_.services.entityCache.get();
    const std::optional<CachedEntityRecord> rental = cache.findCachedEntityById("rentals", rentalId);
    if (!rental || rental->operation == "delete") return {};
    const EntityCacheListReader& reader = runtime_.services.listReader.get();
    return buildRentalRecordsWithItems(cache, {*rental}, loadRentalLookups(reader, nullptr));
}

// The own employee's id goes along so that the user's own shift can be put before another one open
// at the point. If no employee is found for the login, the choice is made without an id.
std::optional<EmployeeShiftRecord> ShellRentalChanges::activeShiftAt(const RentalPoint& point) {
    const std::optional<EmployeeRecord> own = road_.findEmployeeForCurrentUser();
    return openShiftOfPointOwnFirst(road_.loadedCashShifts(), point,
                                    own ? std::optional<std::int64_t>(own->id) : std::nullopt);
}

QCoro::Task<bool> ShellRentalChanges::requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) {
    co_return co_await road_.requireOpenShiftForAction(std::move(point), std::move(action));
}

bool ShellRentalChanges::canReopenClosedRentals() { return canEditRentalsAsAdmin(loginRecord()); }

QCoro::Task<std::optional<CloseRentalDialogResult>> ShellRentalChanges::openCloseRentalDialog(
    std::vector<RentalCloseGroup> groups, Money refundedBefore, Money clientDebt, std::string paymentType) {
    co_return co_await nurv::openCloseRentalDialog(QPointer<QWidget>(dialogContext()), std::move(groups),
                                                   refundedBefore, clientDebt, std::move(paymentType));
}

QCoro::Task<std::optional<PartialReturnResult>> ShellRentalChanges::openPartialReturnDialog(
    PartialReturnDialogInput input) {
    co_return co_await nurv::openPartialReturnDialog(QPointer<QWidget>(dialogContext()), std::move(input));
}

QCoro::Task<bool> ShellRentalChanges::askRefundReceipt(Money refund, bool paymentsUnknown) {
    co_return co_await nurv::askRefundReceipt(QPointer<QWidget>(dialogContext()), refund, paymentsUnknown);
}

QCoro::Task<std::optional<std::string>> ShellRentalChanges::promptTextInputFromWorkspace(std::string message,
                                                                                         std::string title) {
    const std::optional<QString> text =
        co_await promptTextInput(QPointer<QWidget>(dialogContext()), toQString(message), toQString(title));
    // No answer stays nullopt, while an empty text would come back as an empty string; callers can
    // tell the two apart.
    if (!text) co_return std::nullopt;
    co_return toStdString(*text);
}

QCoro::Task<void> ShellRentalChanges::confirmBusinessOperation(std::string title, std::string operationId,
                                                               std::string successText) {
    // Without a confirmation function in the runtime the operation is only handed to the road by
    // its id; title and successText are then unused.
    if (!runtime_.confirmBusinessOperation) {
        road_.runOnNextBackend(operationId);
        co_return;
    }
    // The function's result is dropped on purpose: the caller learns that the confirmation has
    // ended, not how.
    static_cast<void>(
        co_await runtime_.confirmBusinessOperation(std::move(title), std::move(operationId), std::move(successText)));
}

// Points into the state's optional, null when it is empty; not to be kept across a co_await.
const LoginRecord* ShellRentalChanges::signedInLogin() const {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return login ? &*login : nullptr;
}

std::int64_t ShellRentalChanges::loginGeneration() const { return runtime_.state.loginGeneration(); }

RentalEditLocks& ShellRentalChanges::rentalEditLocks() { return runtime_.state.rentalEditLocks; }

QCoro::Task<void> ShellRentalChanges::editRentalFromList(std::vector<RentalRecord> records) {
    co_await editRentalGroup(this, std::move(records), nullptr);
}

QCoro::Task<std::optional<RentalEditDialogResult>> ShellRentalChanges::openRentalEditDialog(
    RentalEditDialogOpening view) {
    RentalEditDialogCallbacks callbacks;
    callbacks.log = shellDebugLog(runtime_.state);
    // The dialog gets the clock as a borrowed pointer, so the clock must outlive the awaited
    // dialog.
    co_return co_await showRentalEditDialog(QPointer<QWidget>(dialogContext()), std::move(view), std::move(callbacks),
                                            &clock(), runtime_.wheelTick);
}

QCoro::Task<std::optional<std::string>> ShellRentalChanges::choosePaymentMethod(std::string message,
                                                                                std::string title) {
    co_return co_await nurv::choosePaymentMethod(QPointer<QWidget>(dialogContext()), std::move(message),
                                                 std::move(title));
}

// Over the dialog it is asked from (the rental's edit), or over the shell's
// window: a row menu's choice runs once the menu has closed, when no window
// may be active, and the composition must still open.
PaymentCompositionEditor ShellRentalChanges::paymentCompositionEditor() {
    // An empty function tells the caller that no composition dialog was supplied; it must be
    // tested before it is called. The function returned otherwise captures this and must not
    // outlive the object.
    if (!compositionDialog_) return {};
    return [this](Money paid, std::vector<PaymentMethodAmount> current, bool locked) {
        QWidget* active = QApplication::activeWindow();
        // Unlike dialogContext(), this accepts an active dialog as parent. Asked from the edit
        // dialog, the composition opens over that dialog and not over the main window beneath it.
        QWidget* context = active != nullptr && active->isVisible() ? active : dialogContext();
        return compositionDialog_(QPointer<QWidget>(context), paid, std::move(current), locked);
    };
}

// The open editors are held by the road, together with those of a new rental, so each call needs
// its matching releaseProtectedEditor().
void ShellRentalChanges::registerProtectedEditor() { road_.openProtectedEditor(); }

void ShellRentalChanges::releaseProtectedEditor() { road_.releaseProtectedEditor(); }

void ShellRentalChanges::selectRental(const RentalRecord& rental) {
    AppShellState* state = &runtime_.state;
    // The state receives its own copy of the record; the reference to the row is used only while
    // the change runs.
    state->applyChange([state, &rental] { state->selectedRental = rental; });
}

QCoro::Task<std::optional<RentalExtensionChoice>> ShellRentalChanges::askRentalExtension(
    RentalExtensionQuoteOperation quote, int maxPeriods, std::string rentalPaymentType) {
    co_return co_await showRentalExtensionDialog(QPointer<QWidget>(dialogContext()), std::move(quote), maxPeriods,
                                                 rentalPaymentType);
}

bool ShellRentalChanges::presentRentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit) {
    return showRentalGroupCard(records, canEdit, dialogContext());
}

// Returns a function that makes the flows on its first call, because the runtime is known only
// then. Later calls return the same flows and ignore their runtime argument, so each runtime needs
// its own function from here.
RentalChangeFlowsOf shellRentalChangeFlows(PaymentCompositionDialog compositionDialog,
                                           RentalRegisterHooksOf registerHooks) {
    // An empty box at first, filled by the first call. The returned function may be copied, and
    // through the shared pointers all copies see the same shell object and flows instead of
    // building their own.
    auto changes = std::make_shared<std::unique_ptr<ShellRentalChanges>>();
    auto flows = std::make_shared<RentalChangeFlows>();
    return [changes, flows, compositionDialog, registerHooks](AppShellRuntime& runtime) {
        if (!*changes) {
            *changes = std::make_unique<ShellRentalChanges>(runtime, compositionDialog);
            *flows = rentalChangeFlowsOver(changes->get());
            // Has to follow the assignment of the basic flows, which replaces the whole set;
            // entries added earlier would be lost. The same holds for remove, extend and annul
            // below.
            addRentalCorrectionFlows(*flows, changes->get());
            // The flows capture this raw pointer and do not keep the object alive. It lives as
            // long as a copy of the returned function does, so that function must be kept while
            // flows can still run.
            ShellRentalChanges* shell = changes->get();
            // The deletion gets a callback with the rental's id, which drops the workspace
            // selection if it shows that rental.
            flows->remove = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
                return deleteRentalWithPreview(
                    &shell->deletion(), std::move(rows), applied,
                    [shell](const std::string& id) { shell->clearSelectedRentalIfDeleted(id); });
            };
            flows->extend = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
                // Made anew for each extension and moved into the flow, so no hooks are shared
                // between two runs.
                RentalExtensionHooks hooks;
                hooks.askExtension = [shell](RentalExtensionQuoteOperation quote, int maxPeriods,
                                             std::string rentalPaymentType) {
                    return shell->askRentalExtension(std::move(quote), maxPeriods, std::move(rentalPaymentType));
                };
                hooks.selectRental = [shell](const RentalRecord& row) { shell->selectRental(row); };
                return extendSelectedRental(shell, std::move(hooks), std::move(rows), applied);
            };
            // Uses the same deletion object as remove, which is also the one that receives the
            // register hooks below.
            flows->annul = [shell](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
                return annulSelectedRental(&shell->deletion(), std::move(rows), applied);
            };
            // Without a register source no register flows are added, and the deletion object keeps
            // its default hooks.
            if (registerHooks) {
                RentalRegisterHooks hooks = registerHooks(runtime);
                // The annulment refunds through the same register afterwards.
                shell->deletion().setRegisterHooks(hooks);
                // Moved only here, after the deletion object has taken its copy; in the reverse
                // order it would copy hooks already moved from.
                addRentalRegisterFlows(*flows, shell, std::move(hooks));
            }
        }
        // Returned by value: a caller that changes its set of flows leaves the shared one as it
        // is.
        return *flows;
    };
}

}  // namespace nurv

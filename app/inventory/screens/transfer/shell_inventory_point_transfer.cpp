/*
 * Connects the flow that moves a unit between points to the running application. One class answers
 * the flow's questions from the workspace state and shows its dialogs; the other records the move
 * in the operation store, reloads the workspace and posts a notice. startInventoryPointTransfer
 * creates both and keeps them alive while startInventoryTransfer runs. The move is written locally
 * and the notice speaks of a queue, so its appearance does not mean that a server has accepted the
 * move.
 */
#include "inventory/screens/transfer/shell_inventory_point_transfer.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "inventory/screens/transfer/inventory_point_transfer_dialog.h"
#include "inventory/transfer/inventory_transfer_record.h"
#include "navigation/workspace/section_rights.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <QApplication>

namespace nurv {

// Without a login the rights check receives a null user, together with the current backend.
bool canMoveInventoryBetweenPoints(const AppShellState& state) {
    const std::optional<LoginRecord>& login = state.loginRecord();
    const LoginRecord* user = login ? &*login : nullptr;
    return canEditInventoryOnNext(user, state.backend);
}

// For a unit "Bike 7" going from "North" to "South" the text ends in "Bike 7, North → South." The
// names are used as stored, without trimming.
std::string inventoryMovedNotice(const InventoryItemRecord& unit, const RentalPoint& source,
                                 const RentalPoint& target) {
    return "Перемещение поставлено в очередь: " + unit.name + ", " + source.name + " → " + target.name + ".";
}

ShellInventoryPointMover::ShellInventoryPointMover(AppShellRuntime& runtime, BusinessOperationStore& store)
    : runtime_(runtime), store_(store) {}

// The unit, source and choice are taken by value because the notice still needs them after the
// reload has suspended the coroutine.
QCoro::Task<void> ShellInventoryPointMover::moveInventoryToPoint(InventoryItemRecord unit, RentalPoint source,
                                                                 InventoryPointTransferChoice choice) {
    // Recording comes first, so the reload can already see the move; if it throws, there is
    // neither a reload nor a notice. Each call passes a fresh UUID. Mind the argument order: the
    // comment goes right after the store, the reason only after the new id.
    recordInventoryTransfer(store_, choice.comment, unit, runtime_.state.clock().now(), generateUuidV4(), choice.reason,
                            source, choice.targetPoint);
    co_await reloadWorkspaceData(&runtime_.state);
    runtime_.state.postStatus(inventoryMovedNotice(unit, source, choice.targetPoint));
}

// The mover is held by reference and must outlive this object. As window_ is read from context_,
// the two must keep their order in the class.
ShellInventoryPointTransfer::ShellInventoryPointTransfer(AppShellRuntime& runtime, InventoryPointMover& mover,
                                                         QPointer<QWidget> context)
    : runtime_(runtime),
      mover_(mover),
      context_(std::move(context)),
      window_(context_.isNull() ? nullptr : context_->window()) {}

// The first widget still alive wins, in order of closeness to where the flow began; with none left
// and no active window the result is null.
QPointer<QWidget> ShellInventoryPointTransfer::dialogContext() const {
    if (!context_.isNull()) return context_;
    if (!window_.isNull()) return window_;
    return QApplication::activeWindow();
}

bool ShellInventoryPointTransfer::canMoveInventoryBetweenPoints() {
    // The qualifier is required: inside the class the plain name finds this method, which takes no
    // arguments, and hides the free function.
    return nurv::canMoveInventoryBetweenPoints(runtime_.state);
}

// Returns a copy, as do the bookings and points below, so a reload during the flow does not change
// a list the flow already holds.
std::vector<RentalRecord> ShellInventoryPointTransfer::workspaceRentals() {
    return runtime_.state.lists.workspace.rentalList;
}

std::vector<BookingRecord> ShellInventoryPointTransfer::workspaceBookings() {
    return runtime_.state.lists.workspace.bookings;
}

std::vector<RentalPoint> ShellInventoryPointTransfer::workspacePoints() { return runtime_.state.pointScope().points; }

std::optional<RentalPoint> ShellInventoryPointTransfer::findRecordRentalPoint(const InventoryItemRecord& unit) {
    // The lookup gets both the unit's point id and its point name, and an empty result means that
    // no point was found.
    return nurv::findRecordRentalPoint(runtime_.state.pointScope(), unit.point_id, unit.point_name);
}

QCoro::Task<std::optional<InventoryPointTransferChoice>> ShellInventoryPointTransfer::chooseTargetPoint(
    InventoryItemRecord unit, RentalPoint source, std::vector<RentalPoint> targets) {
    co_return co_await showInventoryMoveDialog(dialogContext(), std::move(unit), std::move(source), std::move(targets));
}

QCoro::Task<void> ShellInventoryPointTransfer::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                                      std::string errorTitle) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::move(errorTitle));
}

QCoro::Task<void> ShellInventoryPointTransfer::showOperationError(std::string title, std::exception_ptr error) {
    co_await runtime_.state.showOperationError(std::move(title), std::move(error));
}

QCoro::Task<void> startInventoryPointTransfer(QPointer<QWidget> parent, AppShellRuntime* runtime,
                                              BusinessOperationStore* store, InventoryItemRecord unit) {
    // The mover is declared before the shell because the shell refers to it: locals are destroyed
    // in reverse order, so the shell goes first. Both live in the coroutine frame until the flow
    // ends, and the runtime and store must be non-null and last as long.
    auto mover = std::make_unique<ShellInventoryPointMover>(*runtime, *store);
    auto shell = std::make_unique<ShellInventoryPointTransfer>(*runtime, *mover, std::move(parent));
    co_await startInventoryTransfer(shell.get(), std::move(unit));
}

}  // namespace nurv

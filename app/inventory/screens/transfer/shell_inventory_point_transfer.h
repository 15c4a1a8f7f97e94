#pragma once
// The move of a free unit to another point over the shell's runtime: the
// right, the workspace's rentals, bookings and points, the move dialog over
// the given window and the workspace's busy guard; `ShellInventoryPointMover`
// records the move as an "inventory_transfer.v1" business operation.

#include "cache/records/inventory_item_record.h"
#include "inventory/transfer/inventory_point_transfer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nurv {

class AppShellRuntime;
class AppShellState;
class BusinessOperationStore;

// An administrator with the inventory edit right on the current backend.
bool canMoveInventoryBetweenPoints(const AppShellState& state);

// The status line after a move: "Перемещение поставлено в очередь: <item
// name>, <source point name> → <target point name>."
std::string inventoryMovedNotice(const InventoryItemRecord& unit, const RentalPoint& source, const RentalPoint& target);

// Records the move with a new operation id (`recordInventoryTransfer`),
// reloads the workspace and shows `inventoryMovedNotice`.
class ShellInventoryPointMover final : public InventoryPointMover {
public:
    ShellInventoryPointMover(AppShellRuntime& runtime, BusinessOperationStore& store);
    QCoro::Task<void> moveInventoryToPoint(InventoryItemRecord unit, RentalPoint source,
                                           InventoryPointTransferChoice choice) override;

private:
    AppShellRuntime& runtime_;
    BusinessOperationStore& store_;
};

class ShellInventoryPointTransfer final : public InventoryPointTransferShell {
public:
    ShellInventoryPointTransfer(AppShellRuntime& runtime, InventoryPointMover& mover, QPointer<QWidget> context);

    bool canMoveInventoryBetweenPoints() override;
    std::vector<RentalRecord> workspaceRentals() override;
    std::vector<BookingRecord> workspaceBookings() override;
    std::vector<RentalPoint> workspacePoints() override;
    std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord& unit) override;
    QCoro::Task<std::optional<InventoryPointTransferChoice>> chooseTargetPoint(
        InventoryItemRecord unit, RentalPoint source, std::vector<RentalPoint> targets) override;
    InventoryPointMover& inventoryPointMover() override { return mover_; }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::string errorTitle) override;
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override;

private:
    // The given widget, else its window (the section may rebuild its screen
    // while the dialog is open), else the active window.
    QPointer<QWidget> dialogContext() const;

    AppShellRuntime& runtime_;
    InventoryPointMover& mover_;
    QPointer<QWidget> context_;
    QPointer<QWidget> window_;
};

// "Переместить на другую точку" of the inventory list: the whole move of the
// unit over the window of `parent`, recorded in `store`.
QCoro::Task<void> startInventoryPointTransfer(QPointer<QWidget> parent, AppShellRuntime* runtime,
                                              BusinessOperationStore* store, InventoryItemRecord unit);

}  // namespace nurv

#pragma once
// Moving a free unit to another point: the checks before the move, the
// choice of the target point and the move itself, run as the workspace's
// exclusive busy action. The move is done by an `InventoryPointMover` that
// the shell provides (`recordInventoryTransfer`).

#include "cache/records/booking_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "inventory/transfer/inventory_move_dialog_state.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kInventoryNotMovedTitle = "Инвентарь не перемещён";
inline constexpr const char* kInventoryMoveUnavailableTitle = "Перемещение недоступно";
inline constexpr const char* kInventoryMoveRightText =
    "Перемещение между точками доступно только администратору с правом редактирования инвентаря.";
inline constexpr const char* kInventoryMoveOnlyFreeText = "Перемещать можно только свободный инвентарь.";
inline constexpr const char* kInventoryMoveActiveRentalText = "Инвентарь находится в действующем прокате.";
inline constexpr const char* kInventoryMoveActiveBookingText = "На инвентарь есть действующая бронь.";
inline constexpr const char* kInventoryMoveNoSourceText = "Не удалось определить точку отправления.";
inline constexpr const char* kInventoryMoveNoTargetText = "Нет другой доступной точки назначения.";

// What the user chose in the move dialog.
using InventoryPointTransferChoice = InventoryMoveRequest;

// The move of a unit between two points.
class InventoryPointMover {
public:
    virtual ~InventoryPointMover() = default;
    virtual QCoro::Task<void> moveInventoryToPoint(InventoryItemRecord unit, RentalPoint source,
                                                   InventoryPointTransferChoice choice) = 0;
};

// What the move needs of the shell.
class InventoryPointTransferShell {
public:
    virtual ~InventoryPointTransferShell() = default;
    // An administrator with the right to edit the inventory.
    virtual bool canMoveInventoryBetweenPoints() = 0;
    virtual std::vector<RentalRecord> workspaceRentals() = 0;
    virtual std::vector<BookingRecord> workspaceBookings() = 0;
    // The workspace's points (all of them, not only those in the user's
    // scope).
    virtual std::vector<RentalPoint> workspacePoints() = 0;
    // By the unit's point id, else by its point name.
    virtual std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord& unit) = 0;
    virtual QCoro::Task<std::optional<InventoryPointTransferChoice>> chooseTargetPoint(
        InventoryItemRecord unit, RentalPoint source, std::vector<RentalPoint> targets) = 0;
    virtual InventoryPointMover& inventoryPointMover() = 0;
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                     std::string errorTitle) = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) = 0;
};

// The first refusal of the checks before the dialog, none when the unit may
// move.
std::optional<std::string> inventoryPointTransferRefusal(InventoryPointTransferShell& shell,
                                                         const InventoryItemRecord& unit);
// The points with a server id other than the source (pointMatchesSelection),
// in list order.
std::vector<RentalPoint> inventoryTransferTargets(const std::vector<RentalPoint>& points, const RentalPoint& source);

// The busy body of a move: the mover records it.
QCoro::Task<void> executeInventoryTransfer(InventoryPointMover* mover, InventoryItemRecord unit, RentalPoint source,
                                           InventoryPointTransferChoice choice);

QCoro::Task<void> startInventoryTransfer(InventoryPointTransferShell* shell, InventoryItemRecord unit);

}  // namespace nurv

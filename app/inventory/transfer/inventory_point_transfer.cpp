/*
 * A move runs as one coroutine: refusal checks, target list, the user's choice, then the mover
 * inside the shell's exclusive busy action. The refusal checks run before the dialog and stop at
 * the first that fails, so their order decides which message is shown. The target list comes from
 * the move dialog's own state builder, which keeps both under one filter.
 */
#include "inventory/transfer/inventory_point_transfer.h"

#include "cache/lists/booking_projection.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/records/inventory_availability.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/rules/bike_availability.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// When both sides have an id, the ids alone decide: a booking for id 7 does not block unit 8 even
// if the names are equal. Otherwise names are compared trimmed and without case, and a blank
// booking name matches nothing.
bool pointMoveBookingIsForUnit(const BookingRecord& booking, const InventoryItemRecord& unit) {
    if (booking.inventory_id && unit.id > 0) return *booking.inventory_id == unit.id;
    const std::string name = toLowerText(trimText(booking.inventory_name));
    return !name.empty() && name == toLowerText(trimText(unit.name));
}

}  // namespace

std::optional<std::string> inventoryPointTransferRefusal(InventoryPointTransferShell& shell,
                                                         const InventoryItemRecord& unit) {
    if (!shell.canMoveInventoryBetweenPoints()) return std::string(kInventoryMoveRightText);
    if (!isInventoryItemAvailable(unit)) return std::string(kInventoryMoveOnlyFreeText);
    const std::vector<RentalRecord> rentals = shell.workspaceRentals();
    if (std::any_of(rentals.begin(), rentals.end(), [&unit](const RentalRecord& rental) {
            return rentalIsForBike(rental, unit) && !isRentalFinished(rental);
        })) {
        return std::string(kInventoryMoveActiveRentalText);
    }
    const std::vector<BookingRecord> bookings = shell.workspaceBookings();
    if (std::any_of(bookings.begin(), bookings.end(), [&unit](const BookingRecord& booking) {
            return pointMoveBookingIsForUnit(booking, unit) && isOpenBookingStatus(booking);
        })) {
        return std::string(kInventoryMoveActiveBookingText);
    }
    if (!shell.findRecordRentalPoint(unit)) return std::string(kInventoryMoveNoSourceText);
    return std::nullopt;
}

std::vector<RentalPoint> inventoryTransferTargets(const std::vector<RentalPoint>& points, const RentalPoint& source) {
    return openInventoryMoveDialogState(std::string(), source, points).otherPoints;
}

QCoro::Task<void> executeInventoryTransfer(InventoryPointMover* mover, InventoryItemRecord unit, RentalPoint source,
                                           InventoryPointTransferChoice choice) {
    co_await mover->moveInventoryToPoint(std::move(unit), std::move(source), std::move(choice));
}

// The shell is held as a bare pointer across every co_await, so it must outlive the whole flow.
QCoro::Task<void> startInventoryTransfer(InventoryPointTransferShell* shell, InventoryItemRecord unit) {
    if (const std::optional<std::string> refusal = inventoryPointTransferRefusal(*shell, unit)) {
        co_await shell->showOperationError(kInventoryNotMovedTitle, std::make_exception_ptr(StateError(*refusal)));
        co_return;
    }
    // The dereference relies on inventoryPointTransferRefusal, which has just made the same lookup
    // and refused the move when it found no point.
    const RentalPoint source = *shell->findRecordRentalPoint(unit);
    std::vector<RentalPoint> targets = inventoryTransferTargets(shell->workspacePoints(), source);
    if (targets.empty()) {
        co_await shell->showOperationError(kInventoryMoveUnavailableTitle,
                                           std::make_exception_ptr(StateError(kInventoryMoveNoTargetText)));
        co_return;
    }
    std::optional<InventoryPointTransferChoice> choice =
        co_await shell->chooseTargetPoint(unit, source, std::move(targets));
    // No choice means the move ends quietly, with no error and nothing recorded.
    if (!choice) co_return;
    InventoryPointMover* mover = &shell->inventoryPointMover();
    // The action holds copies of the unit, the source and the choice, but only a pointer to the
    // mover. executeInventoryTransfer takes its records by value into its own coroutine frame, so
    // a started task no longer reads these captures.
    std::function<QCoro::Task<void>()> action = [mover, unit, source, chosen = std::move(*choice)]() {
        return executeInventoryTransfer(mover, unit, source, chosen);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), kInventoryNotMovedTitle);
}

}  // namespace nurv

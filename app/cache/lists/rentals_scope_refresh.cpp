#include "cache/lists/rentals_scope_refresh.h"

#include "cache/lists/cached_booking_lists.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/lists/rental_timelines.h"
#include "cache/records/inventory_availability.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

std::string trimmedOr(const std::optional<std::string>& text) { return text ? trimText(*text) : std::string(); }

}  // namespace

void refreshRentalsAndInventoryScope(WorkspaceListsShell& shell, const EntityCacheListReader& reader,
                                     EntityQueryMemo& memo) {
    const std::optional<RentalPoint> point = shell.scopedPointOfWorkspace();
    const std::string identity = nameOrCodeOfPoint(point);

    std::vector<InventoryItemRecord> bikes = reader.listCachedBikes(point, &memo);
    std::vector<RentalRecord> running = loadAllOpenRentals(reader, &memo);
    RentalTimelinePage closed = loadTerminalRentalTimelinePage(reader, point, &memo);
    std::vector<BookingRecord> bookings = listCachedBookings(reader, point, &memo);

    const std::string pointName = point ? toLowerText(trimText(point->name)) : std::string();
    std::vector<RentalRecord> open;
    for (const RentalRecord& rental : running) {
        if (pointName.empty() || toLowerText(trimText(rental.point_name)) == pointName) open.push_back(rental);
    }
    std::vector<RentalRecord> rentalList = open;
    rentalList.insert(rentalList.end(), closed.items.begin(), closed.items.end());
    bikes = releaseBikesWithoutOpenRental(bikes, running);

    std::map<std::string, RentalPoint> pointMap = shell.workspaceLists().rentalPointMap;
    if (pointMap.empty()) pointMap = mapRentalsToPoints(reader, &memo);
    std::set<std::string> groupIds;
    for (const RentalRecord& rental : rentalList) {
        std::string group = trimmedOr(rental.group_id);
        if (!group.empty()) groupIds.insert(std::move(group));
    }
    std::vector<CashIncomeRecord> incomes = shell.listRentalIncomeOperations(groupIds, pointMap);

    if (nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) != identity) throw StateError(kRentalScopePointChanged);

    WorkspaceLists& lists = shell.workspaceLists();
    restartHistoryPaging(lists);
    lists.bikes = std::move(bikes);
    lists.openRentals = std::move(open);
    lists.runningRentals = std::move(running);
    lists.rentalList = std::move(rentalList);
    lists.rentalListPoint = identity;
    lists.rentalHistoryCursor = closed.nextCursor;
    lists.hasMoreRentalHistory = closed.hasMore;
    lists.bookings = std::move(bookings);
    lists.rentalPointMap = std::move(pointMap);
    lists.rentalIncomes = std::move(incomes);
    lists.selectedBike = findInventoryItemInList(shell, lists.selectedBike);
    lists.selectedRental = findRentalInList(shell, lists.selectedRental);
    lists.selectedBooking = findBookingInList(shell, lists.selectedBooking);
    lists.bikeCount = lists.bikes.size();
    lists.freeBikeCount = static_cast<std::size_t>(
        std::count_if(lists.bikes.begin(), lists.bikes.end(),
                      [](const InventoryItemRecord& bike) { return isInventoryItemAvailable(bike); }));
    lists.busyBikeCount = lists.bikeCount - lists.freeBikeCount;
    shell.collectOnlineRequestKeys();
}

void refreshClientPhotosScope(WorkspaceListsShell& shell) {
    shell.workspaceLists().clientPhotoQueue = shell.listClientPhotoOutbox();
}

std::optional<BookingRecord> findBookingInList(WorkspaceListsShell& shell,
                                               const std::optional<BookingRecord>& booking) {
    if (!booking) return std::nullopt;
    const std::string local = trimmedOr(booking->local_booking_id);
    for (const BookingRecord& candidate : shell.workspaceLists().bookings) {
        if (candidate.id == booking->id) return candidate;
        if (!local.empty() && trimmedOr(candidate.local_booking_id) == local) return candidate;
    }
    return std::nullopt;
}

std::optional<RentalRecord> findRentalInList(WorkspaceListsShell& shell, const std::optional<RentalRecord>& rental) {
    if (!rental) return std::nullopt;
    const std::string group = trimmedOr(rental->group_id);
    for (const RentalRecord& candidate : shell.workspaceLists().rentalList) {
        const bool same = candidate.id == rental->id || (!group.empty() && trimmedOr(candidate.group_id) == group);
        if (!same) continue;
        if (rental->inventory_id && candidate.inventory_id != rental->inventory_id) continue;
        return candidate;
    }
    return std::nullopt;
}

std::optional<InventoryItemRecord> findInventoryItemInList(WorkspaceListsShell& shell,
                                                           const std::optional<InventoryItemRecord>& bike) {
    if (!bike) return std::nullopt;
    for (const InventoryItemRecord& candidate : shell.workspaceLists().bikes) {
        if (candidate.id == bike->id) return candidate;
    }
    return std::nullopt;
}

std::vector<InventoryItemRecord> releaseBikesWithoutOpenRental(const std::vector<InventoryItemRecord>& bikes,
                                                               const std::vector<RentalRecord>& rentals) {
    std::unordered_set<std::int64_t> rented;
    for (const RentalRecord& rental : rentals) {
        if (!isRentalFinished(rental) && rental.inventory_id) rented.insert(*rental.inventory_id);
    }
    const bool anyBusy = std::any_of(bikes.begin(), bikes.end(), isBikeMarkedBusy);
    if (rented.empty() && !anyBusy) return bikes;
    std::vector<InventoryItemRecord> released;
    released.reserve(bikes.size());
    for (const InventoryItemRecord& bike : bikes) {
        released.push_back(isBikeMarkedBusy(bike) && rented.count(bike.id) == 0 ? copyBikeAsFree(bike) : bike);
    }
    return released;
}

}  // namespace nurv

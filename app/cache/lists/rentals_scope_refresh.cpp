/*
 * Reloads the rental side of the workspace in two phases: an ordered list of read steps fills one
 * private RentalScopeRead, then applyRentalScope moves the whole result into the shell's lists.
 * Later steps use what earlier ones left in that struct, so their order is fixed. The direct and
 * the sliced refresh run the same steps and differ in whether the event loop turns between them
 * and in how a missing rental-to-point map is read. The find functions search the lists stored in
 * the shell, which is how a selection survives the reload.
 */
#include "cache/lists/rentals_scope_refresh.h"

#include "cache/lists/cached_booking_lists.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_rental_tests.h"
#include "cache/lists/client_lookup_slices.h"
#include "cache/lists/rental_timelines.h"
#include "cache/lists/shown_rentals.h"
#include "cache/records/inventory_availability.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

// Missing and blank text both come out empty, so callers need one empty() test before they
// compare. Without that test two rentals that both lack a group id would count as the same group.
std::string trimmedOr(const std::optional<std::string>& text) { return text ? trimText(*text) : std::string(); }

}  // namespace

namespace {

// What the scope's reads give, before any of it reaches the shell.
struct RentalScopeRead {
    // Taken once in the first step; the later reads use this copy, so they agree with each other
    // even if the shell's point changes between steps.
    std::optional<RentalPoint> point;
    // What applyRentalScope compares with the shell's point before it stores anything.
    std::string identity;
    // First as cached, then replaced by the copy in which bikes without a running rental are free.
    std::vector<InventoryItemRecord> bikes;
    // Covers all points, unlike `open`, which keeps only the rentals at `point`.
    std::vector<RentalRecord> running;
    // The running rentals with their items already brought back.
    std::vector<RentalRecord> runningWhole;
    // The first page only; its cursor and hasMore go to the shell so that the history can be
    // continued from there.
    RentalTimelinePage closed;
    std::vector<BookingRecord> bookings;
    std::vector<RentalRecord> open;
    std::vector<RentalRecord> rentalList;
    // Stays empty when the shell has no map yet, which tells the refresh loop to read one.
    std::map<std::string, RentalPoint> pointMap;
    std::vector<CashIncomeRecord> incomes;
};

using RentalScopeStep = std::function<void(RentalScopeRead&)>;

// Zero-based index into the vector below: bikes 0, running rentals 1, closed ones and bookings 2,
// filtering 3, map 4, incomes 5. A step added or removed before the map step must change this
// number, or the map is filled in at the wrong moment.
constexpr std::size_t kPointMapStep = 4;

// The reads one after another: each a step of its own, so that a sliced
// refresh can let the event loop turn between them. The step at
// kPointMapStep takes the shell's map; an empty one is read after it.
std::vector<RentalScopeStep> rentalScopeReadSteps(WorkspaceListsShell& shell, const EntityCacheListReader& reader,
                                                  EntityQueryMemo& memo) {
    // The steps run after this function has returned, so they copy these pointers instead of
    // referring to its locals. The shell, reader and memo must outlive the returned vector.
    WorkspaceListsShell* lists = &shell;
    const EntityCacheListReader* from = &reader;
    EntityQueryMemo* pass = &memo;
    return {
        [lists, from, pass](RentalScopeRead& read) {
            read.point = lists->scopedPointOfWorkspace();
            read.identity = nameOrCodeOfPoint(read.point);
            read.bikes = from->listCachedBikes(read.point, pass);
        },
        [from, pass](RentalScopeRead& read) {
            // One cache read serves both lists: the records still out are picked from the whole
            // ones in memory.
            read.runningWhole = loadAllOpenRentalsWithTheirItems(*from, pass);
            read.running = openRentalRecordsOf(read.runningWhole);
        },
        [from, pass](RentalScopeRead& read) {
            read.closed = loadTerminalRentalTimelinePage(*from, read.point, pass);
            read.bookings = listCachedBookings(*from, read.point, pass);
        },
        [lists, from, pass](RentalScopeRead& read) {
            // Names are compared trimmed and in lower case, so " North " and "north" are the same
            // point. Without a point, or with a blank name, every running rental passes.
            const std::string pointName = read.point ? toLowerText(trimText(read.point->name)) : std::string();
            const auto atPoint = [&pointName](const RentalRecord& rental) {
                return pointName.empty() || toLowerText(trimText(rental.point_name)) == pointName;
            };
            for (const RentalRecord& rental : read.running)
                if (atPoint(rental)) read.open.push_back(rental);
            read.rentalList = shownRentalsAtPoint(read.runningWhole, read.closed.items, read.point);
            // Uses the running rentals of all points, not `read.open`: a bike listed here may be
            // out on a rental that belongs to another point, and the filtered list would wrongly
            // set it free.
            read.bikes = releaseBikesWithoutOpenRental(read.bikes, read.running);
        },
        // The rental-to-point map: the shell's when it has one, else read by
        // the caller (in one go or in pages) before the next step.
        [lists](RentalScopeRead& read) { read.pointMap = lists->workspaceLists().rentalPointMap; },
        [lists](RentalScopeRead& read) {
            // A rental has one record per item, so the set keeps a group id shared by several
            // records from being asked for more than once. Rentals without a group id add nothing.
            std::set<std::string> groupIds;
            for (const RentalRecord& rental : read.rentalList) {
                std::string group = trimmedOr(rental.group_id);
                if (!group.empty()) groupIds.insert(std::move(group));
            }
            read.incomes = lists->listRentalIncomeOperations(groupIds, read.pointMap);
        },
    };
}

void applyRentalScope(WorkspaceListsShell& shell, RentalScopeRead read) {
    // Stands before the first write, so a throw leaves the lists as they were. Nothing suspends
    // between this test and the last assignment, so the event loop cannot change the point halfway
    // through.
    if (nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) != read.identity) throw StateError(kRentalScopePointChanged);

    WorkspaceLists& lists = shell.workspaceLists();
    restartHistoryPaging(lists);
    lists.bikes = std::move(read.bikes);
    lists.openRentals = std::move(read.open);
    lists.runningRentals = std::move(read.running);
    lists.rentalList = std::move(read.rentalList);
    lists.rentalListPoint = read.identity;
    lists.rentalHistoryCursor = read.closed.nextCursor;
    lists.hasMoreRentalHistory = read.closed.hasMore;
    lists.bookings = std::move(read.bookings);
    lists.rentalPointMap = std::move(read.pointMap);
    lists.rentalIncomes = std::move(read.incomes);
    // These three lookups search the shell's own lists and therefore must follow the moves above.
    // A selection that is no longer listed becomes empty.
    lists.selectedBike = findInventoryItemInList(shell, lists.selectedBike);
    lists.selectedRental = findRentalInList(shell, lists.selectedRental);
    lists.selectedBooking = findBookingInList(shell, lists.selectedBooking);
    // A sold unit stays listed (under its filter) but is no longer fleet.
    lists.bikeCount = static_cast<std::size_t>(
        std::count_if(lists.bikes.begin(), lists.bikes.end(),
                      [](const InventoryItemRecord& bike) { return !isInventoryItemSold(bike); }));
    lists.freeBikeCount = static_cast<std::size_t>(
        std::count_if(lists.bikes.begin(), lists.bikes.end(),
                      [](const InventoryItemRecord& bike) { return isInventoryItemAvailable(bike); }));
    // Of 10 listed bikes with 1 sold and 6 available, bikeCount is 9 and 3 are busy. The
    // subtraction is unsigned and relies on no sold bike counting as available.
    lists.busyBikeCount = lists.bikeCount - lists.freeBikeCount;
    shell.collectOnlineRequestKeys();
}

}  // namespace

// Runs without giving up the thread. An exception from a step leaves before applyRentalScope, so
// nothing of a partial read is stored.
void refreshRentalsAndInventoryScope(WorkspaceListsShell& shell, const EntityCacheListReader& reader,
                                     EntityQueryMemo& memo) {
    RentalScopeRead read;
    const std::vector<RentalScopeStep> steps = rentalScopeReadSteps(shell, reader, memo);
    for (std::size_t at = 0; at < steps.size(); ++at) {
        steps[at](read);
        // Falls between the map step and the incomes step, which needs the map.
        if (at == kPointMapStep && read.pointMap.empty()) read.pointMap = mapRentalsToPoints(reader, &memo);
    }
    applyRentalScope(shell, std::move(read));
}

// The arguments are held by reference across suspensions, so the caller must keep them alive until
// the task ends. A changed point still throws from applyRentalScope; false is returned only for
// stopped turns.
QCoro::Task<bool> refreshRentalsAndInventoryScopeInSlices(WorkspaceListsShell& shell,
                                                          const EntityCacheListReader& reader, EntityQueryMemo& memo,
                                                          EventLoopTurns& turns) {
    // The clients lookup of the bookings first, in slices of its own (the
    // rental rows read only the clients they name).
    const bool lookupHeld = co_await holdClientsLookupInSlices(memo, turns);
    if (!lookupHeld) co_return false;
    RentalScopeRead read;
    const std::vector<RentalScopeStep> steps = rentalScopeReadSteps(shell, reader, memo);
    for (std::size_t at = 0; at < steps.size(); ++at) {
        // Other code may run during a turn, including a change of the scoped point, which is why
        // the identity is tested again at the end.
        if (at > 0) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
        }
        steps[at](read);
        if (at != kPointMapStep || !read.pointMap.empty()) continue;
        std::optional<std::map<std::string, RentalPoint>> pointMap =
            co_await mapRentalsToPointsInPages(reader, memo, turns);
        // No value means the turns were stopped; a map that was read but is empty is a valid
        // result and is kept.
        if (!pointMap) co_return false;
        read.pointMap = std::move(*pointMap);
    }
    applyRentalScope(shell, std::move(read));
    co_return true;
}

void refreshClientPhotosScope(WorkspaceListsShell& shell) {
    shell.workspaceLists().clientPhotoQueue = shell.listClientPhotoOutbox();
}

std::optional<BookingRecord> findBookingInList(WorkspaceListsShell& shell,
                                               const std::optional<BookingRecord>& booking) {
    if (!booking) return std::nullopt;
    const std::string local = trimmedOr(booking->local_booking_id);
    // The first candidate that matches by either id wins, in list order. The local id still finds
    // a booking whose main id differs from the selected one.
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
        // Records of one rental share its group, so the bike decides between them: with bike 7
        // selected, the record for bike 5 is passed over and the one for bike 7 returned. A
        // selection without a bike takes the first match; one whose bike has left the rental finds
        // nothing.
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
    // Bikes held by unfinished rentals; a rental record without a bike cannot hold one.
    std::unordered_set<std::int64_t> rented;
    for (const RentalRecord& rental : rentals) {
        if (!isRentalFinished(rental) && rental.inventory_id) rented.insert(*rental.inventory_id);
    }
    const bool anyBusy = std::any_of(bikes.begin(), bikes.end(), isBikeMarkedBusy);
    if (rented.empty() && !anyBusy) return bikes;
    std::vector<InventoryItemRecord> released;
    released.reserve(bikes.size());
    for (const InventoryItemRecord& bike : bikes) {
        // Only ever frees, never marks busy. With bikes 1 and 2 busy, bike 3 free, and rentals
        // naming 2 and 3, bike 1 becomes free while 2 and 3 are copied unchanged.
        released.push_back(isBikeMarkedBusy(bike) && rented.count(bike.id) == 0 ? copyBikeAsFree(bike) : bike);
    }
    return released;
}

}  // namespace nurv

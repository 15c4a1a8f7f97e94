/*
 * Joins cached bookings with their items, projects them into records and sorts those into an open
 * and an other list. The lookup maps and the items are read before the bookings, because each
 * projection needs them complete. The two lists are ordered in opposite directions and then
 * joined, with the cap limiting only the second.
 */
#include "cache/lists/cached_booking_lists.h"

#include "cache/lists/booking_projection.h"
#include "cache/lists/cached_rows_by_parent.h"
#include "cache/lists/sorted_by_order.h"
#include "cache/records/projections/inventory_category_labels.h"

#include <utility>

namespace nurv {

std::vector<BookingRecord> listCachedBookings(const EntityCacheListReader& reader,
                                              const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    const CachedPointsMap points = reader.mapCachedPointsById(memo);
    const CachedClientsMap clients = reader.mapCachedClientsById(memo);
    const CachedBikesMap bikes = reader.mapCachedBikesById(points, memo);
    const InventoryCategoryLabelOf label = [](const InventoryItemRecord& bike) {
        return inventoryCategoryKeyOfItem(bike);
    };

    CachedRowsByParent items;
    takeCachedEntities(reader.store(), "booking_items", memo, std::nullopt,
                       [&](CachedEntityRecord&& item) { items.add("booking_id", std::move(item)); });
    items.group();

    std::vector<BookingRecord> open;
    std::vector<BookingRecord> others;
    const auto file = [&](BookingRecord&& record) {
        (isOpenBookingStatus(record) ? open : others).push_back(std::move(record));
    };
    forEachCachedEntity(reader.store(), "bookings", memo, pointScopeOf(point), [&](const CachedEntityRecord& booking) {
        const std::span<const CachedEntityRecord> own = items.rowsOf(booking.entity_id);
        // A booking without items still appears once, with no bike and priced from its payload.
        if (own.empty()) {
            file(projectCachedBooking(booking, nullptr, points, clients, bikes, label));
            return;
        }
        // The projection gets the whole group beside the single item, since snapshot pricing
        // depends on every item of the booking.
        for (const CachedEntityRecord& item : own) {
            file(projectCachedBooking(booking, &item, points, clients, bikes, label, own));
        }
    });

    std::vector<BookingRecord> result = sortedByOrder(std::move(open), bookingStartsEarlier);
    others = sortedByOrder(std::move(others), bookingStartsLater);
    // The sizes are unsigned, so the comparison must come before the subtraction, which would
    // otherwise wrap. With 480 open bookings 20 others fit; with 520 none do, and all 520 stay.
    const std::size_t room = result.size() >= kCachedBookingListCap ? 0 : kCachedBookingListCap - result.size();
    for (std::size_t i = 0; i < others.size() && i < room; ++i) result.push_back(std::move(others[i]));
    return result;
}

}  // namespace nurv

/*
 * Prepares the board's data: the shown groups are flattened into records, the bikes are cleaned
 * and sorted, and rentals and bookings are each indexed by bike. Only the rentals follow the
 * list's filters; bookings are indexed as they come in.
 */
#include "rentals/screens/list/rental_board_hand_over.h"

#include "cache/records/projections/inventory_category_labels.h"

#include <algorithm>
#include <set>

namespace nurv {

std::vector<InventoryItemRecord> boardBikes(const std::vector<InventoryItemRecord>& bikes) {
    std::vector<InventoryItemRecord> out;
    std::set<std::int64_t> seen;
    for (const InventoryItemRecord& bike : bikes) {
        // The id is tested first, so ids of 0 or below never enter the set. The first bike with an
        // id is kept.
        if (bike.id > 0 && seen.insert(bike.id).second) out.push_back(bike);
    }
    // Sorts small keys with their positions, so each category key is worked out once per bike and
    // not at every comparison.
    std::vector<std::pair<std::pair<std::string, std::string>, std::size_t>> keys;
    for (std::size_t i = 0; i < out.size(); ++i) {
        keys.push_back({{inventoryCategoryKeyOfItem(out[i]), out[i].name}, i});
    }
    // Bikes alike in category and name keep their incoming order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        const int c = compareUtf16(a.first.first, b.first.first);
        return c != 0 ? c < 0 : compareUtf16(a.first.second, b.first.second) < 0;
    });
    std::vector<InventoryItemRecord> sorted;
    for (const auto& [key, index] : keys) sorted.push_back(out[index]);
    return sorted;
}

RentalBoardHandOver openRentalBoardView(const std::vector<RentalGroup>& shownGroups,
                                        const std::vector<InventoryItemRecord>& bikes,
                                        const std::vector<BookingRecord>& bookings) {
    RentalBoardHandOver handOver;
    for (const RentalGroup& group : shownGroups) {
        for (RentalRecord& record : distinctGroupItems(group)) handOver.records.push_back(std::move(record));
    }
    handOver.bikes = boardBikes(bikes);
    // Must follow the loop above, as the index covers the records collected by then.
    handOver.rentalsByBike = indexScheduleEntriesByBike<RentalRecord>(
        handOver.records, [](const RentalRecord& r) { return r.inventory_id; },
        [](const RentalRecord& r) { return r.inventory_name; });
    handOver.bookingsByBike = indexScheduleEntriesByBike<BookingRecord>(
        bookings, [](const BookingRecord& b) { return b.inventory_id; },
        [](const BookingRecord& b) { return b.inventory_name; });
    return handOver;
}

}  // namespace nurv

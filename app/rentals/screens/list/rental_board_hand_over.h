#pragma once
// What the rentals section hands the schedule board in board mode: the shown
// rentals' distinct records, the board's bikes, and the two bike indexes of
// rentals and bookings.

#include "cache/records/booking_record.h"
#include "cache/records/inventory_item_record.h"
#include "rentals/operations/rules/rental_group.h"
#include "rentals/screens/list/schedule_entry_index.h"

#include <vector>

namespace nurv {

struct RentalBoardHandOver {
    std::vector<RentalRecord> records;
    std::vector<InventoryItemRecord> bikes;
    ScheduleEntryIndex<RentalRecord> rentalsByBike;
    ScheduleEntryIndex<BookingRecord> bookingsByBike;
};

// Bikes with an id above 0, each id once, by category key, then by name.
std::vector<InventoryItemRecord> boardBikes(const std::vector<InventoryItemRecord>& bikes);

RentalBoardHandOver openRentalBoardView(const std::vector<RentalGroup>& shownGroups,
                                        const std::vector<InventoryItemRecord>& bikes,
                                        const std::vector<BookingRecord>& bookings);

}  // namespace nurv

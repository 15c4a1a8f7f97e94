/*
 * Checks the lookup of schedule entries by bike id with the bike's name as the fallback, and the
 * opening of a rental board from raw record lists. The first test builds an index through two
 * accessor callbacks and reads matches back with their input positions. The second passes rental
 * groups, bikes and bookings through openRentalBoardView and queries both indexes it returns.
 */
#include "rentals/screens/list/schedule_entry_index.h"
#include "cache/records/rental_record.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ScheduleEntryIndex, ByIdFirstAndByNameForEntriesWithoutOne) {
    const auto rental = [](std::int64_t id, std::optional<std::int64_t> bike, const char* name) {
        RentalRecord r;
        r.id = id;
        r.inventory_id = bike;
        r.inventory_name = name;
        return r;
    };
    // Position 1 has no bike id and a padded upper-case name, so it can be found only if names are
    // trimmed and lower-cased before they become keys.
    const std::vector<RentalRecord> records = {rental(1, 7, "Stels"), rental(2, std::nullopt, " STELS "),
                                               rental(3, 8, "Stels"), rental(4, 7, "Другое имя")};
    const auto index = indexScheduleEntriesByBike<RentalRecord>(
        records, [](const RentalRecord& r) { return r.inventory_id; },
        [](const RentalRecord& r) { return r.inventory_name; });
    std::vector<std::pair<std::int64_t, std::size_t>> found;
    for (const auto& [record, position] : index.entriesOf(7, "stels")) found.emplace_back(record.id, position);
    // Bike 7's own entries in input order, then the unmatched one of its name;
    // entry 3 names the same model but another bike.
    EXPECT_EQ(found, (std::vector<std::pair<std::int64_t, std::size_t>>{{1, 0}, {4, 3}, {2, 1}}));
    // byName also holds entries that have a bike id: positions 0, 1 and 2 share the name. Only
    // position 1 lacks an id, so it alone is unmatched.
    EXPECT_EQ(index.byName.at("stels").size(), 3u);
    EXPECT_EQ(index.unmatchedByName.size(), 1u);
    EXPECT_TRUE(index.entriesOf(9, "нет такого").empty());
}

}  // namespace
}  // namespace nurv

#include "rentals/screens/list/rental_board_hand_over.h"

namespace nurv {
namespace {

TEST(RentalBoardHandOverTest, DistinctRecordsSortedBikesAndBothIndexes) {
    RentalRecord a;
    a.id = 1;
    a.inventory_id = 5;
    a.inventory_name = "Stels";
    RentalRecord twin = a;  // the same bike twice in one rental without a group id
    twin.id = 2;
    InventoryItemRecord b1{1, "Zeta", "adult"};
    InventoryItemRecord b2{2, "Alpha", "adult"};
    InventoryItemRecord none{0, "Без номера", "adult"};
    BookingRecord booking;
    booking.inventory_name = "Alpha";
    // Four bikes go in and two come out: the repeated b1 and the one with id 0 are dropped.
    // Sorting by name puts Alpha, id 2, before Zeta, id 1.
    const RentalBoardHandOver handOver = openRentalBoardView({{{a, twin}}}, {b1, b2, b1, none}, {booking});
    ASSERT_EQ(handOver.records.size(), 1u);
    ASSERT_EQ(handOver.bikes.size(), 2u);
    EXPECT_EQ(handOver.bikes[0].name, "Alpha");
    EXPECT_EQ(handOver.rentalsByBike.entriesOf(5, "").size(), 1u);
    // The booking sets a name but no bike id, so bike 2 reaches it only through the name.
    EXPECT_EQ(handOver.bookingsByBike.entriesOf(2, "alpha").size(), 1u);
}

}  // namespace
}  // namespace nurv

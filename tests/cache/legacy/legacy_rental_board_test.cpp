// The legacy rental board: placeholders that the server's rows cover are
// purged, busy bikes without an open rental are freed, lists are capped.

#include "cache/legacy/legacy_rental_inventory_cache.h"

#include <gtest/gtest.h>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

// Drives the rental cache against seeded bikes and rentals, then looks both at the returned board
// and at the tables left behind. Loading the board is not a pure read: it can rewrite bike
// statuses, so one test queries inventory_cache directly afterwards. Purging placeholders is a
// separate call that compares rows with negative ids to the server's rows. The remaining tests
// cover the size and order of the rental list and the way a point name is matched.
class LegacyRentalBoardTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        cache.emplace(*database, api, clock);
    }

    std::optional<LegacyRentalInventoryCache> cache;
};

TEST_F(LegacyRentalBoardTest, PurgeRemovesOnlyCoveredPlaceholders) {
    seed("rental_cache", {{"id", 10}, {"group_id", "g-run"}, {"status", "active"}});
    seed("rental_cache", {{"id", 11}, {"group_id", "g-done"}, {"status", "closed"}});
    seed("rental_cache",
         {{"id", 12}, {"start_time", "2025-06-01T08:00:00Z"}, {"client_phone", "+7999"}, {"inventory_id", 5}});
    // Rows -1 and -6 are creations whose group already has server row 10. Row -2 is a closing, and
    // row 10 is still active, so it has to wait; -3 can go because row 11 is closed. Row -4 has no
    // group and is matched to row 12 by start time, phone and bike. Row -5 has nothing to be
    // matched by.
    seed("rental_cache", {{"id", -1}, {"group_id", "g-run"}, {"local_state", "pending_create"}});
    seed("rental_cache", {{"id", -2}, {"group_id", "g-run"}, {"local_state", "pending_close"}});
    seed("rental_cache", {{"id", -3}, {"group_id", "g-done"}, {"local_state", "pending_close"}});
    seed("rental_cache", {{"id", -4},
                          {"local_state", "pending_create"},
                          {"start_time", "2025-06-01T08:00:00Z"},
                          {"client_phone", "+7999"},
                          {"inventory_id", 5}});
    seed("rental_cache", {{"id", -5}, {"local_state", "pending_create"}});
    seed("rental_cache",
         {{"id", -6}, {"group_id", "g-run"}, {"local_state", "pending_create"}, {"point_name", "Парк"}});
    // None of the placeholders was seeded with this point, and -6 names another one, so a purge
    // for Центр removes nothing. The empty name below covers the placeholders of every point.
    cache->purgeResolvedPendingLegacyRentals("Центр");
    EXPECT_EQ(idsOf("rental_cache"), (Lines{"-6", "-5", "-4", "-3", "-2", "-1", "10", "11", "12"}));
    cache->purgeResolvedPendingLegacyRentals("");
    EXPECT_EQ(idsOf("rental_cache"), (Lines{"-5", "-2", "10", "11", "12"}));
}

TEST_F(LegacyRentalBoardTest, BusyBikesWithoutAnOpenRentalAreFreed) {
    // Bike 1 has only a closed rental and bike 4 has none, so both are freed, and bike 1 loses its
    // reservation. Bike 3 is held by an active rental. Bike 2 keeps its status because of the
    // capital letter in it.
    seed("inventory_cache", {{"id", 1}, {"name", "a"}, {"status", "rented"}, {"reserved_until", "2025-06-02"}});
    seed("inventory_cache", {{"id", 2}, {"name", "b"}, {"status", "Rented"}});
    seed("inventory_cache", {{"id", 3}, {"name", "c"}, {"status", "rented"}});
    seed("inventory_cache", {{"id", 4}, {"name", "d"}, {"status", "занят"}, {"point_name", "Парк"}});
    seed("rental_cache", {{"id", 1}, {"inventory_id", 3}, {"status", "active"}});
    seed("rental_cache", {{"id", 2}, {"inventory_id", 1}, {"status", "closed"}});
    const LegacyRentalBoard board = cache->loadLegacyRentalBoard("");
    // Freed bikes get a new cached_at, while untouched ones keep the older stamp.
    EXPECT_EQ(sqlite3("SELECT id, status, COALESCE(reserved_until, '-'), cached_at FROM inventory_cache ORDER BY id"),
              (Lines{"1|free|-|2025-06-01T09:00:00.000Z", "2|Rented|-|2025-05-01T00:00:00Z",
                     "3|rented|-|2025-05-01T00:00:00Z", "4|free|-|2025-06-01T09:00:00.000Z"}));
    EXPECT_EQ(board.bike_count, 4);
    EXPECT_EQ(board.free_bike_count, 2);
    // Bikes 2 and 3: the capitalised status counts as busy here even though it was not freed
    // above.
    EXPECT_EQ(board.busy_bike_count, 2);
    ASSERT_EQ(board.bikes.size(), 4u);
    EXPECT_EQ(board.bikes[0].id, 1);  // free bikes first, then by name
    EXPECT_EQ(board.bikes[1].id, 4);
    ASSERT_EQ(board.running_rentals.size(), 1u);
    EXPECT_EQ(board.running_rentals[0].id, 1);
}

TEST_F(LegacyRentalBoardTest, SixHundredRentalsGiveTheFirstFiveHundredOpenFirst) {
    for (int i = 1; i <= 600; ++i) {
        // Every third rental is open, which gives 200 open and 400 closed. A limit of 500
        // therefore holds all the open ones and 300 of the closed.
        const bool open = i % 3 == 0;
        // Days run from 01 to 28 and are zero-padded so that they compare correctly as text: i = 8
        // gives 2025-05-09 and i = 9 gives 2025-05-10.
        seed("rental_cache",
             {{"id", i},
              {"status", open ? "active" : "closed"},
              {"start_time", "2025-05-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)}});
    }
    const std::vector<RentalRecord> rentals = cache->listLegacyRentals("");
    ASSERT_EQ(rentals.size(), 500u);
    for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(rentals[i].status, "active") << i;
    for (std::size_t i = 200; i < 500; ++i) EXPECT_EQ(rentals[i].status, "closed") << i;
    EXPECT_GE(*rentals[0].start_time, *rentals[199].start_time);
}

TEST_F(LegacyRentalBoardTest, BlanksAroundThePointNameRestrictRentalsButNotBikes) {
    seed("inventory_cache", {{"id", 1}, {"point_name", "Центр"}});
    seed("inventory_cache", {{"id", 2}, {"point_name", " Центр "}});
    seed("rental_cache", {{"id", 1}, {"point_name", "Центр"}});
    seed("rental_cache", {{"id", 2}, {"point_name", " Центр "}});
    // Bikes are matched by the name exactly as given, blanks included, which finds bike 2. Rentals
    // are matched by the trimmed name, which finds rental 1 and misses the one stored with blanks.
    const LegacyRentalBoard board = cache->loadLegacyRentalBoard(" Центр ");
    ASSERT_EQ(board.bikes.size(), 1u);
    EXPECT_EQ(board.bikes[0].id, 2);
    ASSERT_EQ(board.rentals.size(), 1u);
    EXPECT_EQ(board.rentals[0].id, 1);
}

}  // namespace
}  // namespace nurv::testing

/*
 * Checks the passes that reload the workspace's lists from the cache for the chosen point: rentals
 * with bikes, the catalog and the repairs. Tests write rows, run a pass with a reader and a memo
 * on a recording shell, and then look at the shell's lists and counters. A pass checks that the
 * point has not changed before it publishes what it read, so a switch in between must end in an
 * error with the lists untouched. The order and the limit of the booking list are checked directly
 * on the function that reads it.
 */
#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rentals_scope_refresh.h"

#include "cache/lists/booking_projection.h"
#include "cache/lists/cached_booking_lists.h"

#include "cache/records/values/payload_values.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "recording_workspace_shell.h"

namespace nurv {
namespace {

using testing::CacheDatabaseTest;
using testing::RecordingShell;

class ScopeRefreshTest : public CacheDatabaseTest {
protected:
    void SetUp() override {
        CacheDatabaseTest::SetUp();
        put("rental_points", "pt-river", {{"name", "Набережная"}});
        put("rental_points", "pt-center", {{"name", "Центр"}});
        // Marked as rented, but no rental item names it, so the status is out of date and the
        // refresh has to correct it.
        put("bikes", "bike-stale", {{"name", "A"}, {"status", "rented"}, {"point_id", "pt-river"}});
        put("bikes", "bike-out", {{"name", "B"}, {"status", "rented"}, {"point_id", "pt-river"}});
        put("bikes", "bike-fix", {{"name", "C"}, {"status", "В ремонте"}, {"point_id", "pt-river"}});
        put("bikes", "bike-gone", {{"name", "D"}, {"status", "written_off"}, {"point_id", "pt-river"}});
        put("bikes", "bike-free", {{"name", "E"}, {"status", "free"}, {"point_id", "pt-river"}});
        put("bikes", "bike-sold", {{"name", "F"}, {"status", "sold"}, {"point_id", "pt-river"}});
        // bike-out is out with a rental of the other point.
        put("rentals", "rent-out", {{"point_id", "pt-center"}, {"status", "active"}});
        put("rental_items", "ri-out", {{"rental_id", "rent-out"}, {"bike_id", "bike-out"}});
        // This rental has no items at all and must still appear in the lists as one record.
        put("rentals", "rent-river", {{"point_id", "pt-river"}, {"status", "active"}});
        put("rentals", "rent-river-closed", {{"point_id", "pt-river"}, {"status", "closed"}});
        put("bookings", "bk-river", {{"point_id", "pt-river"}, {"status", "reserved"}});
        shell.point = river;
        // The generation and the loading flag start away from their defaults, so a test can tell a
        // refresh that reset them from one that never touched them.
        shell.lists.historyGeneration = 7;
        shell.lists.loadingMoreRentalHistory = true;
    }
    void put(const char* type, const std::string& id, Json payload) {
        // The id goes into the payload as well as into the row's key, so the two always agree.
        payload["id"] = id;
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            store->upsertEntityCacheRow(tx, std::nullopt, id, type, payload, std::nullopt);
        });
    }
    std::string statusOf(const std::string& bikeId) {
        for (const InventoryItemRecord& bike : shell.lists.bikes) {
            // Listed bikes carry a number, so the text id is turned into one before comparing. A
            // bike that is not listed gives "?", which no expected status equals.
            if (bike.id == entityNumber(bikeId)) return bike.status;
        }
        return "?";
    }

    const RentalPoint river{0, "Набережная", std::string("pt-river")};
    const RentalPoint center{0, "Центр", std::string("pt-center")};
    RecordingShell shell;
};

TEST_F(ScopeRefreshTest, RentalScopeLoadsThePointAndReleasesStaleBikes) {
    EntityCacheListReader reader(*store);
    // Created after the rows are written, so it starts out with nothing read before them.
    EntityQueryMemo memo = reader.newMemo();
    refreshRentalsAndInventoryScope(shell, reader, memo);
    const WorkspaceLists& lists = shell.lists;

    struct Case {
        const char* bike;
        const char* status;
    };
    for (const Case& c : std::vector<Case>{{"bike-stale", "free"},        // no running rental names it
                                           {"bike-out", "rented"},        // a rental of another point does
                                           {"bike-fix", "в ремонте"},     // repair words are kept
                                           {"bike-gone", "written_off"},  // and written-off ones
                                           {"bike-free", "free"},
                                           {"bike-sold", "sold"}}) {  // listed, but counted nowhere
        // bike-fix is stored as "В ремонте" and expected in lower case, so the status is
        // normalised on the way although its meaning is kept.
        EXPECT_EQ(statusOf(c.bike), c.status) << c.bike;
    }
    // Six bikes are listed, but the sold one is not counted. Free are bike-stale and bike-free.
    // Busy are bike-out, bike-fix and bike-gone, so written-off bikes count as busy, and 2 + 3
    // makes the 5.
    EXPECT_EQ(lists.bikeCount, 5u);
    EXPECT_EQ(lists.freeBikeCount, 2u);
    EXPECT_EQ(lists.busyBikeCount, 3u);
    ASSERT_EQ(lists.openRentals.size(), 1u);
    EXPECT_EQ(lists.openRentals[0].group_id, "rent-river");
    // The top bar's search finds the running rentals of every point.
    ASSERT_EQ(lists.runningRentals.size(), 2u);
    EXPECT_EQ(std::count_if(lists.runningRentals.begin(), lists.runningRentals.end(),
                            [](const RentalRecord& rental) { return rental.group_id == "rent-river"; }),
              1);
    ASSERT_EQ(lists.rentalList.size(), 2u);
    // The closed rental comes after the running one.
    EXPECT_EQ(lists.rentalList[1].group_id, "rent-river-closed");
    EXPECT_FALSE(lists.hasMoreRentalHistory);
    // Raised from 7, which lets a history page requested under the old number be recognised as out
    // of date. The loading flag is cleared together with it.
    EXPECT_EQ(lists.historyGeneration, 8);
    EXPECT_EQ(lists.rentalListPoint, "pt-river");
    EXPECT_FALSE(lists.loadingMoreRentalHistory);
    EXPECT_EQ(lists.bookings.size(), 1u);
    EXPECT_EQ(lists.rentalPointMap.count("pt-river"), 1u);
    // One request covers the whole list, finished rental included, and leaves out rent-out, which
    // belongs to the other point.
    EXPECT_EQ(shell.incomeRequests, (std::vector<std::set<std::string>>{{"rent-river", "rent-river-closed"}}));
    EXPECT_EQ(lists.rentalIncomes.size(), 1u);
    EXPECT_EQ(shell.onlineKeyCollections, 1);

    // Without a scoped point every running rental is the point's.
    shell.point.reset();
    // A new memo is used because the first one holds reads made for the earlier scope.
    EntityQueryMemo again = reader.newMemo();
    refreshRentalsAndInventoryScope(shell, reader, again);
    EXPECT_EQ(shell.lists.openRentals.size(), 2u);
}

// A running rental with one of its two bikes brought back: the list holds
// both of its items (its row and sum are the whole rental's), the running
// lists only the one still out.
TEST_F(ScopeRefreshTest, TheListHoldsARunningRentalsItemBroughtBack) {
    put("bikes", "bike-back", {{"name", "F"}, {"status", "free"}, {"point_id", "pt-river"}});
    put("bikes", "bike-on", {{"name", "G"}, {"status", "rented"}, {"point_id", "pt-river"}});
    put("rentals", "rent-pair", {{"point_id", "pt-river"}, {"status", "active"}, {"total_amount", 1500}});
    put("rental_items", "ri-back",
        {{"rental_id", "rent-pair"}, {"bike_id", "bike-back"}, {"price", 750}, {"status", "completed"}});
    put("rental_items", "ri-on",
        {{"rental_id", "rent-pair"}, {"bike_id", "bike-on"}, {"price", 750}, {"status", "active"}});
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    refreshRentalsAndInventoryScope(shell, reader, memo);
    // The ids are sorted, so only which items are present is compared, not their order. A record
    // without an item id would show as "-".
    const auto itemsOf = [](const std::vector<RentalRecord>& records) {
        std::vector<std::string> items;
        for (const RentalRecord& record : records)
            if (record.group_id == "rent-pair") items.push_back(record.local_rental_item_id.value_or("-"));
        std::sort(items.begin(), items.end());
        return items;
    };
    EXPECT_EQ(itemsOf(shell.lists.rentalList), (std::vector<std::string>{"ri-back", "ri-on"}));
    EXPECT_EQ(itemsOf(shell.lists.openRentals), std::vector<std::string>{"ri-on"});
    EXPECT_EQ(itemsOf(shell.lists.runningRentals), std::vector<std::string>{"ri-on"});
    // The rental is still running, but its item for this bike is completed, so the bike stays
    // free.
    EXPECT_EQ(statusOf("bike-back"), "free");
}

TEST_F(ScopeRefreshTest, APointSwitchDuringTheReadsChangesNothing) {
    // One blank bike is put in the list beforehand. The cache holds six, so a list replaced in
    // spite of the error would show in its size.
    shell.lists.bikes = {InventoryItemRecord{}};
    shell.lists.bookings.clear();
    const WorkspaceLists before = shell.lists;
    // The shell starts at the river point and answers with the other one later, which stands for a
    // switch made while the refresh is reading.
    shell.laterPoints = {center};
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    try {
        refreshRentalsAndInventoryScope(shell, reader, memo);
        FAIL() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Point changed during scoped rental refresh");
    }
    EXPECT_EQ(shell.lists.bikes.size(), before.bikes.size());
    EXPECT_EQ(shell.lists.historyGeneration, before.historyGeneration);
    EXPECT_FALSE(shell.lists.rentalListPoint);
    // The failed run must not end a history load that it did not replace, so the flag stays as it
    // was, like the generation.
    EXPECT_TRUE(shell.lists.loadingMoreRentalHistory);
    EXPECT_TRUE(shell.lists.bookings.empty());
    EXPECT_EQ(shell.onlineKeyCollections, 0);

    // The catalog and the repairs the switch would have brought stay out.
    put("parts", "part-new", {{"name", "Цепь"}, {"quantity", 0}, {"point_id", "pt-river"}});
    put("services", "svc-new", {{"name", "Мойка"}});
    put("repairs", "rep-new", {{"point_id", "pt-river"}, {"status", "new"}, {"bike_description", "Новый"}});
    // Rows were added since the last pass, so a new memo keeps earlier reads from hiding them.
    memo = reader.newMemo();
    for (const auto& refresh : {runScopedCatalogRefresh, runScopedRepairRefresh}) {
        // Both points are set again for each pass, because the previous one has already gone
        // through the switch.
        shell.point = river;
        shell.laterPoints = {center};
        EXPECT_THROW(refresh(shell, reader, memo), StateError);
    }
    shell.point = river;
    shell.laterPoints = {center};
    // That the pass throws was checked in the loop above. This second run is for the wording of
    // the message.
    try {
        runScopedCatalogRefresh(shell, reader, memo);
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Point changed during scoped catalog refresh");
    }
    shell.point = river;
    shell.laterPoints = {center};
    try {
        runScopedRepairRefresh(shell, reader, memo);
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Point changed during scoped repair refresh");
    }
    EXPECT_EQ(shell.lists.historyGeneration, before.historyGeneration);
    EXPECT_EQ(shell.refreshGenerationBumps, 0);
    // A part, a service and a repair of this point now wait in the cache, so unchanged sizes mean
    // that none of them was published.
    EXPECT_EQ(shell.lists.parts.size(), before.parts.size());
    EXPECT_EQ(shell.lists.partCount, before.partCount);
    EXPECT_EQ(shell.lists.services.size(), before.services.size());
    EXPECT_EQ(shell.lists.repairs.size(), before.repairs.size());
    EXPECT_EQ(shell.lists.openRepairCount, before.openRepairCount);
    EXPECT_EQ(shell.onlineKeyCollections, 0);
}

TEST_F(ScopeRefreshTest, TheSelectionIsFoundAgainInFreshLists) {
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    BookingRecord oldBooking;
    oldBooking.id = 12345;  // the local row's number before the server's replaced it
    // The number 12345 matches nothing in the new list, so the booking has to be found by its
    // local id, with the blanks around it ignored.
    oldBooking.local_booking_id = " bk-river ";
    shell.lists.selectedBooking = oldBooking;
    RentalRecord oldRental;
    // Again a number that no longer matches: the group id has to find the rental, and neither side
    // has a bike set.
    oldRental.id = 999;
    oldRental.group_id = "rent-river";
    shell.lists.selectedRental = oldRental;
    InventoryItemRecord goneBike;
    // No bike in the cache has this number and there is no other id to go by, so the selection is
    // cleared instead of keeping an old record.
    goneBike.id = 1;
    shell.lists.selectedBike = goneBike;
    refreshRentalsAndInventoryScope(shell, reader, memo);
    ASSERT_TRUE(shell.lists.selectedBooking);
    EXPECT_EQ(shell.lists.selectedBooking->id, entityNumber("bk-river"));
    ASSERT_TRUE(shell.lists.selectedRental);
    EXPECT_EQ(shell.lists.selectedRental->id, entityNumber("rent-river"));
    EXPECT_FALSE(shell.lists.selectedBike);

    // A group rental with another bike is not the same record.
    oldRental.inventory_id = 77;
    // The group still matches, but the listed rental has no bike 77, so the search must return
    // nothing.
    shell.lists.selectedRental = oldRental;
    EXPECT_FALSE(findRentalInList(shell, shell.lists.selectedRental));
    EXPECT_FALSE(findBookingInList(shell, std::nullopt));
}

TEST_F(ScopeRefreshTest, BookingListKeepsEveryOpenBookingFirst) {
    struct Case {
        int open;
        int others;
        std::size_t size;
    };
    // Open bookings are all kept, even beyond 500: 520 open ones leave no room for the 10 others.
    // With 3 open, 497 of the 600 others fill the list up to 500.
    for (const Case& c : std::vector<Case>{{520, 10, 520}, {3, 600, 500}}) {
        SCOPED_TRACE(c.open);
        std::vector<std::string> otherStarts;
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            // Removes the booking from the set-up and the rows of the previous case, which would
            // spoil the counts.
            tx.execute("DELETE FROM next_entity_cache WHERE entity_type = 'bookings'");
            for (int i = 0; i < c.open + c.others; ++i) {
                char start[40];
                // The fields are padded with zeros, so text order is time order. For i = 61 the
                // start is 2026-06-06T01:01:00Z. Hour and minute together give back i below 1440,
                // so no two bookings share a start.
                std::snprintf(start, sizeof start, "2026-06-%02dT%02d:%02d:00Z", 1 + i % 28, i / 60 % 24, i % 60);
                store->upsertEntityCacheRow(tx, std::nullopt, "bk-" + std::to_string(i), "bookings",
                                            {{"status", i < c.open ? "confirmed" : "completed"}, {"start_time", start}},
                                            std::nullopt);
                if (i >= c.open) otherStarts.emplace_back(start);
            }
        });
        EntityCacheListReader reader(*store);
        const std::vector<BookingRecord> bookings = listCachedBookings(reader, std::nullopt, nullptr);
        ASSERT_EQ(bookings.size(), c.size);
        const int open = static_cast<int>(std::count_if(bookings.begin(), bookings.end(), isOpenBookingStatus));
        EXPECT_EQ(open, c.open);
        // Open bookings run from the earliest start to the latest, the opposite of the others
        // after them. Every row was written with a start time, so reading it without a check holds
        // here.
        for (std::size_t i = 1; i < static_cast<std::size_t>(open); ++i) {
            EXPECT_LE(*bookings[i - 1].start_time, *bookings[i].start_time);
        }
        // The others kept are the newest ones, newest first.
        std::sort(otherStarts.begin(), otherStarts.end(), std::greater<>());
        // After the descending sort the newest starts are in front, so cutting the tail leaves
        // those that should have been kept: none in the first case, 497 in the second.
        otherStarts.resize(bookings.size() - static_cast<std::size_t>(open));
        std::vector<std::string> keptStarts;
        for (std::size_t i = static_cast<std::size_t>(open); i < bookings.size(); ++i) {
            keptStarts.push_back(*bookings[i].start_time);
        }
        // Comparing the vectors checks both which bookings were kept and their order.
        EXPECT_EQ(keptStarts, otherStarts);
    }
}

TEST_F(ScopeRefreshTest, CatalogAndRepairScopes) {
    put("parts", "part-0", {{"name", "Цепь"}, {"quantity", 0}, {"point_id", "pt-river"}});
    put("parts", "part-1", {{"name", "Камера"}, {"quantity", 1}, {"point_id", "pt-river"}});
    put("parts", "part-2", {{"name", "Тросик"}, {"quantity", 2}, {"point_id", "pt-river"}});
    put("services", "svc-1", {{"name", "Мойка"}});
    put("repairs", "rep-open", {{"point_id", "pt-river"}, {"status", "new"}, {"bike_description", "Открытый"}});
    put("repairs", "rep-done", {{"point_id", "pt-river"}, {"status", "issued"}, {"bike_description", "Выданный"}});
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    runScopedCatalogRefresh(shell, reader, memo);
    EXPECT_EQ(shell.lists.partCount, 3u);
    // The quantities are 0, 1 and 2, and two parts count as low: 0 and 1 do, 2 does not.
    EXPECT_EQ(shell.lists.lowStockPartCount, 2u);
    EXPECT_EQ(shell.lists.services.size(), 1u);
    EXPECT_EQ(shell.refreshGenerationBumps, 1);

    RepairRecord selected;
    // Only the local id is set, so the selection can be found again by that alone. The check on
    // its number below shows that the fresh record took its place.
    selected.local_repair_id = "rep-open";
    shell.lists.selectedRepair = selected;
    shell.lists.loadingMoreRepairHistory = true;
    runScopedRepairRefresh(shell, reader, memo);
    // The repair list's reload raises the history generation the repair
    // pages are guarded by.
    EXPECT_EQ(shell.lists.historyGeneration, 8);
    EXPECT_FALSE(shell.lists.loadingMoreRepairHistory);
    EXPECT_EQ(shell.lists.openRepairCount, 1u);
    // The list holds the open and the finished repair, while the open count covers rep-open alone.
    EXPECT_EQ(shell.lists.repairs.size(), 2u);
    EXPECT_FALSE(shell.lists.hasMoreRepairHistory);
    ASSERT_TRUE(shell.lists.selectedRepair);
    EXPECT_EQ(shell.lists.selectedRepair->id, entityNumber("rep-open"));
    // One bump from the catalog pass and one from the repair pass.
    EXPECT_EQ(shell.refreshGenerationBumps, 2);
}

}  // namespace
}  // namespace nurv

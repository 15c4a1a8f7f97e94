#include "cache/lists/kept_point_rentals.h"

#include "cache/lists/cached_rental_lists.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::rentalRecordKeys;
using testing::SeededEntityCacheTest;

class KeptPointRentalsTest : public SeededEntityCacheTest {
protected:
    void put(const char* type, const std::string& id, const Json& payload) {
        store->runEntityCacheTransaction(
            [&](SqliteDatabase& db) { store->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1); });
    }
    // A write through a connection of its own, as another process makes it.
    void writeElsewhere(const std::string& sql) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(database->open()->path().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    const RentalPoint river{0, "Набережная", std::string("pt-river")};
};

// Each change, at every point and for all points: the kept list is exactly
// what a plain read gives now, read whole or rental by rental as the change
// allows, and handed out again while nothing changes.
TEST_F(KeptPointRentalsTest, EveryChangeGivesThePlainReadsList) {
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool wholeRead;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}, false},
        {"a cash operation",
         [&] {
             put("cash_operations", "co-kept", {{"amount", 5}});
         },
         false},
        {"a new rental at the river",
         [&] {
             put("rentals", "rent-new",
                 {{"status", "active"}, {"point_id", "pt-river"}, {"start_time", "2026-05-10T10:00:00"}});
         },
         false},
        {"its item",
         [&] {
             put("rental_items", "ri-new", {{"rental_id", "rent-new"}, {"bike_id", "bike-1"}});
         },
         false},
        {"the item moved to another rental",
         [&] {
             put("rental_items", "ri-new", {{"rental_id", "rent-solo"}, {"bike_id", "bike-1"}});
         },
         false},
        {"the rental moved to another point",
         [&] {
             put("rentals", "rent-new", {{"status", "active"}, {"point_id", "pt-center"}});
         },
         false},
        {"a rental deleted",
         [&] {
             db().execute(
                 "UPDATE next_entity_cache SET operation = 'delete' WHERE entity_type = 'rentals' AND "
                 "entity_id = 'rent-new'");
         },
         false},
        {"a client renamed",
         [&] {
             put("clients", "cl-ivanov", {{"full_name", "Новое Имя"}});
         },
         false},
        {"another connection's write",
         [&] {
             writeElsewhere(
                 "UPDATE next_entity_cache SET payload_json = '{\"status\":\"closed\",\"total_amount\":5}' "
                 "WHERE entity_type = 'rentals' AND entity_id = 'rent-solo'");
         },
         true},
    };
    for (const std::optional<RentalPoint>& point : {std::optional<RentalPoint>(), std::optional<RentalPoint>(river)}) {
        SCOPED_TRACE(point ? point->name : "all points");
        EntityCacheListReader reader(*store);
        KeptPointRentals kept;
        KeptPointRentals::Rentals before = kept.rentalsOf(reader, point);
        EXPECT_EQ(kept.fullReads(), 1);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            const int fullReads = kept.fullReads();
            change.apply();
            const KeptPointRentals::Rentals now = kept.rentalsOf(reader, point);
            const std::vector<RentalRecord> plain = listCachedRentalsWithItems(reader, point);
            EXPECT_EQ(rentalRecordKeys(now->copied()), rentalRecordKeys(plain));
            EXPECT_TRUE(*now == plain);
            EXPECT_EQ(kept.fullReads(), fullReads + (change.wholeRead ? 1 : 0));
            if (!change.wholeRead && now != before) {
                // The records of the rentals not read again are the earlier
                // list's own entries, not copies.
                ASSERT_TRUE(kept.lastChange());
                EXPECT_EQ(kept.lastChange()->previous, before.get());
                std::set<const RentalRecord*> earlier;
                for (const auto& entry : before->entries()) earlier.insert(entry.get());
                for (const auto& entry : now->entries()) {
                    const bool readAgain = kept.lastChange()->rentalIds.count(entry->group_id.value_or("")) > 0;
                    EXPECT_EQ(earlier.count(entry.get()) > 0, !readAgain) << entry->id;
                }
            }
            if (!change.wholeRead && *now == *before) {
                EXPECT_EQ(now, before) << "an unchanged list is the same object";
            }
            EXPECT_EQ(kept.rentalsOf(reader, point), now);
            before = now;
        }
        EXPECT_GT(kept.rentalsReadAgain(), 0u);
    }
}

// Another point, another store, or no readable change counter: the whole
// list is read.
TEST_F(KeptPointRentalsTest, AnotherPointOrNoCounterReadsTheWholeList) {
    EntityCacheListReader reader(*store);
    KeptPointRentals kept;
    kept.rentalsOf(reader, std::nullopt);
    kept.rentalsOf(reader, river);
    EXPECT_EQ(kept.fullReads(), 2);
    db().execute("DELETE FROM app_meta WHERE key = 'next_report_source_generation'");
    put("rentals", "rent-new", {{"status", "closed"}, {"point_id", "pt-river"}});
    const KeptPointRentals::Rentals fresh = kept.rentalsOf(reader, river);
    EXPECT_EQ(kept.fullReads(), 3);
    EXPECT_TRUE(*fresh == listCachedRentalsWithItems(reader, river));
    kept.rentalsOf(reader, river);
    EXPECT_EQ(kept.fullReads(), 4);  // every call, while nothing tells a change
}

}  // namespace
}  // namespace nurv

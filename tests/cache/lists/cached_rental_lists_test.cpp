#include "cache/lists/cached_rental_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::rentalRecordKeys;
using testing::SeededEntityCacheTest;

class CachedRentalListsTest : public SeededEntityCacheTest {};

TEST_F(CachedRentalListsTest, OneRecordPerLiveItemNewestFirst) {
    EntityCacheListReader reader(*store);
    // The cancelled third item gives no record; the rental without items one.
    // Planned end 11:35, returned 11:20, closed at 09:00 the next morning.
    EXPECT_EQ(rentalRecordKeys(listCachedRentalsWithItems(reader)),
              (std::vector<std::string>{"rent-group/ri-group-a", "rent-group/ri-group-b", "rent-solo/-"}));
}

TEST_F(CachedRentalListsTest, AllItemsCancelledGivesOneRecordWithoutItem) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "rent-void", "rentals", {{"status", "closed"}}, std::nullopt);
        store->upsertEntityCacheRow(db, std::nullopt, "ri-void", "rental_items",
                                    {{"rental_id", "rent-void"}, {"status", " Canceled "}}, std::nullopt);
    });
    EntityCacheListReader reader(*store);
    const std::vector<std::string> all = rentalRecordKeys(listCachedRentalsWithItems(reader));
    EXPECT_NE(std::find(all.begin(), all.end(), "rent-void/-"), all.end());
}

TEST_F(CachedRentalListsTest, APointKeepsItsNameOnlyWhateverItsExternalId) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "rent-river", "rentals",
                                    {{"status", "closed"}, {"point_id", "pt-river"}}, std::nullopt);
    });
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    EXPECT_EQ(rentalRecordKeys(
                  listCachedRentalsWithItems(reader, RentalPoint{0, " НАБЕРЕЖНАЯ ", std::string("pt-center")}, &memo)),
              std::vector<std::string>{"rent-river/-"});
    EXPECT_EQ(listCachedRentalsWithItems(reader, RentalPoint{0, "  ", std::string("pt-river")}, &memo).size(), 4u);
}

TEST_F(CachedRentalListsTest, RentalsMappedToPointsThroughTheirBikes) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "rent-local", "rentals", {{"point_id", "local-point-7"}},
                                    std::nullopt);
        store->upsertEntityCacheRow(db, std::nullopt, "ri-local", "rental_items",
                                    {{"rental_id", "rent-local"}, {"bike_id", "bike-kid"}}, std::nullopt);
        store->upsertEntityCacheRow(db, std::nullopt, "rent-known", "rentals", {{"point_id", "pt-center"}},
                                    std::nullopt);
        store->upsertEntityCacheRow(db, std::nullopt, "ri-known", "rental_items",
                                    {{"rental_id", "rent-known"}, {"bike_id", "bike-kid"}}, std::nullopt);
    });
    EntityCacheListReader reader(*store);
    const std::map<std::string, RentalPoint> points = mapRentalsToPoints(reader);
    ASSERT_TRUE(points.count("local-point-7"));
    EXPECT_EQ(points.at("local-point-7").name, "Набережная");
    EXPECT_EQ(points.at("pt-center").name, "Центр");
    EXPECT_EQ(points.count("srv-point-center"), 0u);  // its bikes are not cached
}

TEST_F(CachedRentalListsTest, BikeHistoryIgnoresTheCaseOfTheId) {
    EntityCacheListReader reader(*store);
    EXPECT_EQ(rentalRecordKeys(listCachedRentalsOfBike(reader, "  BIKE-RED ")),
              std::vector<std::string>{"rent-group/ri-group-a"});
    EXPECT_TRUE(listCachedRentalsOfBike(reader, "   ").empty());
    EXPECT_TRUE(readRentalItemRowsOfBike(*store, "").empty());
    // The cancelled item names its bike, but its rental shows no record of it.
    EXPECT_EQ(readRentalItemRowsOfBike(*store, "Bike-Green").size(), 1u);
    EXPECT_TRUE(listCachedRentalsOfBike(reader, "bike-green").empty());
}

}  // namespace
}  // namespace nurv

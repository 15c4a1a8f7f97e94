#include "cache/lists/cached_rental_lists.h"
#include "cache/records/projections/rental_projection.h"
#include "core/base/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::rentalRecordKeys;
using testing::SeededEntityCacheTest;

class CachedRentalListsTest : public SeededEntityCacheTest {};

// Each named point's list holds exactly the whole list's records at that
// point, in the whole list's order.
void expectEachPointsListIsTheWholeListsRecordsAtIt(const EntityCacheListReader& reader, const std::string& context) {
    const std::vector<RentalRecord> all = listCachedRentalsWithItems(reader);
    for (const RentalPoint& point : reader.listCachedRentalPoints()) {
        std::vector<RentalRecord> expected;
        for (const RentalRecord& record : all)
            if (rentalRecordAtPoint(record, trimText(point.name))) expected.push_back(record);
        EXPECT_EQ(rentalRecordKeys(listCachedRentalsWithItems(reader, point)), rentalRecordKeys(expected))
            << point.name << " " << context;
    }
}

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

// A point's list, which leaves out other named points' rentals before it
// decodes them and reads the items on the parent index, holds exactly the
// whole list's records at that point, in the same order: rentals of a named
// point, of an unknown or blank point placed by their bikes, with items at
// two points, without a point, with a point id the cache stores with blanks.
TEST_F(CachedRentalListsTest, APointsListIsTheWholeListsRecordsAtThatPoint) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        const auto rental = [&](const char* id, Json payload) {
            payload["status"] = "closed";
            store->upsertEntityCacheRow(db, std::nullopt, id, "rentals", payload, std::nullopt);
        };
        const auto item = [&](const char* id, const char* rentalId, const char* bike) {
            store->upsertEntityCacheRow(db, std::nullopt, id, "rental_items",
                                        {{"rental_id", rentalId}, {"bike_id", bike}}, std::nullopt);
        };
        rental("rent-p-center", {{"point_id", "pt-center"}, {"start_time", "2026-05-01T10:00:00Z"}});
        item("ri-p-center", "rent-p-center", "bike-city");
        rental("rent-p-river", {{"point_id", "pt-river"}, {"start_time", "2026-05-01T11:00:00Z"}});
        item("ri-p-river", "rent-p-river", "bike-kid");
        rental("rent-p-unknown", {{"point_id", "local-point-9"}, {"start_time", "2026-05-01T12:00:00Z"}});
        item("ri-p-unknown-a", "rent-p-unknown", "bike-kid");
        item("ri-p-unknown-b", "rent-p-unknown", "bike-zircon");
        rental("rent-p-none", {{"start_time", "2026-05-01T13:00:00Z"}});
        item("ri-p-none", "rent-p-none", "bike-city");
        rental("rent-p-blanks", {{"point_id", " pt-center "}, {"start_time", "2026-05-01T14:00:00Z"}});
        store->upsertEntityCacheRow(db, std::nullopt, "rent-p-gone", "rentals", {{"point_id", "pt-center"}},
                                    std::nullopt, "delete");
    });
    expectEachPointsListIsTheWholeListsRecordsAtIt(EntityCacheListReader(*store), "");
}

// A point's items come from the parent read in the whole list's order: by
// change time (a missing one last), then revision, also when the rentals
// fill more than one batch of parent ids.
TEST_F(CachedRentalListsTest, APointsItemsStandInTheWholeListsOrder) {
    struct ItemRow {
        const char* id;
        std::optional<std::string> changedAt;
        std::int64_t revision;
    };
    const std::vector<ItemRow> items = {
        {"ri-o-a", "2026-05-01T10:00:00Z", 1}, {"ri-o-b", "2026-05-01T12:00:00Z", 1}, {"ri-o-c", std::nullopt, 5},
        {"ri-o-d", "2026-05-01T10:00:00Z", 3}, {"ri-o-e", "2026-05-01T11:00:00Z", 2}, {"ri-o-f", std::nullopt, 2},
    };
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 405; ++i) {
            const std::string rental = "rent-o-" + std::to_string(i);
            const auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
            const std::string start = "2026-04-01T" + twoDigits(10 + i / 60) + ":" + twoDigits(i % 60) + ":00Z";
            store->upsertEntityCacheRow(db, std::nullopt, rental, "rentals",
                                        {{"status", "closed"}, {"point_id", "pt-center"}, {"start_time", start}},
                                        std::nullopt);
            for (const ItemRow& item : items) {
                store->upsertEntityCacheRow(db, item.changedAt, rental + "/" + item.id, "rental_items",
                                            {{"rental_id", rental}, {"bike_id", "bike-city"}}, item.revision);
            }
        }
    });
    expectEachPointsListIsTheWholeListsRecordsAtIt(EntityCacheListReader(*store), "");
}

// A point's list against the whole list filtered by point when rows tie:
// every rental and item below is written with one change time, revision and
// cache time and every rental with one start time, so only the cache's own
// order of tied rows places them. The ids are written out of their text
// order; deleted rentals and items stand among them.
TEST_F(CachedRentalListsTest, APointsListKeepsTheWholeListsOrderOfTiedRows) {
    struct TiedRental {
        const char* id;
        const char* pointId;  // blank: none
        bool deleted;
        std::vector<std::pair<const char*, bool>> items;  // id, deleted
    };
    const std::vector<TiedRental> rentals = {
        {"rent-t-c", "pt-center", false, {{"ri-t-c2", false}, {"ri-t-c1", false}, {"ri-t-c3", true}}},
        {"rent-t-a", "pt-river", false, {{"ri-t-a1", false}}},
        {"rent-t-e", "pt-center", true, {{"ri-t-e1", false}}},
        {"rent-t-b", "pt-center", false, {}},
        {"rent-t-f", "", false, {{"ri-t-f2", false}, {"ri-t-f1", false}}},
        {"rent-t-d", "local-point-4", false, {{"ri-t-d1", false}}},
        {"rent-t-g", "pt-river", false, {{"ri-t-g1", false}, {"ri-t-g2", false}}},
        {"rent-t-h", " pt-center ", false, {{"ri-t-h1", false}}},
    };
    const std::string changedAt = "2026-05-03T09:00:00Z";
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (const TiedRental& rental : rentals) {
            Json payload = {{"status", "active"}, {"start_time", "2026-05-03T08:00:00Z"}};
            if (*rental.pointId != '\0') payload["point_id"] = rental.pointId;
            store->upsertEntityCacheRow(db, changedAt, rental.id, "rentals", payload, 1,
                                        rental.deleted ? "delete" : "upsert");
            for (const auto& [itemId, deleted] : rental.items) {
                store->upsertEntityCacheRow(db, changedAt, itemId, "rental_items",
                                            {{"rental_id", rental.id}, {"bike_id", "bike-kid"}}, 1,
                                            deleted ? "delete" : "upsert");
            }
        }
    });
    const EntityCacheListReader reader(*store);
    expectEachPointsListIsTheWholeListsRecordsAtIt(reader, "on the point and parent indexes");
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

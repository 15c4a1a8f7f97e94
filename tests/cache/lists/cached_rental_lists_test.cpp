#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/paged_entity_stream.h"
#include "cache/records/projections/rental_projection.h"
#include "cache/records/record_predicates.h"
#include "cache/store/mark_entity_cache_row_deleted.h"
#include "core/base/text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cache_fixture.h"
#include "seeded_entity_cache.h"
#include "support/async_test.h"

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
        const std::vector<RentalRecord> listed = listCachedRentalsWithItems(reader, point);
        EXPECT_EQ(rentalRecordKeys(listed), rentalRecordKeys(expected)) << point.name << " " << context;
        // The same records, the clients' names among them.
        EXPECT_TRUE(listed == expected) << point.name << " " << context;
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

// A point's list reads the clients its rentals name by id, not the
// season's, and names them as the whole list does.
TEST_F(CachedRentalListsTest, APointsListNamesItsClientsWithoutReadingTheSeasons) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "rent-named", "rentals",
                                    {{"point_id", "pt-river"}, {"client_id", " cl-ivanov "}, {"status", "active"}},
                                    std::nullopt);
    });
    const EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    const std::vector<RentalRecord> listed =
        listCachedRentalsWithItems(reader, RentalPoint{0, "Набережная", std::string("pt-river")}, &memo);
    EXPECT_EQ(memo.rowReadCount(), 2u);  // the points and the bikes
    const auto named = [](const std::vector<RentalRecord>& records) -> std::optional<RentalRecord> {
        for (const RentalRecord& record : records)
            if (record.group_id == "rent-named") return record;
        return std::nullopt;
    };
    const std::optional<RentalRecord> atPoint = named(listed);
    const std::optional<RentalRecord> inWhole = named(listCachedRentalsWithItems(reader));
    ASSERT_TRUE(atPoint && inWhole);
    EXPECT_FALSE(atPoint->client_name.empty());
    EXPECT_TRUE(*atPoint == *inWhole);
    expectEachPointsListIsTheWholeListsRecordsAtIt(reader, "a named client");
}

// A reader of one rental finds it in the loaded list (its id trimmed, case
// ignored) and, when the loaded pages do not hold it, as the whole list's
// first record of it read from the cache by id, its client named.
TEST_F(CachedRentalListsTest, OneRentalIsFoundLoadedOrReadFromTheCacheById) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "rent-old", "rentals",
                                    {{"point_id", "pt-river"}, {"client_id", "cl-ivanov"}, {"status", "closed"}},
                                    std::nullopt);
    });
    const EntityCacheListReader reader(*store);
    const std::vector<RentalRecord> whole = listCachedRentalsWithItems(reader);
    const auto firstOf = [&whole](const std::string& rental) -> std::optional<RentalRecord> {
        for (const RentalRecord& record : whole)
            if (record.group_id == rental) return record;
        return std::nullopt;
    };
    RentalRecord loaded;
    loaded.group_id = " Rent-Loaded ";
    loaded.client_name = "Загруженный";
    const std::vector<RentalRecord> list = {loaded};
    struct Case {
        const char* id;
        const EntityCacheListReader* reader;
        std::optional<RentalRecord> expected;
    };
    const std::vector<Case> cases = {
        {" rent-loaded", &reader, loaded},
        {"rent-old ", &reader, firstOf("rent-old")},
        {"rent-group", &reader, firstOf("rent-group")},
        {"rent-old", nullptr, std::nullopt},
        {"rent-missing", &reader, std::nullopt},
        {"  ", &reader, std::nullopt},
    };
    ASSERT_TRUE(firstOf("rent-old") && !firstOf("rent-old")->client_name.empty());
    for (const Case& c : cases) {
        const std::optional<RentalRecord> found = findRentalRecordLoadedOrCached(list, c.reader, c.id);
        EXPECT_EQ(found.has_value(), c.expected.has_value()) << c.id;
        if (found && c.expected) {
            EXPECT_EQ(rentalRecordKeys({*found}), rentalRecordKeys({*c.expected})) << c.id;
            EXPECT_TRUE(*found == *c.expected) << c.id;
        }
    }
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

// A point's rentals come from several point ranges merged by their order
// columns, its items parent by parent, so each order column must decide as
// the whole list's ORDER BY does: rentals of one start time
// and items of one rental over every combination of a change time (two, or
// none: last), a revision and a cache time, written in a scrambled order,
// the rentals with their own point, a blank-padded point id, no point or an
// unknown one (placed by their bikes).
TEST_F(CachedRentalListsTest, APointsListOrdersEveryOrderColumnAsTheWholeList) {
    const std::vector<std::optional<std::string>> changeTimes = {std::nullopt, std::string("2026-05-03T09:00:00Z"),
                                                                 std::string("2026-05-03T09:00:00.5Z")};
    const std::vector<std::string> cacheTimes = {"2026-05-03T10:00:00.000Z", "2026-05-03T10:00:01.000Z"};
    const std::vector<const char*> pointIds = {"pt-center", " pt-center ", "", "local-point-4"};
    struct Combination {
        std::optional<std::string> changedAt;
        std::int64_t revision;
        std::string cachedAt;
    };
    std::vector<Combination> combinations;
    for (const auto& changedAt : changeTimes)
        for (std::int64_t revision : {1, 2})
            for (const std::string& cachedAt : cacheTimes) combinations.push_back({changedAt, revision, cachedAt});
    // 5 is prime to 12: every combination once, out of its order.
    std::vector<std::size_t> writeOrder;
    for (std::size_t i = 0; i < combinations.size(); ++i) writeOrder.push_back(i * 5 % combinations.size());

    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (std::size_t n = 0; n < writeOrder.size(); ++n) {
            const Combination& c = combinations[writeOrder[n]];
            const std::string rental = "rent-k-" + std::to_string(writeOrder[n]);
            Json payload = {{"status", "closed"}, {"start_time", "2026-05-03T08:00:00Z"}};
            if (*pointIds[n % pointIds.size()] != '\0') payload["point_id"] = pointIds[n % pointIds.size()];
            store->upsertEntityCacheRow(db, c.changedAt, rental, "rentals", payload, c.revision);
            store->upsertEntityCacheRow(db, c.changedAt, "ri-k-" + std::to_string(writeOrder[n]), "rental_items",
                                        {{"rental_id", "rent-k-items"}, {"bike_id", "bike-city"}}, c.revision);
            store->upsertEntityCacheRow(db, c.changedAt, rental + "-item", "rental_items",
                                        {{"rental_id", rental}, {"bike_id", "bike-city"}}, c.revision);
        }
        store->upsertEntityCacheRow(db, std::nullopt, "rent-k-items", "rentals",
                                    {{"status", "closed"}, {"point_id", "pt-center"}}, std::nullopt);
        for (std::size_t i = 0; i < combinations.size(); ++i) {
            db.execute("UPDATE next_entity_cache SET cached_at = ? WHERE entity_id IN (?, ?, ?)",
                       {combinations[i].cachedAt, "rent-k-" + std::to_string(i), "ri-k-" + std::to_string(i),
                        "rent-k-" + std::to_string(i) + "-item"});
        }
    });
    const EntityCacheListReader reader(*store);
    expectEachPointsListIsTheWholeListsRecordsAtIt(reader, "over every order column");
    // The order is the columns' own, not only the same in both lists: the
    // one rental's items newest first.
    std::vector<std::string> items;
    for (const RentalRecord& record : listCachedRentalsWithItems(reader, RentalPoint{0, "Центр", std::nullopt}))
        if (record.local_rental_item_id && record.local_rental_item_id->starts_with("ri-k-"))
            items.push_back(*record.local_rental_item_id);
    EXPECT_EQ(items, (std::vector<std::string>{"ri-k-7", "ri-k-6", "ri-k-5", "ri-k-4", "ri-k-11", "ri-k-10", "ri-k-9",
                                               "ri-k-8", "ri-k-3", "ri-k-2", "ri-k-1", "ri-k-0"}));
}

// A point's items are found through the point their rental had when either
// was last written, so every write that moves an item between points must
// carry it along: an item written before its rental, a rental that moves,
// is deleted (by a write or marked) and comes back, an item moved to
// another rental. After each step the two points' lists hold exactly these
// rentals' records, and every point's list is the whole list's at it.
TEST_F(CachedRentalListsTest, APointsListFollowsItsRentalsMovesDeletionsAndLateArrivals) {
    const auto write = [&](const std::string& type, const std::string& id, Json payload,
                           const std::string& operation = "upsert") {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, std::nullopt, id, type, payload, std::nullopt, operation);
        });
    };
    const auto rental = [&](const char* id, const char* point, const std::string& operation = "upsert") {
        write("rentals", id, {{"status", "closed"}, {"point_id", point}, {"start_time", "2026-05-02T10:00:00Z"}},
              operation);
    };
    const auto item = [&](const char* id, const char* rentalId) {
        write("rental_items", id, {{"rental_id", rentalId}, {"bike_id", "bike-city"}});
    };
    const auto markDeleted = [&](const char* id) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            const std::optional<Json> row = db.queryOne(
                "SELECT entity_type, entity_id, payload_json, revision FROM next_entity_cache WHERE entity_type = "
                "'rentals' AND entity_id = ?",
                {std::string(id)});
            ASSERT_TRUE(row.has_value());
            markEntityCacheRowDeleted(*store, db, "2026-05-02T12:00:00Z", "pt-river", *row);
        });
    };
    const auto keysAt = [&](const char* name) {
        std::vector<std::string> keys;
        for (const std::string& key : rentalRecordKeys(
                 listCachedRentalsWithItems(EntityCacheListReader(*store), RentalPoint{0, name, std::nullopt})))
            if (key.starts_with("rent-m")) keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    using Keys = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> write;
        Keys center;
        Keys river;
    };
    const std::vector<Step> steps = {
        {"items before their rentals",
         [&] {
             item("ri-m-a", "rent-m");
             item("ri-m-b", "rent-m2");
         },
         {},
         {}},
        {"the rentals arrive",
         [&] {
             rental("rent-m", "pt-center");
             rental("rent-m2", "pt-river");
         },
         {"rent-m/ri-m-a"},
         {"rent-m2/ri-m-b"}},
        {"a rental moves", [&] { rental("rent-m", "pt-river"); }, {}, {"rent-m/ri-m-a", "rent-m2/ri-m-b"}},
        {"a rental is deleted", [&] { rental("rent-m", "pt-river", "delete"); }, {}, {"rent-m2/ri-m-b"}},
        {"it comes back elsewhere", [&] { rental("rent-m", "pt-center"); }, {"rent-m/ri-m-a"}, {"rent-m2/ri-m-b"}},
        {"an item moves to another rental",
         [&] { item("ri-m-a", "rent-m2"); },
         {"rent-m/-"},
         {"rent-m2/ri-m-a", "rent-m2/ri-m-b"}},
        {"a rental is marked deleted", [&] { markDeleted("rent-m2"); }, {"rent-m/-"}, {}},
        {"and written again",
         [&] { rental("rent-m2", "pt-center"); },
         {"rent-m/-", "rent-m2/ri-m-a", "rent-m2/ri-m-b"},
         {}},
    };
    for (const Step& step : steps) {
        step.write();
        EXPECT_EQ(keysAt("Центр"), step.center) << step.what;
        EXPECT_EQ(keysAt("Набережная"), step.river) << step.what;
        expectEachPointsListIsTheWholeListsRecordsAtIt(EntityCacheListReader(*store), step.what);
    }
}

// A rental stored with blanks around its id keeps the items that name it
// trimmed, once each, beside a rental of the trimmed id at another point or
// one removed from the cache.
TEST_F(CachedRentalListsTest, APaddedRentalIdKeepsItsItemsInItsPointsList) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        const auto rental = [&](const char* id, const char* point) {
            store->upsertEntityCacheRow(db, std::nullopt, id, "rentals", {{"status", "closed"}, {"point_id", point}},
                                        std::nullopt);
        };
        const auto item = [&](const char* id, const char* rentalId) {
            store->upsertEntityCacheRow(db, std::nullopt, id, "rental_items",
                                        {{"rental_id", rentalId}, {"bike_id", "bike-city"}}, std::nullopt);
        };
        rental(" rent-pad ", "pt-center");
        rental("rent-pad", "pt-river");
        item("ri-pad", "rent-pad");
        rental("rent-pad2 ", "pt-center");
        item("ri-pad2", "rent-pad2");
        // A rental of the trimmed id removed outright (as a server snapshot
        // removes rows) leaves its items in the point's range, where the
        // padded rental's seek finds them too.
        rental("rent-pad3", "pt-center");
        item("ri-pad3", "rent-pad3");
        db.execute("DELETE FROM next_entity_cache WHERE entity_type = 'rentals' AND entity_id = 'rent-pad3'");
        rental(" rent-pad3", "pt-center");
        rental("rent-pad4", "pt-center");
    });
    const EntityCacheListReader reader(*store);
    expectEachPointsListIsTheWholeListsRecordsAtIt(reader, "padded rental ids");
    std::vector<std::string> items;
    for (const RentalRecord& record : listCachedRentalsWithItems(reader, RentalPoint{0, "Центр", std::nullopt}))
        if (record.local_rental_item_id && record.local_rental_item_id->starts_with("ri-pad"))
            items.push_back(*record.local_rental_item_id);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"ri-pad", "ri-pad2", "ri-pad3"}));
}

// The running list, read on the index of running rentals, holds exactly the
// whole list's records that are not finished, in its order: running rentals
// with and without items, a cancelled item, rentals closed by their status,
// by a closing time, reopened after a close, an item closed on its own, and a
// deleted running rental; of the season's bikes only those the running
// items name are read.
TEST_F(CachedRentalListsTest, TheOpenListIsTheWholeListsUnfinishedRecords) {
    struct Case {
        const char* id;
        Json payload;
        std::vector<Json> items;
        bool deleted = false;
    };
    const std::vector<Case> cases = {
        {"rent-o-run",
         {{"status", "active"}, {"client_id", "cl-ivanov"}},
         {{{"bike_id", "bike-kid"}}, {{"status", "cancelled"}}}},
        {"rent-o-bare", {{"status", "active"}}, {}},
        {"rent-o-two", {{"status", "active"}}, {{{"bike_id", "bike-kid"}}, {{"bike_id", "bike-green"}}}},
        {"rent-o-closed", {{"status", "closed"}}, {{{"bike_id", "bike-kid"}}}},
        {"rent-o-ended", {{"status", "active"}, {"actual_end_time", "2026-05-04T12:00:00Z"}}, {}},
        {"rent-o-reopened",
         {{"status", "active"}, {"closed_at", "2026-05-04T09:00:00Z"}, {"reopened_at", "2026-05-04T10:00:00Z"}},
         {}},
        {"rent-o-item-done", {{"status", "active"}}, {{{"status", "completed"}}, {{"bike_id", "bike-kid"}}}},
        {"rent-o-gone", {{"status", "active"}}, {{{"bike_id", "bike-kid"}}}, true},
    };
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        int hour = 0;
        for (const Case& c : cases) {
            Json payload = c.payload;
            payload["start_time"] = "2026-05-04T0" + std::to_string(++hour) + ":00:00Z";
            store->upsertEntityCacheRow(db, std::nullopt, c.id, "rentals", payload, 1, c.deleted ? "delete" : "upsert");
            int n = 0;
            for (Json item : c.items) {
                item["rental_id"] = c.id;
                store->upsertEntityCacheRow(db, std::nullopt, std::string(c.id) + "-i" + std::to_string(++n),
                                            "rental_items", item, std::nullopt);
            }
        }
    });
    const EntityCacheListReader reader(*store);
    std::vector<RentalRecord> unfinished;
    for (const RentalRecord& record : listCachedRentalsWithItems(reader))
        if (!isRentalFinished(record)) unfinished.push_back(record);
    // Of the cache's five bikes only the one the running items name and the
    // cache holds is read (the other named bike is not cached).
    const std::shared_ptr<SqliteDatabase> db = store->openPrepared();
    int bikeRows = 0;
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_ROW,
        [](unsigned, void* rows, void* statement, void*) {
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql != nullptr && std::string(sql).find("'bikes'") != std::string::npos) ++*static_cast<int*>(rows);
            sqlite3_free(sql);
            return 0;
        },
        &bikeRows);
    const std::vector<RentalRecord> running = listCachedOpenRentalsWithItems(reader);
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    EXPECT_EQ(bikeRows, 1);
    const std::vector<std::string> open = rentalRecordKeys(running);
    EXPECT_EQ(open, rentalRecordKeys(unfinished));
    for (std::size_t i = 0; i < running.size() && i < unfinished.size(); ++i) {
        EXPECT_EQ(running[i].client_name, unfinished[i].client_name) << open[i];
        EXPECT_EQ(running[i].inventory_name, unfinished[i].inventory_name) << open[i];
        EXPECT_EQ(running[i].inventory_id, unfinished[i].inventory_id) << open[i];
        EXPECT_EQ(running[i].point_name, unfinished[i].point_name) << open[i];
    }
    EXPECT_NE(
        std::find_if(running.begin(), running.end(), [](const RentalRecord& r) { return !r.inventory_name.empty(); }),
        running.end());
    const auto named =
        std::find_if(running.begin(), running.end(), [](const RentalRecord& r) { return r.client_id.has_value(); });
    ASSERT_NE(named, running.end());
    EXPECT_FALSE(named->client_name.empty());
    // The table's running records are there.
    for (const char* key : {"rent-o-run/rent-o-run-i1", "rent-o-bare/-", "rent-o-two/rent-o-two-i2",
                            "rent-o-item-done/rent-o-item-done-i2"})
        EXPECT_NE(std::find(open.begin(), open.end(), key), open.end()) << key;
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

class RentalPointMapTest : public testing::CacheDatabaseTest {
protected:
    void put(const char* type, const std::string& id, Json payload) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, std::nullopt, id, type, payload, std::nullopt);
        });
    }
};

TEST_F(RentalPointMapTest, RentalsAtCachedPointsAloneAreMappedWithoutReadingItemsOrBikes) {
    put("rental_points", "pt-1", {{"name", "Центр"}});
    put("rental_points", "pt-2", {{"name", "Набережная"}});
    put("bikes", "bike-1", {{"name", "Stels"}, {"point_id", "pt-2"}});
    put("rentals", "rent-1", {{"point_id", "pt-1"}});
    put("rental_items", "ri-1", {{"rental_id", "rent-1"}, {"bike_id", "bike-1"}});
    const EntityCacheListReader reader(*store);
    EntityQueryMemo placed = reader.newMemo();
    EXPECT_EQ(mapRentalsToPoints(reader, &placed).size(), 2u);
    EXPECT_EQ(placed.rowReadCount(), 2u);  // the points and the rentals

    put("rentals", "rent-away", {{"point_id", " local-point-9 "}});
    // The first item naming a bike places the rental.
    put("rental_items", "ri-away-1", {{"rental_id", "rent-away"}, {"bike_id", "  "}});
    put("rental_items", "ri-away-2", {{"rental_id", " rent-away "}, {"bike_id", "bike-1"}});
    put("rentals", "rent-lost", {{"point_id", "local-point-10"}});  // no item: not placed
    EntityQueryMemo away = reader.newMemo();
    const std::map<std::string, RentalPoint> mapped = mapRentalsToPoints(reader, &away);
    EXPECT_EQ(mapped.size(), 3u);
    ASSERT_TRUE(mapped.count("local-point-9"));
    EXPECT_EQ(mapped.at("local-point-9").name, "Набережная");
    EXPECT_EQ(away.rowReadCount(), 4u);  // and then the items and the bikes
    const std::map<std::string, RentalPoint> withoutMemo = mapRentalsToPoints(reader);
    ASSERT_EQ(withoutMemo.size(), mapped.size());
    EXPECT_EQ(withoutMemo.at("local-point-9").external_id, mapped.at("local-point-9").external_id);
}

TEST_F(RentalPointMapTest, TheMapReadInPagesIsTheMapOfTheReadInOneGo) {
    put("rental_points", "pt-1", {{"name", "Центр"}});
    put("rental_points", "pt-2", {{"name", "Набережная"}});
    put("bikes", "bike-1", {{"point_id", "pt-1"}});
    put("bikes", "bike-2", {{"point_id", "pt-2"}});
    const auto putRental = [&](const std::string& id, const char* changedAt, const char* point, const char* bike) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, std::string(changedAt), id, "rentals", {{"point_id", point}}, std::nullopt);
            store->upsertEntityCacheRow(db, std::nullopt, id + "-i", "rental_items",
                                        {{"rental_id", id}, {"bike_id", bike}}, std::nullopt);
        });
    };
    // At an uncached point the newest changed rental's bike places it,
    // though an older one was written first; of two changed at once the
    // later written.
    putRental("rent-old", "2026-05-01T10:00:00Z", "local-a", "bike-1");
    putRental("rent-new", "2026-05-02T10:00:00Z", "local-a", "bike-2");
    putRental("rent-tie-1", "2026-05-03T10:00:00Z", "local-b", "bike-2");
    putRental("rent-tie-2", "2026-05-03T10:00:00Z", "local-b", "bike-1");
    for (int i = 0; i < 7; ++i) putRental("rent-" + std::to_string(i), "2026-05-01T09:00:00Z", "pt-1", "bike-1");
    // A rental written again moves to the newest change.
    putRental("rent-old", "2026-05-04T10:00:00Z", "local-c", "bike-1");
    const EntityCacheListReader reader(*store);
    const std::map<std::string, RentalPoint> whole = mapRentalsToPoints(reader);
    ASSERT_EQ(whole.at("local-a").external_id, std::optional<std::string>("pt-2"));
    ASSERT_EQ(whole.at("local-b").external_id, std::optional<std::string>("pt-1"));
    ASSERT_EQ(whole.at("local-c").external_id, std::optional<std::string>("pt-1"));
    for (const std::size_t rowsPerPage : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        EntityQueryMemo memo = reader.newMemo();
        EventLoopTurns turns;
        testing::StartedTask<std::optional<std::map<std::string, RentalPoint>>> paged(
            mapRentalsToPointsInPages(reader, memo, turns, EntityPages{rowsPerPage}));
        ASSERT_TRUE(testing::spinUntil([&] { return paged.done(); })) << rowsPerPage;
        const std::optional<std::map<std::string, RentalPoint>> map = paged.result();
        ASSERT_TRUE(map.has_value()) << rowsPerPage;
        ASSERT_EQ(map->size(), whole.size()) << rowsPerPage;
        for (const auto& [pointId, point] : whole)
            EXPECT_EQ(map->at(pointId).external_id, point.external_id) << pointId << " " << rowsPerPage;
    }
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

/*
 * Checks how closed rentals are read page by page and running rentals in one walk, on a seeded
 * cache. A page holds one record per live item of its rentals and, if more follow, a cursor that
 * the next call takes to go on. The tests cover which rentals belong to a point, the size of a
 * slice, the walk through the pages, and how many whole tables a pass reads. A memo stands for one
 * pass: what it holds is shared by the reads that are given it.
 */
#include "cache/lists/rental_timelines.h"

#include "cache/lists/cached_rental_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::rentalRecordKeys;
using testing::SeededTimelineCacheTest;

class RentalTimelinesTest : public SeededTimelineCacheTest {
protected:
    // Looks for the rental's id, so one record of any of its items is enough.
    static bool holdsRental(const std::vector<RentalRecord>& records, const std::string& rental) {
        return std::any_of(records.begin(), records.end(), [&](const RentalRecord& r) { return r.group_id == rental; });
    }
    // Each call has a reader and a memo of its own, so two pages share nothing but the cursor
    // handed from one to the next.
    RentalTimelinePage page(const std::optional<RentalPoint>& point,
                            const std::optional<RentalTimelineCursor>& cursor = std::nullopt) {
        EntityCacheListReader reader(*store);
        EntityQueryMemo memo = reader.newMemo();
        return loadTerminalRentalTimelinePage(reader, point, &memo, cursor);
    }
};

// The rental, repair and booking lists of one pass share one decoding of
// the clients; a read without a memo decodes its own.
TEST_F(RentalTimelinesTest, ThePassDecodesTheClientsLookupOnce) {
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    const CachedClientsMap first = reader.mapCachedClientsById(&memo);
    const CachedClientsMap second = reader.mapCachedClientsById(&memo);
    const CachedClientsMap own = reader.mapCachedClientsById();
    // Without this check two lookups that both miss would compare equal below and prove nothing.
    ASSERT_NE(first.find("cl-petrova"), nullptr);
    // The same address means the same decoded client, not just an equal one.
    EXPECT_EQ(first.find("cl-petrova"), second.find("cl-petrova"));
    ASSERT_NE(own.find("cl-petrova"), nullptr);
    // Both maps are still alive here, so different addresses mean two decodings; the next lines
    // check that their content agrees.
    EXPECT_NE(own.find("cl-petrova"), first.find("cl-petrova"));
    EXPECT_EQ(own.find("cl-petrova")->display_name, first.find("cl-petrova")->display_name);
    EXPECT_EQ(first.size(), own.size());
}

TEST_F(RentalTimelinesTest, ThePointTestOfClosedRentals) {
    // The name comes in lower case with blanks around it, and the rental placed by its bike must
    // still be found at the river.
    const RentalTimelinePage river = page(RentalPoint{0, " набережная ", std::string("pt-river")});
    EXPECT_FALSE(river.hasMore);
    EXPECT_FALSE(river.nextCursor);
    struct Case {
        const char* rental;
        bool onPage;
    };
    for (const Case& c : std::vector<Case>{{"tl-rent-own", true},
                                           {"tl-rent-by-bike", true},         // empty point id, its bike stands there
                                           {"tl-rent-elsewhere", false},      // another known point, whatever the bike
                                           {"tl-rent-unknown-point", false},  // its bike stands elsewhere
                                           {"tl-rent-void", true},
                                           {"tl-rent-three", true},
                                           {"tl-rent-running", false}}) {
        EXPECT_EQ(holdsRental(river.items, c.rental), c.onPage) << c.rental;
    }
    // A key is the rental's id and the item's id with a slash between, or "-" for a record without
    // item.
    const std::vector<std::string> all = rentalRecordKeys(river.items);
    // A voided item leaves one record without item; three live items give
    // three records in the order of the items' ids.
    EXPECT_NE(std::find(all.begin(), all.end(), "tl-rent-void/-"), all.end());
    const auto three = std::find(all.begin(), all.end(), "tl-rent-three/tl-rent-three-a");
    ASSERT_NE(three, all.end());
    ASSERT_LE(std::distance(three, all.end()), static_cast<std::ptrdiff_t>(all.size()));
    EXPECT_EQ(*(three + 1), "tl-rent-three/tl-rent-three-b");
    EXPECT_EQ(*(three + 2), "tl-rent-three/tl-rent-three-c");
}

TEST_F(RentalTimelinesTest, ABlankPointNamePassesAnyCachedBike) {
    // No name to compare a bike's place with, and a point id unlike the river's, so only rentals
    // without a known point of their own can pass.
    const RentalTimelinePage blank = page(RentalPoint{0, "  ", std::string("pt-nowhere-else")});
    EXPECT_TRUE(holdsRental(blank.items, "tl-rent-unknown-point"));
    EXPECT_TRUE(holdsRental(blank.items, "tl-rent-by-bike"));
    EXPECT_FALSE(holdsRental(blank.items, "tl-rent-own"));  // its own point is known and another
}

TEST_F(RentalTimelinesTest, WithoutAPointOneSliceOfFiftyRentals) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // Sixty rentals of two items each. The ids run from pair-100 to pair-159 and the minutes
        // from 10 to 59, both of constant width; from i = 50 the minutes start again at 10, so ten
        // start times occur twice.
        for (int i = 0; i < 60; ++i) {
            const std::string id = "pair-" + std::to_string(100 + i);
            store->upsertEntityCacheRow(
                db, std::nullopt, id, "rentals",
                {{"status", "closed"}, {"start_time", "2027-01-01T10:" + std::to_string(10 + i % 50) + ":00Z"}},
                std::nullopt);
            for (const char* suffix : {"-a", "-b"}) {
                store->upsertEntityCacheRow(db, std::nullopt, id + suffix, "rental_items",
                                            {{"rental_id", id}, {"bike_id", "bike-zircon"}}, std::nullopt);
            }
        }
    });
    const RentalTimelinePage first = page(std::nullopt);
    // The slice counts rentals, not records: 50 rentals with two items each give 100 records.
    EXPECT_EQ(first.items.size(), 100u);
    EXPECT_TRUE(first.hasMore);
    ASSERT_TRUE(first.nextCursor);

    // A set, as a rental comes once per item; it shows that no rental is skipped between pages,
    // not that none is repeated.
    std::set<std::string> rentals;
    std::optional<RentalTimelineCursor> cursor;
    // The bound ends the walk even if a cursor did not move on. The first round has no cursor and
    // so reads the first page again.
    for (int i = 0; i < 10; ++i) {
        const RentalTimelinePage next = page(std::nullopt, cursor);
        for (const RentalRecord& r : next.items) rentals.insert(r.group_id.value_or(""));
        if (!next.hasMore) break;
        cursor = next.nextCursor;
    }
    // Ten of the sixty did not fit the first page, so this count is reached only by following the
    // cursor.
    EXPECT_EQ(
        std::count_if(rentals.begin(), rentals.end(), [](const std::string& id) { return id.rfind("pair-", 0) == 0; }),
        60);
    // A rental of the seed is reached too, so the walk goes on past the rentals added here.
    EXPECT_TRUE(rentals.count("rent-solo"));
}

TEST_F(RentalTimelinesTest, RunningRentalsOfAllPoints) {
    EntityCacheListReader reader(*store);
    const std::vector<std::string> open = rentalRecordKeys(loadAllOpenRentals(reader, nullptr));
    // The returned item of the running group rental is finished.
    EXPECT_EQ(open, (std::vector<std::string>{"tl-rent-running/tl-rent-running-1", "rent-group/ri-group-a"}));
}

TEST_F(RentalTimelinesTest, OpenWalkDrainsMoreThanOneSlice) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // These rentals have no items, and each still gives one record, which is why the records
        // can be counted as rentals below.
        for (int i = 0; i < 1001; ++i) {
            store->upsertEntityCacheRow(db, std::nullopt, "run-" + std::to_string(i), "rentals", {{"status", "active"}},
                                        std::nullopt);
        }
    });
    EntityCacheListReader reader(*store);
    // The two extra records are the running ones of the seed, those named in the test above.
    EXPECT_EQ(loadAllOpenRentals(reader, nullptr).size(), 1001u + 2u);
}

// A closed rentals' page and the running rentals read only the clients
// their rentals name (by id), not the season's: the pass reads the points
// and the bikes, and each record names its client as the whole list does.
TEST_F(RentalTimelinesTest, APageAndTheRunningRentalsReadOnlyTheClientsTheyName) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 40; ++i) {
            store->upsertEntityCacheRow(db, std::nullopt, "pg-cl-" + std::to_string(i), "clients",
                                        {{"full_name", "Клиентов " + std::to_string(i)}}, std::nullopt);
        }
        // The client id has blanks around it and must still lead to pg-cl-3, as it does in the
        // whole list.
        store->upsertEntityCacheRow(db, std::nullopt, "pg-closed", "rentals",
                                    {{"status", "closed"}, {"point_id", "pt-river"}, {"client_id", " pg-cl-3 "}},
                                    std::nullopt);
        store->upsertEntityCacheRow(db, std::nullopt, "pg-closed-merged", "rentals",
                                    {{"status", "closed"}, {"point_id", "pt-river"}, {"client_id", "cl-petrova-bare"}},
                                    std::nullopt);
        store->upsertEntityCacheRow(db, std::nullopt, "pg-running", "rentals",
                                    {{"status", "active"}, {"point_id", "pt-river"}, {"client_id", "pg-cl-7"}},
                                    std::nullopt);
    });
    EntityCacheListReader reader(*store);
    // The whole list is read without a memo and serves as the reference for the names.
    const std::vector<RentalRecord> whole = listCachedRentalsWithItems(reader);
    // Gives the client id and name of the rental's first record, or nothing when the rental is not
    // among the records.
    const auto clientOf = [](const std::vector<RentalRecord>& records, const std::string& rental) {
        for (const RentalRecord& record : records)
            if (record.group_id == rental) return std::optional(std::make_pair(record.client_id, record.client_name));
        // The type is spelled out because both returns of a lambda without a declared result must
        // have the same type.
        return std::optional<std::pair<std::optional<std::int64_t>, std::string>>();
    };
    struct Case {
        const char* read;
        // Each case gets its memo from the loop, so the reads it makes can be counted apart from
        // the others.
        std::function<std::vector<RentalRecord>(EntityQueryMemo&)> records;
        std::vector<std::string> rentals;
    };
    const RentalPoint river{0, "Набережная", std::string("pt-river")};
    const std::vector<Case> cases = {
        {"the page of all points",
         [&](EntityQueryMemo& memo) { return loadTerminalRentalTimelinePage(reader, std::nullopt, &memo).items; },
         {"pg-closed", "pg-closed-merged"}},
        {"the page of a point",
         [&](EntityQueryMemo& memo) { return loadTerminalRentalTimelinePage(reader, river, &memo).items; },
         {"pg-closed", "pg-closed-merged"}},
        {"the running rentals",
         [&](EntityQueryMemo& memo) { return loadAllOpenRentalsWithTheirItems(reader, &memo); },
         {"pg-running"}},
    };
    for (const Case& c : cases) {
        // A new memo starts the count at zero and holds no rows from the case before.
        EntityQueryMemo memo = reader.newMemo();
        const std::vector<RentalRecord> records = c.records(memo);
        EXPECT_EQ(memo.rowReadCount(), 2u) << c.read;  // the points and the bikes
        for (const std::string& rental : c.rentals) {
            const auto named = clientOf(records, rental);
            ASSERT_TRUE(named) << c.read << " " << rental;
            // Two empty names would agree in the next comparison, so the name has to be there
            // first.
            EXPECT_FALSE(named->second.empty()) << c.read << " " << rental;
            EXPECT_EQ(named, clientOf(whole, rental)) << c.read << " " << rental;
        }
    }
}

}  // namespace
}  // namespace nurv

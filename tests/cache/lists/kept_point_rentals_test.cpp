#include "cache/lists/kept_point_rentals.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/lists/shown_rentals.h"
#include "cache/records/record_predicates.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "recording_workspace_shell.h"
#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::rentalRecordKeys;
using testing::SeededEntityCacheTest;

// Whether a change reads the whole list: never, always, or for one point's
// list only.
enum class Read { kept, whole, wholeAtOnePoint };

struct Change {
    const char* name;
    std::function<void()> apply;
    Read read;
};

class KeptPointRentalsTest : public SeededEntityCacheTest {
protected:
    // Each write a second after the one before: the newest row comes first
    // among rows of one change time, as a real write's does.
    void put(const char* type, const std::string& id, const Json& payload) {
        clock.advance(std::chrono::seconds(1));
        store->runEntityCacheTransaction(
            [&](SqliteDatabase& db) { store->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1); });
    }
    // The write as a change of a table.
    std::function<void()> putting(const char* type, std::string id, Json payload) {
        return [this, type, id = std::move(id), payload = std::move(payload)] { put(type, id, payload); };
    }
    void remove(const char* type, const std::string& id) {
        db().execute("UPDATE next_entity_cache SET operation = 'delete' WHERE entity_type = ? AND entity_id = ?",
                     {type, id});
    }
    // A write through a connection of its own, as another process makes it.
    void writeElsewhere(const std::string& sql) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(database->open()->path().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }

    // Each change in turn, for all points and at the river: the kept list is
    // exactly what a plain read gives now, read whole only where the change
    // asks it, the records of the rentals not read again are the earlier
    // list's own entries, and it is handed out again while nothing changes.
    // Every change runs on the cache the changes before it left.
    void expectThePlainReadAfterEach(const std::vector<Change>& changes, const std::function<void()>& seed) {
        bool first = true;
        for (const std::optional<RentalPoint>& point :
             {std::optional<RentalPoint>(), std::optional<RentalPoint>(river)}) {
            SCOPED_TRACE(point ? point->name : "all points");
            // Each list on a seed of its own.
            if (!std::exchange(first, false)) {
                TearDown();
                SetUp();
            }
            seed();
            EntityCacheListReader reader(*store);
            KeptPointRentals kept;
            KeptPointRentals::Rentals before = kept.rentalsOf(reader, point);
            EXPECT_EQ(kept.fullReads(), 1);
            for (const Change& change : changes) {
                SCOPED_TRACE(change.name);
                const int fullReads = kept.fullReads();
                const bool wholeRead = change.read == Read::whole || (point && change.read == Read::wholeAtOnePoint);
                change.apply();
                const KeptPointRentals::Rentals now = kept.rentalsOf(reader, point);
                const std::vector<RentalRecord> plain = shownRead(reader, point);
                EXPECT_EQ(rentalRecordKeys(now->copied()), rentalRecordKeys(plain));
                EXPECT_TRUE(*now == plain);
                EXPECT_EQ(kept.fullReads(), fullReads + (wholeRead ? 1 : 0));
                if (!wholeRead && now != before) expectOnlyTheNamedRentalsReadAgain(kept, *before, *now);
                if (!wholeRead && *now == *before) {
                    EXPECT_EQ(now, before) << "an unchanged list is the same object";
                }
                EXPECT_EQ(kept.rentalsOf(reader, point), now);
                before = now;
            }
            EXPECT_GT(kept.rentalsReadAgain(), 0u);
        }
    }

    // What the list shows when it opens, newest first: the kept list's
    // plain read.
    static std::vector<RentalRecord> shownRead(const EntityCacheListReader& reader,
                                               const std::optional<RentalPoint>& point) {
        std::vector<RentalRecord> records = readShownRentalsOfPoint(reader, point, nullptr).records;
        std::stable_sort(records.begin(), records.end(), [](const RentalRecord& a, const RentalRecord& b) {
            return compareRentalRecordsByRecency(a, b) < 0;
        });
        return records;
    }

    const RentalPoint river{0, "Набережная", std::string("pt-river")};

private:
    static void expectOnlyTheNamedRentalsReadAgain(const KeptPointRentals& kept, const RentalRecordList& before,
                                                   const RentalRecordList& now) {
        ASSERT_TRUE(kept.lastChange());
        EXPECT_EQ(kept.lastChange()->previous, &before);
        std::set<const RentalRecord*> earlier;
        for (const auto& entry : before.entries()) earlier.insert(entry.get());
        for (const auto& entry : now.entries()) {
            const bool readAgain = kept.lastChange()->rentalIds.count(entry->group_id.value_or("")) > 0;
            EXPECT_EQ(earlier.count(entry.get()) > 0, !readAgain) << entry->id;
        }
    }
};

TEST_F(KeptPointRentalsTest, EveryChangeGivesThePlainReadsList) {
    const std::vector<Change> changes = {
        {"nothing", [] {}, Read::kept},
        {"a cash operation", putting("cash_operations", "co-kept", {{"amount", 5}}), Read::kept},
        {"a new rental at the river",
         putting("rentals", "rent-new",
                 {{"status", "active"}, {"point_id", "pt-river"}, {"start_time", "2026-05-10T10:00:00"}}),
         Read::kept},
        {"its item", putting("rental_items", "ri-new", {{"rental_id", "rent-new"}, {"bike_id", "bike-1"}}), Read::kept},
        {"the item moved to another rental",
         putting("rental_items", "ri-new", {{"rental_id", "rent-solo"}, {"bike_id", "bike-1"}}), Read::kept},
        {"the rental moved to another point",
         putting("rentals", "rent-new", {{"status", "active"}, {"point_id", "pt-center"}}), Read::kept},
        {"a rental deleted", [&] { remove("rentals", "rent-new"); }, Read::kept},
        {"a client renamed", putting("clients", "cl-ivanov", {{"full_name", "Новое Имя"}}), Read::kept},
        {"another connection's write",
         [&] {
             writeElsewhere(
                 "UPDATE next_entity_cache SET payload_json = '{\"status\":\"closed\",\"total_amount\":5}' "
                 "WHERE entity_type = 'rentals' AND entity_id = 'rent-solo'");
         },
         Read::whole},
    };
    expectThePlainReadAfterEach(changes, [] {});
}

// The clients, bikes and points the records look up: a change of one builds
// again the kept rentals that name it, in their places (two rentals at the
// river start at the same time), and leaves the list alone when no record
// takes anything new; what the kept lookups cannot follow reads the whole
// list.
TEST_F(KeptPointRentalsTest, ALookedUpRowChangedGivesThePlainReadsList) {
    const auto rental = [&](const char* id, const char* point, const char* client, const char* bike) {
        put("rentals", id,
            {{"status", "active"}, {"point_id", point}, {"client_id", client}, {"start_time", "2026-05-01T10:00:00"}});
        put("rental_items", std::string(id) + "-1", {{"rental_id", id}, {"bike_id", bike}});
    };
    const auto seed = [&] {
        rental("rent-kid", "pt-river", "cl-sidorov-1", "bike-kid");
        rental("rent-tied", "pt-river", "42", "bike-kid");
        rental("rent-zircon", "pt-center", "cl-sidorov-1", "bike-zircon");
        // No point of its own: at the river through its bike.
        rental("rent-by-bike", "", "cl-new", "bike-kid");
    };
    const std::vector<Change> changes = {
        {"a client renamed", putting("clients", "cl-sidorov-1", {{"full_name", "Сидоров Игорь"}}), Read::kept},
        {"its balance changed, its name kept",
         putting("clients", "cl-sidorov-1", {{"full_name", "Сидоров Игорь"}, {"balance", 300}}), Read::kept},
        {"a client changed on a rental",
         putting("rentals", "rent-kid",
                 {{"status", "active"},
                  {"point_id", "pt-river"},
                  {"client_id", "cl-ivanov"},
                  {"start_time", "2026-05-01T10:00:00"}}),
         Read::kept},
        // One point's list has read only the clients its rentals named.
        {"a client no rental named taken by a rental",
         putting("rentals", "rent-kid",
                 {{"status", "active"},
                  {"point_id", "pt-river"},
                  {"client_id", "cl-sidorov-2"},
                  {"start_time", "2026-05-01T10:00:00"}}),
         Read::kept},
        {"the client it left renamed", putting("clients", "cl-sidorov-1", {{"full_name", "Сидоров Пётр"}}), Read::kept},
        {"the client it took renamed",
         putting("clients", "cl-ivanov", {{"full_name", "Иванов Иван"}, {"phone", "+79160000000"}}), Read::kept},
        {"a client no rental names renamed", putting("clients", "cl-phone-only", {{"full_name", "Телефонов"}}),
         Read::kept},
        {"a client a rental names cached at last", putting("clients", "cl-new", {{"full_name", "Новиков Пётр"}}),
         Read::kept},
        {"a client deleted", [&] { remove("clients", "cl-new"); }, Read::whole},
        {"a bike renamed", putting("bikes", "bike-kid", {{"name", "Stels Pilot 2"}, {"point_id", "pt-river"}}),
         Read::kept},
        {"a bike an item names cached at last", putting("bikes", "bike-red", {{"name", "Red"}}), Read::kept},
        {"a bike no rental names changed", putting("bikes", "bike-seat", {{"name", "Кресло"}}), Read::kept},
        {"a bike moved to another point",
         putting("bikes", "bike-kid", {{"name", "Stels Pilot 2"}, {"point_id", "pt-center"}}), Read::wholeAtOnePoint},
        {"a point changed, its name kept",
         putting("rental_points", "pt-river", {{"name", "Набережная"}, {"address", "Речная, 1"}}), Read::kept},
        {"a point renamed", putting("rental_points", "pt-center", {{"name", "Центр-2"}}), Read::whole},
        {"a bike deleted", [&] { remove("bikes", "bike-zircon"); }, Read::wholeAtOnePoint},
        {"a point deleted", [&] { remove("rental_points", "pt-center"); }, Read::whole},
        {"a client and a bike at once",
         [&] {
             put("clients", "42", {{"full_name", "Числов Ян Яныч"}});
             put("bikes", "bike-kid", {{"name", "Stels Pilot 3"}, {"point_id", "pt-center"}});
         },
         Read::kept},
    };
    expectThePlainReadAfterEach(changes, seed);
}

// Another point, another store, or no readable change counter: the shown
// list is read again.
TEST_F(KeptPointRentalsTest, AnotherPointOrNoCounterReadsTheShownListAgain) {
    EntityCacheListReader reader(*store);
    KeptPointRentals kept;
    kept.rentalsOf(reader, std::nullopt);
    kept.rentalsOf(reader, river);
    EXPECT_EQ(kept.fullReads(), 2);
    db().execute("DELETE FROM app_meta WHERE key = 'next_report_source_generation'");
    put("rentals", "rent-new", {{"status", "closed"}, {"point_id", "pt-river"}});
    const KeptPointRentals::Rentals fresh = kept.rentalsOf(reader, river);
    EXPECT_EQ(kept.fullReads(), 3);
    EXPECT_TRUE(*fresh == shownRead(reader, river));
    kept.rentalsOf(reader, river);
    EXPECT_EQ(kept.fullReads(), 4);  // every call, while nothing tells a change
}

// A point switched to before its scope pass: the section reads the rows
// the point's first open reads (its running rentals and the first page of
// its closed ones), not the season of the point, and follows a change from
// there.
TEST_F(KeptPointRentalsTest, APointSwitchedToReadsTheRowsItsFirstOpenReads) {
    const auto rental = [&](const std::string& id, const char* point, const char* status, int day) {
        const std::string start = "2026-04-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00";
        put("rentals", id,
            {{"status", status},
             {"point_id", point},
             {"client_id", "cl-ivanov"},
             {"start_time", start},
             {"end_time", start}});
        put("rental_items", id + "-1", {{"rental_id", id}, {"bike_id", "bike-1"}});
    };
    // More closed rentals at the river than one page holds.
    for (int day = 1; day <= 30; ++day) {
        rental("rent-old-a-" + std::to_string(day), "pt-river", "closed", day);
        rental("rent-old-b-" + std::to_string(day), "pt-river", "closed", day);
    }
    rental("rent-running", "pt-river", "active", 30);
    rental("rent-center", "pt-center", "active", 30);
    EntityCacheListReader reader(*store);

    // The river's first open: its scope pass.
    testing::RecordingShell shell;
    shell.point = river;
    EntityQueryMemo memo = reader.newMemo();
    refreshRentalsAndInventoryScope(shell, reader, memo);
    ASSERT_TRUE(shell.lists.hasMoreRentalHistory);
    std::vector<std::string> firstOpen = rentalRecordKeys(shell.lists.rentalList);
    std::sort(firstOpen.begin(), firstOpen.end());

    // The section shown at the centre, then switched to the river.
    KeptPointRentals kept;
    kept.rentalsOf(reader, RentalPoint{0, "Центр", std::string("pt-center")});
    const KeptPointRentals::Rentals switched = kept.rentalsOf(reader, river);
    std::vector<std::string> read = rentalRecordKeys(switched->copied());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, firstOpen);
    EXPECT_LT(read.size(), listCachedRentalsWithItems(reader, river).size());
    EXPECT_TRUE(*switched == shownRead(reader, river));

    // The new rental form's fallback reads the same rows in the same order.
    EXPECT_EQ(rentalRecordKeys(readShownRentalsOfPoint(reader, river, nullptr).records),
              rentalRecordKeys(shell.lists.rentalList));

    // A rental closed meanwhile is read again and stays listed (the next
    // scope pass pages from the newest closed ones), the others kept.
    rental("rent-running", "pt-river", "closed", 30);
    const KeptPointRentals::Rentals closed = kept.rentalsOf(reader, river);
    std::vector<std::string> afterClose = rentalRecordKeys(closed->copied());
    std::sort(afterClose.begin(), afterClose.end());
    EXPECT_EQ(afterClose, read);
    EXPECT_EQ(kept.fullReads(), 2);
    const auto running = std::find_if(closed->begin(), closed->end(),
                                      [](const RentalRecord& record) { return record.group_id == "rent-running"; });
    ASSERT_NE(running, closed->end());
    EXPECT_TRUE(isRentalFinished(*running));
}

}  // namespace
}  // namespace nurv

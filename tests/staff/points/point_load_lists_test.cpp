// The points section's lists: the open repairs of all points come out as the
// repair list's own read gives them (the clients they name, their
// duplicates, every slice of the open timeline), and the bikes follow the
// running rentals handed in.

#include "staff/points/point_load_lists.h"

#include "cache/lists/rental_timelines.h"
#include "cache/lists/repair_timelines.h"
#include "cache/records/repair_duplicates.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

class PointLoadListsTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        put("rental_points", "pt-center", {{"name", "Центр"}}, "upsert");
        put("employees", "emp-1", {{"name", "Мастеров Мастер"}, {"point_id", "pt-center"}}, "upsert");
    }
    void TearDown() override {
        cache.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    void put(std::string_view type, const std::string& id, const Json& payload, const char* operation = "upsert") {
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, operation);
        });
    }
    void putRepair(const std::string& id, const std::string& client, const char* status = "in_progress") {
        put("repairs", id,
            {{"client_id", client},
             {"point_id", "pt-center"},
             {"master_id", "emp-1"},
             {"status", status},
             {"problem_description", "Скрипит цепь"},
             {"created_at", "2026-05-01T10:00:00Z"}});
    }
    // What a record shows and what its duplicates are found by.
    static std::vector<std::string> described(const std::vector<RepairRecord>& repairs) {
        std::vector<std::string> lines;
        for (const RepairRecord& r : repairs)
            lines.push_back(std::to_string(r.id) + " " + r.client_name + " " + r.client_phone + " " + r.point_name +
                            " " + r.admin_name + " " + r.status + " " + repairDedupKey(r));
        return lines;
    }
    std::vector<std::string> ours() {
        EntityCacheListReader reader(*cache);
        EntityQueryMemo memo = reader.newMemo();
        return described(loadOpenRepairsOfAllPoints(reader, memo));
    }
    std::vector<std::string> repairList() {
        EntityCacheListReader reader(*cache);
        EntityQueryMemo memo = reader.newMemo();
        return described(loadAllOpenRepairs(reader, &memo));
    }

    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
};

// One order entered twice collapses; the same order of another client, a
// client named with blanks around the id, a client whose row is a tombstone,
// an unknown client and none stay apart; a finished repair is not listed.
TEST_F(PointLoadListsTest, OpenRepairsAreTheRepairListsOwn) {
    put("clients", "cl-1", {{"full_name", "Иванов Иван"}, {"phone", "+79160000001"}});
    put("clients", "cl-2", {{"full_name", "Петров Пётр"}, {"phone", "+79160000002"}});
    put("clients", "cl-gone", {{"full_name", "Удалённый Клиент"}, {"phone", "+79160000003"}}, "delete");
    putRepair("rep-1", "cl-1");
    putRepair("rep-1-again", "cl-1");
    putRepair("rep-2", "cl-2");
    putRepair("rep-blank", "  cl-2 ");
    putRepair("rep-gone", "cl-gone");
    putRepair("rep-unknown", "cl-nobody");
    putRepair("rep-none", "");
    putRepair("rep-done", "cl-1", "completed");

    const std::vector<std::string> listed = ours();
    EXPECT_EQ(listed, repairList());
    // rep-1 with its copy, rep-2 with rep-blank (one client, one content),
    // and the three without a known client, which collapse into one.
    EXPECT_EQ(listed.size(), 3u);
    std::map<std::string, int> names;
    for (const std::string& line : listed) {
        for (const char* name : {"Иванов Иван", "Петров Пётр", "Удалённый"})
            if (line.find(name) != std::string::npos) ++names[name];
    }
    EXPECT_EQ(names, (std::map<std::string, int>{{"Иванов Иван", 1}, {"Петров Пётр", 1}}));
}

// More open repairs than one slice of the timeline, each of a client of its
// own: every one is read, with its client.
TEST_F(PointLoadListsTest, EverySliceOfTheOpenRepairsIsRead) {
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 520; ++i) {
            const std::string n = std::to_string(i);
            cache->upsertEntityCacheRow(db, std::nullopt, "cl-" + n, "clients",
                                        {{"full_name", "Клиент " + n}, {"phone", "+7916000" + n}}, 1);
            cache->upsertEntityCacheRow(db, std::nullopt, "rep-" + n, "repairs",
                                        {{"client_id", "cl-" + n},
                                         {"point_id", "pt-center"},
                                         {"master_id", "emp-1"},
                                         {"status", "in_progress"},
                                         {"created_at", "2026-05-01T10:00:00Z"}},
                                        1);
        }
    });
    const std::vector<std::string> listed = ours();
    EXPECT_EQ(listed.size(), 520u);
    EXPECT_EQ(listed, repairList());
}

// The running rentals handed in are the lists' rentals, and a bike marked
// rented that none of them holds reads free.
TEST_F(PointLoadListsTest, BikesFollowTheRunningRentalsHandedIn) {
    put("bikes", "bike-held", {{"name", "A held"}, {"point_id", "pt-center"}, {"status", "rented"}});
    put("bikes", "bike-left", {{"name", "B left"}, {"point_id", "pt-center"}, {"status", "rented"}});
    put("rentals", "rent-open", {{"point_id", "pt-center"}, {"status", "active"}});
    put("rental_items", "ri-open", {{"rental_id", "rent-open"}, {"bike_id", "bike-held"}});
    EntityCacheListReader reader(*cache);
    EntityQueryMemo memo = reader.newMemo();
    const std::vector<RentalRecord> running = loadAllOpenRentals(reader, &memo);
    ASSERT_EQ(running.size(), 1u);

    const PointLoadLists lists = loadPointLoadLists(reader, running);
    ASSERT_EQ(lists.openRentals.size(), 1u);
    EXPECT_EQ(lists.openRentals[0].group_id.value_or(""), "rent-open");
    std::map<std::string, std::string> statuses;
    for (const InventoryItemRecord& bike : lists.bikes) statuses[bike.name] = bike.status;
    EXPECT_EQ(statuses, (std::map<std::string, std::string>{{"A held", "rented"}, {"B left", "free"}}));

    const PointLoadLists none = loadPointLoadLists(reader, {});
    EXPECT_TRUE(none.openRentals.empty());
    for (const InventoryItemRecord& bike : none.bikes) EXPECT_EQ(bike.status, "free") << bike.name;
}

}  // namespace
}  // namespace nurv

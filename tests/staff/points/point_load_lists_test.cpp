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

#include <algorithm>
#include <cstdio>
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
    // Each point's count of open repairs, as "name id: all/open".
    static std::vector<std::string> described(const std::vector<RepairsAtPoint>& counts) {
        std::vector<std::string> lines;
        for (const RepairsAtPoint& at : counts)
            lines.push_back(at.pointName + " " + std::to_string(at.pointId.value_or(-1)) + ": " +
                            std::to_string(at.all) + "/" + std::to_string(at.open));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::string> ours() {
        EntityCacheListReader reader(*cache);
        EntityQueryMemo memo = reader.newMemo();
        return described(countOpenRepairsOfAllPoints(reader, memo));
    }
    // The repair list's own open repairs, counted by point.
    std::vector<std::string> repairList() {
        EntityCacheListReader reader(*cache);
        EntityQueryMemo memo = reader.newMemo();
        return described(repairsByPoint(loadAllOpenRepairs(reader, &memo)));
    }

    // The centre's number as the records give it.
    std::string centreId() {
        EntityCacheListReader reader(*cache);
        EntityQueryMemo memo = reader.newMemo();
        const CachedPointsMap points = reader.mapCachedPointsById(&memo);
        const auto found = points.find("pt-center");
        return found == points.end() ? std::string("?") : std::to_string(found->second.id);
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
    EXPECT_EQ(listed, (std::vector<std::string>{"Центр " + centreId() + ": 3/3"}));
}

// Repairs alone at their time and point count as they are; those that share
// both are told apart or collapsed by the rest of their content (the client,
// the bike, a line) as the repair list does it, at every point and at none.
TEST_F(PointLoadListsTest, RepairsOfOtherTimesAndPointsCountAsTheRepairListCountsThem) {
    put("rental_points", "pt-park", {{"name", "Парк"}}, "upsert");
    put("clients", "cl-1", {{"full_name", "Иванов Иван"}, {"phone", "+79160000001"}});
    put("services", "srv-1", {{"name", "Смазка цепи"}, {"price", 300}});
    const auto repair = [&](const std::string& id, const char* point, const char* created, const char* client,
                            const char* status = "in_progress", const char* bike = "Stels") {
        put("repairs", id,
            {{"client_id", client},
             {"point_id", point},
             {"master_id", "emp-1"},
             {"status", status},
             {"bike_description", bike},
             {"created_at", created}});
    };
    repair("a-1", "pt-center", "2026-05-01T10:00:00Z", "cl-1");
    repair("a-2", "pt-center", "2026-05-01T10:01:00Z", "cl-1");
    repair("a-3", "pt-center", "2026-05-01T10:01:30Z", "cl-1");                    // the minute of a-2: collapses
    repair("a-4", "pt-center", "2026-05-01T10:01:00Z", "cl-1", "new", "Forward");  // another bike
    repair("a-5", "pt-center", "2026-05-01T10:01:00Z", "cl-1");                    // a line of its own below
    repair("a-6", "pt-center", "2026-05-01T10:00:00Z", "cl-1", "in_progress", "  STELS ");  // a-1 written otherwise
    put("repair_services", "rs-5", {{"repair_id", "a-5"}, {"service_id", "srv-1"}, {"name", "Смазка цепи"}});
    repair("b-1", "pt-park", "2026-05-01T10:00:00Z", "cl-1");  // a-1's time at another point
    repair("b-2", "pt-park", "2026-05-01T11:00:00Z", "");
    repair("b-3", "pt-park", "2026-05-01T12:00:00Z", "", "completed");
    repair("b-4", "pt-park", "2026-05-01T12:00:00Z", "", "in_progress");
    put("repairs", "b-5", {{"point_id", "pt-park"}, {"status", "in_progress"}, {"closed_at", "2026-05-01T13:00:00Z"}});
    repair("c-1", "pt-nowhere", "2026-05-01T10:00:00Z", "cl-1");
    repair("c-2", "", "", "");
    put("repairs", "c-3", {{"status", "new"}});
    put("repairs", "c-4", {{"status", "new"}});

    const std::vector<std::string> listed = ours();
    EXPECT_EQ(listed, repairList());
    // The centre: a-1 with a-6, a-2 with a-3, a-4, a-5; the park: b-1, b-2, b-4; no
    // point: c-1 (unknown point), c-2, c-3 and c-4 (nothing to tell apart but
    // their ids).
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Центр " + centreId() + ": 4/4"), listed.end())
        << ::testing::PrintToString(listed);
}

// More open repairs than one slice of the timeline, each of a client of its
// own, half of them at one time and half each at a time of its own: every
// one is counted.
TEST_F(PointLoadListsTest, EverySliceOfTheOpenRepairsIsRead) {
    const auto alone = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "2026-05-02T%02d:%02d:00Z", 8 + i / 60, i % 60);
        return std::string(text);
    };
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
                                         {"created_at", i % 2 == 0 ? std::string("2026-05-01T10:00:00Z") : alone(i)}},
                                        1);
        }
    });
    const std::vector<std::string> listed = ours();
    EXPECT_EQ(listed, (std::vector<std::string>{"Центр " + centreId() + ": 520/520"}));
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

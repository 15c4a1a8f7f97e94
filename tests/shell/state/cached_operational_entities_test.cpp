// The shell's one-pass read of the open rentals, the bikes and the open
// repairs: bike statuses made consistent with the open rentals, and every
// page of the open timelines read.

#include "shell/state/cached_operational_entities.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace nurv {
namespace {

class CachedOperationalEntitiesTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        cache = std::make_unique<EntityCacheStore>(*database, clock);
    }
    void TearDown() override {
        cache.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    void put(std::string_view type, const std::string& id, const Json& payload) {
        cache->runEntityCacheTransaction(
            [&](SqliteDatabase& db) { cache->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1); });
    }
    std::map<std::string, std::string> bikeStatuses(const CachedOperationalEntities& entities) {
        std::map<std::string, std::string> statuses;
        for (const InventoryItemRecord& bike : entities.bikes) statuses[bike.name] = bike.status;
        return statuses;
    }
    CachedOperationalEntities load() {
        EntityCacheListReader reader(*cache);
        return loadCachedOperationalEntities(reader);
    }

    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
};

TEST_F(CachedOperationalEntitiesTest, BikeStatusesFollowTheOpenRentals) {
    put("rental_points", "pt-center", {{"name", "Центр"}});
    put("bikes", "bike-closed", {{"name", "A closed rental's"}, {"point_id", "pt-center"}, {"status", "rented"}});
    put("bikes", "bike-held", {{"name", "B held"}, {"point_id", "pt-center"}, {"status", "rented"}});
    put("bikes", "bike-repair", {{"name", "C in repair"}, {"point_id", "pt-center"}, {"status", "repair"}});
    put("bikes", "bike-sold", {{"name", "D sold"}, {"point_id", "pt-center"}, {"status", "sold"}});
    put("bikes", "bike-free", {{"name", "E free"}, {"point_id", "pt-center"}, {"status", "free"}});
    put("rentals", "rent-closed", {{"point_id", "pt-center"}, {"status", "closed"}});
    put("rental_items", "ri-closed", {{"rental_id", "rent-closed"}, {"bike_id", "bike-closed"}});
    put("rentals", "rent-open", {{"point_id", "pt-center"}, {"status", "active"}});
    put("rental_items", "ri-open", {{"rental_id", "rent-open"}, {"bike_id", "bike-held"}});
    put("repairs", "rep-open", {{"point_id", "pt-center"}, {"status", "in_progress"}, {"bike_name", "Чужой"}});
    put("repairs", "rep-done", {{"point_id", "pt-center"}, {"status", "completed"}, {"bike_name", "Готов"}});

    const CachedOperationalEntities entities = load();
    EXPECT_EQ(bikeStatuses(entities), (std::map<std::string, std::string>{{"A closed rental's", "free"},
                                                                          {"B held", "rented"},
                                                                          {"C in repair", "repair"},
                                                                          {"D sold", "sold"},
                                                                          {"E free", "free"}}));
    ASSERT_EQ(entities.openRentals.size(), 1u);
    EXPECT_EQ(entities.openRentals[0].group_id.value_or(""), "rent-open");
    ASSERT_EQ(entities.openRepairs.size(), 1u);
}

TEST_F(CachedOperationalEntitiesTest, NothingMarkedAndNothingHeldKeepsTheBikesAsTheyAre) {
    put("bikes", "bike-1", {{"name", "Один"}, {"status", "free"}});
    put("bikes", "bike-2", {{"name", "Два"}});
    const CachedOperationalEntities entities = load();
    EXPECT_EQ(bikeStatuses(entities), (std::map<std::string, std::string>{{"Один", "free"}, {"Два", ""}}));
    EXPECT_TRUE(entities.openRentals.empty());
    EXPECT_TRUE(entities.openRepairs.empty());
}

// A point with more open rentals and repairs than one timeline page: every
// one of them is listed, so counts per point come out right.
TEST_F(CachedOperationalEntitiesTest, EveryPageOfTheOpenTimelinesIsRead) {
    put("rental_points", "pt-center", {{"name", "Центр"}});
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 260; ++i) {
            const std::string n = std::to_string(i);
            cache->upsertEntityCacheRow(db, std::nullopt, "rent-" + n, "rentals",
                                        {{"point_id", "pt-center"}, {"status", "active"}}, 1);
            cache->upsertEntityCacheRow(db, std::nullopt, "rep-" + n, "repairs",
                                        {{"point_id", "pt-center"}, {"status", "in_progress"}}, 1);
        }
    });
    const CachedOperationalEntities entities = load();
    EXPECT_EQ(entities.openRentals.size(), 260u);
    EXPECT_EQ(entities.openRepairs.size(), 260u);
}

}  // namespace
}  // namespace nurv

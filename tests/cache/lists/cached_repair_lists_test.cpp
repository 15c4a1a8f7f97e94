/*
 * Runs listCachedRepairs against the seeded SQLite store that the fixture provides. Each test
 * writes extra rows in a transaction first, then builds a reader on the same store and checks the
 * returned records. Together they pin how service lines attach to repairs, and the order and size
 * limit of the list.
 */
#include "cache/lists/cached_repair_lists.h"

#include "cache/records/values/payload_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::SeededEntityCacheTest;

class CachedRepairListsTest : public SeededEntityCacheTest {};

TEST_F(CachedRepairListsTest, LinesJoinByTheirRepairId) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // A repair_id of only spaces names no repair, so this line must neither attach to a seeded
        // repair nor add a third one to the list.
        store->upsertEntityCacheRow(db, std::nullopt, "rs-orphan", "repair_services",
                                    {{"repair_id", "  "}, {"service_name", "Сирота"}}, std::nullopt);
    });
    EntityCacheListReader reader(*store);
    const std::vector<RepairRecord> repairs = listCachedRepairs(reader);
    ASSERT_EQ(repairs.size(), 2u);
    EXPECT_EQ(repairs[0].local_repair_id, "rep-brakes");
    EXPECT_EQ(repairs[1].local_repair_id, "rep-split");
    EXPECT_EQ(repairs[0].service_names.find("Сирота"), std::string::npos);
    // The named line counts; the line naming an uncached service has no name.
    EXPECT_EQ(repairs[0].service_ids, std::to_string(entityNumber("rs-brakes-2")));
}

TEST_F(CachedRepairListsTest, AtMostTenThousandMostRecent) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 10001; ++i) {
            char updated[40];
            // Zero padding keeps text order equal to numeric order: i = 9 gives .000009Z and i =
            // 10000 gives .010000Z, so a higher i is more recent.
            std::snprintf(updated, sizeof updated, "2027-01-01T00:00:00.%06dZ", i);
            store->upsertEntityCacheRow(
                db, std::nullopt, "bulk-" + std::to_string(i), "repairs",
                {{"status", "closed"}, {"bike_description", "Байк " + std::to_string(i)}, {"updated_at", updated}},
                std::nullopt);
        }
    });
    EntityCacheListReader reader(*store);
    const std::vector<RepairRecord> repairs = listCachedRepairs(reader);
    // 10001 bulk rows plus two seeded ones make 10003, so three must drop out, leaving bulk-10000
    // down to bulk-1.
    ASSERT_EQ(repairs.size(), 10000u);
    EXPECT_EQ(repairs.front().local_repair_id, "bulk-10000");
    // The two seeded repairs are older than every bulk one; the oldest bulk
    // repair is the one left out.
    for (const RepairRecord& repair : repairs) {
        EXPECT_NE(repair.local_repair_id, "bulk-0");
        EXPECT_NE(repair.local_repair_id, "rep-split");
    }
}

}  // namespace
}  // namespace nurv

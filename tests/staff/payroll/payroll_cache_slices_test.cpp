// The payroll load's paged reads of the entity cache: the rows of their
// one-go forms, nothing read before a turn of the event loop (the open of
// the section paints first), and none once the turns are stopped.

#include "staff/payroll/payroll_cache_slices.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Compares the paged coroutine reads with the synchronous reads of the same cache, over a real
// database in a temporary folder. SetUp writes one small set of linked rows, and afterTurns starts
// a task, checks that it has not finished at once, and spins the event loop until it gives a
// value. The free helpers turn rows and the point map into lines of text, so that two results
// compare in content and in order. The last test stops the EventLoopTurns its three reads share
// before the loop has turned.
class PayrollCacheSlicesTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        store = std::make_unique<EntityCacheStore>(*database);
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                // The payload's id is set from the entity id, so the two cannot differ; payload is
                // taken by value because it is changed here.
                payload["id"] = id;
                store->upsertEntityCacheRow(db, "2026-05-01T10:00:00Z", id, type, payload, 1);
            };
            put("rental_points", "p1", {{"name", "Центр"}});
            put("rental_points", "p2", {{"name", "Набережная"}});
            put("bikes", "b1", {{"name", "Велосипед 1"}, {"point_id", "p2"}});
            for (int i = 0; i < 5; ++i) {
                const std::string n = std::to_string(i);
                const char* point = i % 2 == 0 ? "p1" : "p2";
                put("clients", "c" + n, {{"full_name", "Клиент " + n}, {"phone", "+7916000000" + n}});
                put("repairs", "r" + n,
                    {{"client_id", "c" + n},
                     {"point_id", point},
                     {"status", "done"},
                     {"price", 1000 + i},
                     {"created_at", "2026-05-0" + std::to_string(i + 1) + "T10:00:00Z"}});
                put("repair_services", "rs" + n, {{"repair_id", "r" + n}, {"name", "Настройка"}, {"price", 300}});
                put("repair_parts", "rp" + n, {{"repair_id", "r" + n}, {"part_id", 7}, {"quantity", 1}});
                put("rentals", "rn" + n, {{"client_id", "c" + n}, {"point_id", point}, {"status", "closed"}});
                // Rows 0 and 3 are expenses and 1, 2 and 4 are income, so a paged read that kept
                // one type alone would fall short of five.
                put("cash_operations", "co" + n,
                    {{"type", i % 3 == 0 ? "expense" : "income"},
                     {"amount", 100 * (i + 1)},
                     {"point_id", point},
                     {"payment_method", "cash"}});
            }
            // A rental at an uncached point, placed by its item's bike.
            put("rentals", "rn-x", {{"client_id", "c0"}, {"point_id", "elsewhere"}, {"status", "closed"}});
            // The chain runs from rn-x through this item to b1 and its point p2, since "elsewhere"
            // has no rental_points row.
            put("rental_items", "ri-x", {{"rental_id", "rn-x"}, {"bike_id", "b1"}});
        });
    }
    void TearDown() override {
        // The store works on the database, so it goes first, and the connection is closed before
        // the base tear-down. The null check covers a SetUp that ended early.
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    // The task is not done before the loop turns, then gives a value.
    template <typename T>
    T afterTurns(QCoro::Task<std::optional<T>> task) {
        testing::StartedTask<std::optional<T>> started(std::move(task));
        EXPECT_FALSE(started.done());
        EXPECT_TRUE(testing::spinUntil([&] { return started.done(); }));
        if (!started.done() || !started.result()) {
            // ASSERT macros need a function returning void, so the failure is added by hand and an
            // empty T lets the caller go on.
            ADD_FAILURE() << "no rows";
            return T();
        }
        return *started.result();
    }

    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> store;
};

std::vector<std::string> entityIds(const std::vector<CachedEntityRecord>& rows) {
    std::vector<std::string> ids;
    // Each line carries the whole payload besides the id, so equality covers the contents too.
    for (const CachedEntityRecord& row : rows) ids.push_back(row.entity_id + ":" + row.payload.dump());
    return ids;
}

std::vector<std::string> placedRentals(const std::map<std::string, RentalPoint>& map) {
    std::vector<std::string> lines;
    for (const auto& [rental, point] : map) lines.push_back(rental + "@" + point.external_id.value_or("") + point.name);
    return lines;
}

TEST_F(PayrollCacheSlicesTest, ThePagedReadsGiveTheRowsOfTheOneGoReadsAfterATurn) {
    const EntityCacheListReader reader(*store);
    EventLoopTurns turns;
    const std::vector<RepairRecord> repairs = afterTurns(listCachedRepairsInSlices(reader, turns));
    EXPECT_EQ(repairs.size(), 5u);
    EXPECT_EQ(repairs, listCachedRepairs(reader));
    ASSERT_FALSE(repairs.empty());
    // The repair rows hold just client_id, so a filled client_name shows that the paged read also
    // joined the clients.
    EXPECT_FALSE(repairs.front().client_name.empty());

    const std::map<std::string, RentalPoint> map = afterTurns(mapRentalsToPointsInSlices(reader, turns));
    EXPECT_EQ(placedRentals(map), placedRentals(mapRentalsToPoints(reader)));
    // The points, and the uncached point of "rn-x" by its item's bike.
    EXPECT_EQ(map.size(), 3u);
    // The key is the point id written in the rental, although its place was found through the bike
    // at p2. The map therefore holds p1, p2 and "elsewhere", not a key for each of the six
    // rentals.
    EXPECT_EQ(map.count("elsewhere"), 1u);

    const std::vector<CachedEntityRecord> cash = afterTurns(readAllCashOperationRowsInPages(*store, turns));
    EXPECT_EQ(cash.size(), 5u);
    EXPECT_EQ(entityIds(cash), entityIds(queryCachedCashOperations(*store, std::nullopt, {})));
}

TEST_F(PayrollCacheSlicesTest, StoppedTurnsGiveNoRows) {
    const EntityCacheListReader reader(*store);
    EventLoopTurns turns;
    testing::StartedTask<std::optional<std::vector<RepairRecord>>> repairs(listCachedRepairsInSlices(reader, turns));
    testing::StartedTask<std::optional<std::map<std::string, RentalPoint>>> map(
        mapRentalsToPointsInSlices(reader, turns));
    testing::StartedTask<std::optional<std::vector<CachedEntityRecord>>> cash(
        readAllCashOperationRowsInPages(*store, turns));
    // The loop has not turned yet and does not turn before the check, so stop() itself has to
    // finish the three waiting tasks.
    turns.stop();
    ASSERT_TRUE(repairs.done() && map.done() && cash.done());
    // An empty optional and not an empty list, so a caller can tell a stopped read from a cache
    // without rows.
    EXPECT_FALSE(repairs.result().has_value());
    EXPECT_FALSE(map.result().has_value());
    EXPECT_FALSE(cash.result().has_value());
}

}  // namespace
}  // namespace nurv

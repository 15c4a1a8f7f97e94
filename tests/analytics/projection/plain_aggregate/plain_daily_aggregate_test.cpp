// The rebuild's daily rows, and the rows the incremental path leaves after a
// page of changes, equal the plain SQL aggregate of the same season to the
// rental and the kopeck.

#include "analytics/projection/analytics_sql_support.h"
#include "analytics/tasks/worker_tasks.h"
#include "cache/store/entity_cache_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "plain_daily_aggregate.h"
#include "projection_fixture.h"
#include "support/settle_task.h"

namespace nurv {
namespace {

class PlainDailyAggregateTest : public testing::ProjectionDatabaseTest {
protected:
    void SetUp() override {
        ProjectionDatabaseTest::SetUp();
        EntityCacheStore seeding(*database);
        bench::seedMoneySeason(seeding, {.clients = 300, .rentals = 800, .cash = 600, .repairs = 160});
        support = std::make_unique<AnalyticsSqlSupport>(*database, analyticsProjectionWorker(), clock);
        testing::settleOnClock(clock, support->ensureAnalyticsProjectionReady());
        ASSERT_EQ(state()["dirty"], 0) << state().dump();
    }
    void TearDown() override {
        support.reset();
        ProjectionDatabaseTest::TearDown();
    }

    // Both sides' figures and the plain side's names, read on a connection
    // of their own.
    struct Sides {
        bench::DailyFigures ours;
        bench::DailyFigures plain;
        std::vector<std::string> figures;
    };
    Sides sides() {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(db().path().string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        Sides read{bench::projectedDailyFigures(raw), bench::plainDailyAggregate(raw),
                   bench::plainDailyFigureNames(raw)};
        sqlite3_close(raw);
        return read;
    }

    static std::int64_t total(const bench::DailyFigures& figures, const std::string& name) {
        std::int64_t sum = 0;
        for (const auto& [key, row] : figures) {
            const auto found = row.find(name);
            if (found != row.end()) sum += found->second;
        }
        return sum;
    }

    std::unique_ptr<AnalyticsSqlSupport> support;
};

TEST_F(PlainDailyAggregateTest, RebuildEqualsThePlainAggregate) {
    const Sides read = sides();
    EXPECT_EQ(bench::dailyFiguresDifference(read.ours, read.plain), "");
    // The season's money reaches every figure the aggregate sums.
    EXPECT_EQ(read.figures.size(), 24u);
    for (const std::string& figure : read.figures) EXPECT_GT(total(read.plain, figure), 0) << figure;
    EXPECT_EQ(total(read.plain, "rental_count"), 800);
}

// A page of rental and cash changes through the store's projection hook: a
// paid rental unpaid, a price changed off its income, an income's method
// changed, a manual expense turned into an encashment.
TEST_F(PlainDailyAggregateTest, IncrementalChangesEqualThePlainAggregate) {
    const auto payload = [&](const std::string& type, const std::string& id) {
        return Json::parse(db().queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND "
                                           "entity_id = ?",
                                           {type, id})
                               .get<std::string>());
    };
    Json unpaid = payload("rentals", "rn-1");
    unpaid["payment_status"] = "unpaid";
    Json repriced = payload("rentals", "rn-2");
    repriced["total_amount"] = 1234.56;
    Json card = payload("cash_operations", "co-5");
    card["payment_method"] = "transfer";
    Json encashment = payload("cash_operations", "co-7");
    encashment["category"] = "Инкассация";
    write("rentals", "rn-1", unpaid);
    write("rentals", "rn-2", repriced);
    write("cash_operations", "co-5", card);
    write("cash_operations", "co-7", encashment);
    ASSERT_EQ(state()["dirty"], 0) << state().dump();
    const Sides read = sides();
    EXPECT_EQ(bench::dailyFiguresDifference(read.ours, read.plain), "");
}

}  // namespace
}  // namespace nurv

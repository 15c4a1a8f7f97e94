#include "core/database/analytics_fact_keys.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_database_open.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace nurv {
namespace {

class AnalyticsProjectionStoreTest : public nurv::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        file = tempPath("karisto_next.db");
        db = SqliteDatabase::open(file.string());
        runMainDatabaseOpenSequence(*db, clock);
        createAnalyticsContributionTable(*db);
    }
    void TearDown() override {
        db.reset();
        TempDirTest::TearDown();
    }

    void contribute(const std::string& id, const std::string& date, const std::string& point, int rentals,
                    int revenue) {
        db->execute(
            "INSERT OR REPLACE INTO next_analytics_contributions (source_type, source_id, fact_key, business_date, "
            "point_id, rental_count, rental_revenue_minor, updated_at) VALUES ('rental', ?, 'item', ?, ?, ?, ?, 'x')",
            {id, date, point, rentals, revenue});
    }
    std::vector<std::string> sqlite3(const std::string& sql) { return nurv::testing::sqlite3Lines(file, sql); }
    void insertClient(const std::string& id) {
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) "
            "VALUES ('clients', ?, '{}', '2026-01-01T00:00:00Z')",
            {id});
    }

    nurv::testing::FakeClock clock;
    std::filesystem::path file;
    std::shared_ptr<SqliteDatabase> db;
};

std::vector<std::string> tableColumns(SqliteDatabase& db, const std::string& table) { return db.tableColumns(table); }

TEST_F(AnalyticsProjectionStoreTest, TablesHoldTheFactListInItsOrder) {
    std::vector<std::string> facts(analyticsDailyFactKeys.begin(), analyticsDailyFactKeys.end());
    std::vector<std::string> contributions = {"source_type",   "source_id", "fact_key",
                                              "business_date", "point_id",  "client_key"};
    contributions.insert(contributions.end(), facts.begin(), facts.end());
    contributions.push_back("projection_version");
    contributions.push_back("updated_at");
    EXPECT_EQ(tableColumns(*db, "next_analytics_contributions"), contributions);

    std::vector<std::string> daily = {"business_date", "point_id"};
    daily.insert(daily.end(), facts.begin(), facts.end());
    daily.push_back("updated_at");
    EXPECT_EQ(tableColumns(*db, "next_analytics_daily"), daily);

    // Every fact column is a whole number, 0 unless set.
    for (const Json& column : db->query("SELECT name, type, \"notnull\", dflt_value FROM "
                                        "pragma_table_info('next_analytics_contributions')")) {
        const std::string name = column["name"].get<std::string>();
        if (std::find(analyticsDailyFactKeys.begin(), analyticsDailyFactKeys.end(), name) ==
            analyticsDailyFactKeys.end())
            continue;
        EXPECT_EQ(name + " " + column["type"].get<std::string>() + " NOT NULL DEFAULT " +
                      column["dflt_value"].get<std::string>(),
                  name + " INTEGER NOT NULL DEFAULT 0");
        EXPECT_EQ(column["notnull"], 1);
    }
    EXPECT_EQ(analyticsFactColumnSum("expense_minor"), "COALESCE(SUM(expense_minor), 0)");
}

TEST_F(AnalyticsProjectionStoreTest, ReaggregatedDaysSumTheirContributionsAndDropEmptyDates) {
    contribute("r1", "2026-03-01", "p1", 1, 1000);
    contribute("r2", "2026-03-01", "p1", 1, 250);
    contribute("r3", "2026-03-01", "", 1, 5);
    contribute("r4", "2026-03-02", "p1", 1, 7);
    db->execute(
        "INSERT INTO next_analytics_daily (business_date, point_id, rental_count, updated_at) "
        "VALUES ('2026-03-03', 'p1', 9, 'old'), ('2026-03-02', 'gone', 4, 'old')");
    clock.setNow(*Instant::parseIso8601("2026-03-05T10:00:00.250Z"));

    reaggregateAnalyticsDays(*db, {"2026-03-01", "", "2026-03-02", "2026-03-03"}, clock);

    EXPECT_EQ(sqlite3("SELECT business_date, point_id, rental_count, rental_revenue_minor, expense_minor, updated_at "
                      "FROM next_analytics_daily ORDER BY business_date, point_id"),
              (std::vector<std::string>{"2026-03-01||1|5|0|2026-03-05T10:00:00.250Z",
                                        "2026-03-01|p1|2|1250|0|2026-03-05T10:00:00.250Z",
                                        "2026-03-02|p1|1|7|0|2026-03-05T10:00:00.250Z"}));
}

TEST_F(AnalyticsProjectionStoreTest, ProjectionIsCurrentOnlyWhileTheGenerationStandsStill) {
    // A fresh file: dirty since the schema was prepared, and no baseline.
    std::optional<Json> state = readAnalyticsProjectionState(*db);
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["dirty_reason"], "schema_ready");
    EXPECT_TRUE(analyticsProjectionNeedsRebuild(state));
    EXPECT_FALSE(analyticsProjectionHasBaseline(state));

    EXPECT_TRUE(markAnalyticsProjectionCurrent(*db, "2026-03-05T10:00:00.000Z", 0));
    EXPECT_FALSE(analyticsProjectionNeedsRebuild(readAnalyticsProjectionState(*db)));
    EXPECT_TRUE(analyticsProjectionHasBaseline(readAnalyticsProjectionState(*db)));

    // A change after the generation was read: marking it current at the old
    // generation changes nothing, and the row stays dirty.
    insertClient("c1");
    EXPECT_FALSE(markAnalyticsProjectionCurrent(*db, "2026-03-05T11:00:00.000Z", 0));
    EXPECT_EQ(sqlite3("SELECT dirty, dirty_reason, source_generation, projected_generation, last_rebuilt_at FROM "
                      "next_analytics_projection_state WHERE projection_key = 'business_analytics'"),
              (std::vector<std::string>{"1|source_insert|1|0|2026-03-05T10:00:00.000Z"}));
    EXPECT_TRUE(analyticsProjectionNeedsRebuild(readAnalyticsProjectionState(*db)));

    EXPECT_TRUE(markAnalyticsProjectionCurrent(*db, "2026-03-05T12:00:00.000Z", 1));
    EXPECT_EQ(sqlite3("SELECT dirty, dirty_reason IS NULL, projected_generation, last_error IS NULL FROM "
                      "next_analytics_projection_state"),
              (std::vector<std::string>{"0|1|1|1"}));

    markAnalyticsProjectionDirty(*db, "incremental_error", "disk I/O error");
    EXPECT_EQ(sqlite3("SELECT dirty, dirty_reason, last_error FROM next_analytics_projection_state"),
              (std::vector<std::string>{"1|incremental_error|disk I/O error"}));
}

TEST_F(AnalyticsProjectionStoreTest, StatesThatNeedARebuild) {
    const Json clean = {{"projection_version", kAnalyticsProjectionVersion},
                        {"dirty", 0},
                        {"source_generation", 4},
                        {"projected_generation", 4},
                        {"last_rebuilt_at", "2026-01-01T00:00:00Z"}};
    EXPECT_FALSE(analyticsProjectionNeedsRebuild(clean));
    EXPECT_TRUE(analyticsProjectionNeedsRebuild(std::nullopt));
    Json older = clean;
    older["projection_version"] = kAnalyticsProjectionVersion - 1;
    EXPECT_TRUE(analyticsProjectionNeedsRebuild(older));
    EXPECT_FALSE(analyticsProjectionHasBaseline(older));
    Json behind = clean;
    behind["source_generation"] = "5";
    EXPECT_TRUE(analyticsProjectionNeedsRebuild(behind));
    Json textDirty = clean;
    textDirty["dirty"] = "abc";  // reads as 0
    EXPECT_FALSE(analyticsProjectionNeedsRebuild(textDirty));
    Json blankBaseline = clean;
    blankBaseline["last_rebuilt_at"] = "  ";
    EXPECT_FALSE(analyticsProjectionHasBaseline(blankBaseline));

    // The same on the file: a clean row of the earlier version needs a rebuild.
    const std::string earlier = std::to_string(kAnalyticsProjectionVersion - 1);
    db->execute("UPDATE next_analytics_projection_state SET projection_version = " + earlier +
                ", dirty = 0, source_generation = 0, projected_generation = 0");
    EXPECT_EQ(sqlite3("SELECT projection_version, dirty FROM next_analytics_projection_state"),
              (std::vector<std::string>{earlier + "|0"}));
    EXPECT_TRUE(analyticsProjectionNeedsRebuild(readAnalyticsProjectionState(*db)));
}

}  // namespace
}  // namespace nurv

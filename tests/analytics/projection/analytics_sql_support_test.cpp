#include "analytics/projection/analytics_sql_support.h"
#include "analytics/tasks/worker_tasks.h"
#include "core/base/errors.h"
#include "core/database/analytics_projection_state.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "projection_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

std::vector<std::string>* rebuildLogLines = nullptr;

void captureRebuildLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (rebuildLogLines != nullptr && context.category != nullptr && std::string(context.category) == "NURV.analytics")
        rebuildLogLines->push_back(message.toStdString());
}

// What the scripted worker does around the real task.
struct ScriptedProjectionWorker {
    std::atomic<int> calls{0};
    std::atomic<int> overtakeCalls{0};  // calls that write a source row on their own connection
    std::atomic<bool> fail{false};
    std::string databasePath;
};
ScriptedProjectionWorker* scriptedWorker = nullptr;

QCoro::Task<WorkerValue> scriptedProjectionTask(std::string taskType, Json payload, CancellationToken token) {
    ScriptedProjectionWorker* script = scriptedWorker;
    const int call = ++script->calls;
    if (script->fail) throw StateError("worker broke");
    QCoro::Task<WorkerValue> task = dispatchWorkerTask(std::move(taskType), std::move(payload), std::move(token));
    WorkerValue value = co_await std::move(task);
    if (call <= script->overtakeCalls) {
        SqliteOpenOptions options;
        options.ownConnection = true;
        const std::shared_ptr<SqliteDatabase> own = SqliteDatabase::open(script->databasePath, options);
        own->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, cached_at) "
            "VALUES ('bikes', ?, '{}', 'upsert', 1, 'now')",
            {"overtake-" + std::to_string(call)});
        own->close();
    }
    co_return value;
}

class AnalyticsSqlSupportTest : public testing::ProjectionDatabaseTest {
protected:
    void SetUp() override {
        ProjectionDatabaseTest::SetUp();
        script.databasePath = db().path().string();
        scriptedWorker = &script;
        worker = std::make_unique<PersistentWorkerClient>("test-projection", scriptedProjectionTask);
        support = std::make_unique<AnalyticsSqlSupport>(*database, *worker, clock);
        rebuildLogLines = &lines;
        previousHandler = qInstallMessageHandler(captureRebuildLog);
        QLoggingCategory::setFilterRules("NURV.analytics.debug=true");
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        rebuildLogLines = nullptr;
        support.reset();
        worker.reset();
        scriptedWorker = nullptr;
        ProjectionDatabaseTest::TearDown();
    }
    // Runs the task while turning the loop and the fake clock's due calls.
    template <typename T>
    T settle(QCoro::Task<T> task) {
        testing::StartedTask<T> started(std::move(task));
        for (int round = 0; round < 2000 && !started.done(); ++round) {
            clock.runDue();
            testing::spinUntil([&] { return started.done() || clock.pendingCalls() > 0; });
        }
        EXPECT_TRUE(started.done());
        return started.result();
    }
    void seed() {
        write("clients", "c1", {{"full_name", "A"}, {"created_at", "2026-03-01"}, {"registration_point_id", "p1"}});
        write("rental_points", "p1", {{"name", "Центр"}});
        write("rentals", "r1",
              {{"actual_end_time", "2026-03-02T12:00:00"},
               {"payment_status", "paid"},
               {"total_amount", 10},
               {"point_id", "p1"},
               {"client_id", "c1"}});
        write("cash/operations", "o1",
              {{"type", "expense"}, {"amount", 3}, {"date", "2026-03-02"}, {"point_id", "p1"}});
    }
    // What a rebuild left in the connection's temporary schema (it writes
    // straight into the projection tables).
    std::int64_t tempRows() {
        return db()
            .queryValue("SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE '%analytics%'")
            .get<std::int64_t>();
    }
    bool switchTriggerExists() {
        return !db().query("SELECT name FROM sqlite_temp_master WHERE name = 'trg_next_analytics_switch_command_temp'")
                    .empty();
    }

    ScriptedProjectionWorker script;
    std::unique_ptr<PersistentWorkerClient> worker;
    std::unique_ptr<AnalyticsSqlSupport> support;
    std::vector<std::string> lines;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(AnalyticsSqlSupportTest, EmptyCacheRebuildsToACurrentEmptyProjection) {
    db().execute("INSERT INTO next_analytics_daily (business_date, point_id, updated_at) VALUES ('x', '', 'y')");
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(state()["dirty"], 0);
    EXPECT_EQ(state()["projected_generation"], state()["source_generation"]);
    EXPECT_TRUE(dailyRows().empty());
    EXPECT_EQ(tempRows(), 0);
    EXPECT_FALSE(switchTriggerExists());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("rebuild reason=ensure_ready attempt=1 source_rows=0 contributions=0 daily=0 ", 0), 0u)
        << lines.back();
    // Current now: a second ensure starts no worker task.
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(script.calls, 1);
}

TEST_F(AnalyticsSqlSupportTest, RebuildMatchesTheIncrementalProjection) {
    settle(support->ensureAnalyticsProjectionReady());
    seed();
    EXPECT_EQ(state()["dirty"], 1);  // a rental point is a shared dependency
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = 'test'");
    settle(support->ensureAnalyticsProjectionReady());
    const auto rebuilt = dailyRows();
    EXPECT_EQ(rebuilt.at("2026-03-02|p1").at("rental_revenue_minor"), 1000);
    EXPECT_EQ(rebuilt.at("2026-03-02|p1").at("expense_minor"), 300);
    EXPECT_EQ(rebuilt.at("2026-03-01|p1").at("clients_added"), 1);
    EXPECT_EQ(db().queryValue("SELECT client_key FROM next_analytics_contributions WHERE source_type = 'client'"),
              Json());
    // Incremental writes from here keep the same figures as a fresh rebuild.
    write("rentals", "r1",
          {{"actual_end_time", "2026-03-04T12:00:00"},
           {"payment_status", "paid"},
           {"total_amount", 12},
           {"point_id", "p1"}});
    write("clients", "c2", {{"phone", "89001112233"}, {"created_at", "2026-03-04"}});
    EXPECT_EQ(state()["dirty"], 0);
    const auto incremental = dailyRows();
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(dailyRows(), incremental);
}

// The worker reads the store in one snapshot: a write while it works is
// either in that snapshot or overtakes it, and then the result is thrown away
// and the rebuild reads again; either way the projection ends current with
// the written row counted.
TEST_F(AnalyticsSqlSupportTest, AWriteDuringTheRebuildIsReadOrRetried) {
    seed();
    testing::StartedTask<void> started(support->ensureAnalyticsProjectionReady());
    testing::spinPending();
    ASSERT_FALSE(started.done());  // waiting for the worker
    write("bikes", "b9", Json::object());
    while (!started.done()) {
        clock.runDue();
        testing::spinUntil([&] { return started.done() || clock.pendingCalls() > 0; });
    }
    started.result();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" source_rows=5 "), std::string::npos) << lines.back();
    EXPECT_EQ(state()["dirty"], 0);
    EXPECT_EQ(state()["projected_generation"], state()["source_generation"]);
}

TEST_F(AnalyticsSqlSupportTest, AWriteBeforeTheSwitchDiscardsTheResult) {
    seed();
    script.overtakeCalls = 1;
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(script.calls, 2);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("discarded stale generation=", 0), 0u);
    EXPECT_NE(lines[lines.size() - 2].find(" attempt=1 reason=ensure_ready"), std::string::npos);
    EXPECT_EQ(state()["dirty"], 0);
    EXPECT_EQ(tempRows(), 0);
    EXPECT_FALSE(switchTriggerExists());
}

TEST_F(AnalyticsSqlSupportTest, ThreeOvertakenAttemptsFail) {
    seed();
    settle(support->ensureAnalyticsProjectionReady());
    const auto before = dailyRows();
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    script.calls = 0;
    script.overtakeCalls = 3;
    try {
        settle(support->ensureAnalyticsProjectionReady());
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Analytics source generation changed during rebuild (attempt 3).");
    }
    EXPECT_EQ(script.calls, 3);
    EXPECT_EQ(state()["dirty_reason"], "detached_rebuild_error");
    EXPECT_EQ(state()["last_error"], "Analytics source generation changed during rebuild (attempt 3).");
    EXPECT_EQ(dailyRows(), before);
    EXPECT_EQ(tempRows(), 0);
}

TEST_F(AnalyticsSqlSupportTest, TwoCallersShareOneRebuildAndItsFailure) {
    seed();
    script.fail = true;
    testing::StartedTask<void> first(support->ensureAnalyticsProjectionReady());
    testing::StartedTask<void> second(support->ensureAnalyticsProjectionReady());
    EXPECT_TRUE(support->rebuildInFlight());
    while (!first.done() || !second.done()) {
        clock.runDue();
        testing::spinUntil([&] { return (first.done() && second.done()) || clock.pendingCalls() > 0; });
    }
    EXPECT_THROW(first.result(), std::exception);
    EXPECT_THROW(second.result(), std::exception);
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(state()["dirty_reason"], "detached_rebuild_error");
    EXPECT_NE(state()["last_error"].get<std::string>().find("worker broke"), std::string::npos);
    EXPECT_FALSE(support->rebuildInFlight());
    // The next ensure tries again.
    script.fail = false;
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(state()["dirty"], 0);
}

// The rentals without a point of two months, at the months' edges and in
// each form a stored time takes: the rebuild counts each month's rentals as
// a plain aggregate of the same file counts them (the rental's closing time,
// else its start, on its local day).
TEST_F(AnalyticsSqlSupportTest, RentalsWithoutAPointCountAsAPlainAggregateOfTheFile) {
    const std::vector<Json> rentals = {
        {{"start_time", "2026-04-01T00:00:00"}},
        {{"start_time", "2026-04-01T00:00:00"}, {"actual_end_time", "2026-04-01T02:00:00"}},
        {{"start_time", "2026-04-15T10:00:00Z"}, {"actual_end_time", "2026-04-15T12:00:00Z"}},
        {{"start_time", "2026-04-30T20:00:00"}, {"actual_end_time", "2026-04-30T23:59:59"}},
        {{"start_time", "2026-04-30T20:00:00Z"}, {"actual_end_time", "2026-04-30T22:30:00Z"}},
        {{"start_time", "2026-05-01T00:00:00.000+03:00"}},
        {{"start_time", "2026-05-01 00:00:00"}},
        {{"start_time", "2026-05-10T09:00:00"}, {"closed_at", "2026-05-10T18:00:00"}, {"point_id", ""}},
        {{"start_time", "2026-05-20T09:00:00"}, {"point_id", nullptr}},
        {{"created_at", "2026-05-25T09:00:00"}},
        {{"start_time", "2026-05-31T23:59:59.999"}},
        {{"start_time", "2026-05-31T21:00:00Z"}, {"tariff_type", "daily"}},
    };
    for (std::size_t i = 0; i < rentals.size(); ++i) {
        Json payload = rentals[i];
        payload["status"] = "completed";
        payload["client_id"] = "c" + std::to_string(i);
        write("rentals", "r" + std::to_string(i), payload);
    }
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = 'test'");
    settle(support->ensureAnalyticsProjectionReady());
    const auto monthly = [&](const std::string& sql) {
        std::map<std::string, std::int64_t> months;
        for (const Json& row : db().query(sql)) months[row["month"].get<std::string>()] = row["n"].get<std::int64_t>();
        return months;
    };
    // The time a rental is counted at, on its local day: SQLite reads a time
    // with a zone in UTC, one without as the wall clock.
    const std::map<std::string, std::int64_t> plain = monthly(
        "SELECT substr(CASE WHEN t GLOB '*[Zz]' OR t GLOB '*[+-][0-9][0-9]:[0-9][0-9]' THEN date(t, 'localtime') "
        "ELSE date(t) END, 1, 7) AS month, COUNT(*) AS n FROM (SELECT CASE WHEN lower(json_extract(payload_json, "
        "'$.tariff_type')) IN ('daily', 'night') THEN coalesce(json_extract(payload_json, '$.start_time'), "
        "json_extract(payload_json, '$.created_at')) ELSE coalesce(json_extract(payload_json, '$.actual_end_time'), "
        "json_extract(payload_json, '$.closed_at'), json_extract(payload_json, '$.start_time'), "
        "json_extract(payload_json, '$.created_at')) END AS t FROM next_entity_cache WHERE entity_type = 'rentals' "
        "AND operation <> 'delete' AND coalesce(json_extract(payload_json, '$.point_id'), '') = '') GROUP BY month");
    const std::map<std::string, std::int64_t> ours = monthly(
        "SELECT substr(business_date, 1, 7) AS month, SUM(rental_count) AS n FROM next_analytics_daily WHERE "
        "point_id = '' GROUP BY month");
    std::int64_t counted = 0;
    for (const auto& [month, n] : plain) counted += n;
    EXPECT_EQ(counted, static_cast<std::int64_t>(rentals.size()));
    EXPECT_EQ(ours, plain);
}

}  // namespace
}  // namespace nurv

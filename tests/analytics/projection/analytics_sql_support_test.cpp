#include "analytics/projection/analytics_sql_support.h"
#include "analytics/projection/analytics_staging_table.h"
#include "analytics/tasks/worker_tasks.h"
#include "core/base/errors.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_schema_definition.h"

#include <QLoggingCategory>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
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
    std::atomic<bool> failAfterTask{false};  // the real task runs, then the call fails
    std::string databasePath;
    int stagedCalls = 0;                      // real tasks asked to stage, after which the staging table was there
    std::atomic<bool> strayStagedRow{false};  // a row more lands in the staging table after the task
};
ScriptedProjectionWorker* scriptedWorker = nullptr;

QCoro::Task<WorkerValue> scriptedProjectionTask(std::string taskType, Json payload, CancellationToken token) {
    ScriptedProjectionWorker* script = scriptedWorker;
    const int call = ++script->calls;
    if (script->fail) throw StateError("worker broke");
    const bool staging = !payload.value("staging_build_time", std::string()).empty();
    QCoro::Task<WorkerValue> task = dispatchWorkerTask(std::move(taskType), std::move(payload), std::move(token));
    WorkerValue value = co_await std::move(task);
    if (staging) {
        SqliteOpenOptions options;
        options.ownConnection = true;
        const std::shared_ptr<SqliteDatabase> own = SqliteDatabase::open(script->databasePath, options);
        if (own->tableExists(kAnalyticsStagingTable)) ++script->stagedCalls;
        if (script->strayStagedRow)
            own->execute("INSERT INTO " + std::string(kAnalyticsStagingTable) +
                         " (source_type, source_id, fact_key, business_date, updated_at) VALUES ('stray', 'x', 'y', "
                         "'2026-03-02', 'then')");
        own->close();
    }
    if (script->failAfterTask) throw StateError("worker broke after its task");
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

    bool stagingTableExists() { return db().tableExists(kAnalyticsStagingTable); }
    // Both projection tables, every column of every row in rowid order, with
    // each value's stored type.
    std::string projectionTables() {
        std::string text;
        for (const char* table : {"next_analytics_contributions", "next_analytics_daily"}) {
            text += std::string("[") + table + "]\n";
            const std::string sql = std::string("SELECT rowid AS row_id, * FROM ") + table + " ORDER BY rowid";
            db().forEachStatementRow(sql, {}, [&text](const SqliteStatement& row) {
                for (int i = 0; i < row.columnCount(); ++i) {
                    text += row.columnIsNull(i) ? std::string("null") : row.columnIsInteger(i) ? "i:" : "t:";
                    if (!row.columnIsNull(i)) text += std::string(row.columnText(i));
                    text += "|";
                }
                text += "\n";
            });
        }
        return text;
    }
    // A season of `rentals` rentals at two points and none, each with an
    // item, every third with a paid cash row, and a client a rental.
    void seedSeason(int rentals) {
        const auto put = [this](const char* type, const std::string& id, const Json& payload,
                                const std::string& parent = std::string()) {
            db().execute(
                "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
                "changed_at, parent_id, cached_at) VALUES (?, ?, ?, 'upsert', 1, '2026-03-01T00:00:00Z', ?, 'now')",
                {type, id, payload.dump(), parent.empty() ? Json() : Json(parent)});
        };
        db().transaction([&] {
            put("rental_points", "p1", {{"name", "Центр"}});
            put("rental_points", "p2", {{"name", "Парк"}});
            for (int i = 0; i < rentals; ++i) {
                const std::string n = std::to_string(i);
                const std::string day = "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
                const std::string point = i % 3 == 0 ? "" : "p" + std::to_string(i % 2 + 1);
                put("clients", "c" + n,
                    {{"full_name", "Клиент " + n},
                     {"phone", "8900" + std::to_string(1000000 + i)},
                     {"created_at", day + "T09:00:00Z"},
                     {"registration_point_id", point}});
                Json rental = {{"status", "closed"},
                               {"client_id", "c" + n},
                               {"start_time", day + "T10:00:00Z"},
                               {"actual_end_time", day + "T" + std::to_string(11 + i % 10) + ":00:00Z"},
                               {"total_amount", 300 + i % 700},
                               {"payment_status", "paid"},
                               {"payment_method", i % 2 ? "card" : "cash"}};
                if (!point.empty()) rental["point_id"] = point;
                put("rentals", "r" + n, rental);
                put("rental_items", "i" + n, {{"rental_id", "r" + n}, {"price", 300 + i % 700}, {"status", "returned"}},
                    "r" + n);
                if (i % 3 == 0) {
                    put("cash_operations", "o" + n,
                        {{"type", "income"},
                         {"amount", 300 + i % 700},
                         {"payment_method", "card"},
                         {"date", day},
                         {"entity_type", "rental"},
                         {"entity_id", "r" + n},
                         {"point_id", point}});
                }
            }
        });
        db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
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

// The rebuild drops the contributions' secondary indexes while it writes
// the rows and builds them again over the new rows, in its transaction.
TEST_F(AnalyticsSqlSupportTest, TheRebuildLeavesTheContributionsIndexed) {
    seed();
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = 'test'");
    settle(support->ensureAnalyticsProjectionReady());
    ASSERT_EQ(state()["dirty"], 0);
    ASSERT_FALSE(kNextAnalyticsContributionsTable.indexes.empty());
    for (const MainSchemaIndex& index : kNextAnalyticsContributionsTable.indexes) {
        EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                  "'next_analytics_contributions' AND name = ?",
                                  {std::string(index.name)}),
                  Json(1))
            << index.name;
    }
}

// A store whose contributions table has its columns in another order (an
// older file, its last column added since) rebuilds to the same rows: the
// staging table takes the store's own definition, and the writer names its
// columns.
TEST_F(AnalyticsSqlSupportTest, AContributionsTableOfAnotherColumnOrderRebuildsTheSameRows) {
    seedSeason(300);
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    settle(support->ensureAnalyticsProjectionReady());
    std::string columns;
    std::string declarations;
    for (const MainSchemaColumn& column : kNextAnalyticsContributionsTable.columns) {
        columns += std::string(columns.empty() ? "" : ", ") + std::string(column.name);
        if (column.name == "repair_duration_minutes") continue;
        declarations += std::string(column.name) + " " + std::string(column.declaration) + ", ";
    }
    const auto namedRows = [&] {
        std::string text;
        db().forEachStatementRow("SELECT " + columns + " FROM next_analytics_contributions ORDER BY rowid", {},
                                 [&text](const SqliteStatement& row) {
                                     for (int i = 0; i < row.columnCount(); ++i)
                                         text += (row.columnIsNull(i) ? "null" : std::string(row.columnText(i))) + "|";
                                     text += "\n";
                                 });
        return text;
    };
    const std::string rows = namedRows();
    const auto daily = dailyRows();
    ASSERT_NE(rows.find("rental|"), std::string::npos);
    db().executeScript("DROP TABLE next_analytics_contributions; CREATE TABLE next_analytics_contributions (" +
                       declarations + std::string(kNextAnalyticsContributionsTable.constraints.front()) +
                       "); ALTER TABLE next_analytics_contributions ADD COLUMN repair_duration_minutes INTEGER NOT "
                       "NULL DEFAULT 0");
    ASSERT_EQ(db().tableColumns("next_analytics_contributions").back(), "repair_duration_minutes");
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(state()["dirty"], 0);
    EXPECT_EQ(namedRows(), rows);
    EXPECT_EQ(dailyRows(), daily);
}

// Where the commit fails: the first statement of the switch that does
// `action` on `target` (a table, or an index by its name; the state's
// projected generation for the state's update), or the COMMIT itself.
struct CommitFailure {
    const char* step;
    int action;  // an authorizer action code; 0 for the COMMIT
    const char* target;
    bool armed = false;  // the switch's own update was prepared (and its COMMIT not yet failed)
};

int denyTheStep(void* data, int action, const char* first, const char* second, const char*, const char*) {
    auto* failure = static_cast<CommitFailure*>(data);
    const bool stateUpdate = action == SQLITE_UPDATE && first != nullptr &&
                             std::string(first) == "next_analytics_projection_state" && second != nullptr &&
                             std::string(second) == "projected_generation";
    if (stateUpdate) failure->armed = true;
    if (failure->action == 0 || action != failure->action) return SQLITE_OK;
    if (stateUpdate) return SQLITE_DENY;
    // An ALTER TABLE names the schema first and the table second.
    const char* target = action == SQLITE_UPDATE ? nullptr : action == SQLITE_ALTER_TABLE ? second : first;
    return target != nullptr && std::string(target) == failure->target ? SQLITE_DENY : SQLITE_OK;
}

// Fails the switch's COMMIT, once.
int failTheSwitchCommit(void* data) {
    auto* failure = static_cast<CommitFailure*>(data);
    if (failure->action != 0 || !failure->armed) return 0;
    failure->armed = false;
    return 1;
}

// A commit that fails at any of its steps leaves the projection as it was,
// rows, rowids and indexes, readable and marked dirty, the connection's
// settings as they were, and no staging table; the next rebuild switches in.
TEST_F(AnalyticsSqlSupportTest, ACommitFailingAtEachStepKeepsTheOldProjection) {
    seedSeason(300);
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    settle(support->ensureAnalyticsProjectionReady());
    ASSERT_EQ(state()["dirty"], 0);
    const std::string before = projectionTables();
    ASSERT_NE(before.find("|t:rental|"), std::string::npos);
    const auto indexNames = [this] {
        return db().query(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'next_analytics_contributions' ORDER "
            "BY name");
    };
    const std::vector<Json> indexes = indexNames();
    ASSERT_EQ(indexes.size(), kNextAnalyticsContributionsTable.indexes.size() + 1);  // and the primary key's
    const std::string dateIndex(kNextAnalyticsContributionsTable.indexes.front().name);
    // The connection's own settings, which every ending gives back.
    db().executeScript("PRAGMA synchronous = EXTRA; PRAGMA secure_delete = 1");
    std::vector<CommitFailure> failures = {
        {"the old contributions dropped", SQLITE_DROP_TABLE, "next_analytics_contributions"},
        {"the staging table renamed", SQLITE_ALTER_TABLE, kAnalyticsStagingTable},
        {"the daily rows deleted", SQLITE_DELETE, "next_analytics_daily"},
        {"the daily rows written", SQLITE_INSERT, "next_analytics_daily"},
        {"the index built", SQLITE_CREATE_INDEX, dateIndex.c_str()},
        {"the state switched", SQLITE_UPDATE, "next_analytics_projection_state"},
        {"the commit", 0, ""},
    };
    for (CommitFailure& failure : failures) {
        SCOPED_TRACE(failure.step);
        sqlite3* handle = db().handle();
        sqlite3_set_authorizer(handle, denyTheStep, &failure);
        sqlite3_commit_hook(handle, failTheSwitchCommit, &failure);
        db().execute("UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = 'test'");
        EXPECT_THROW(settle(support->ensureAnalyticsProjectionReady()), std::exception);
        sqlite3_set_authorizer(handle, nullptr, nullptr);
        sqlite3_commit_hook(handle, nullptr, nullptr);
        EXPECT_EQ(state()["dirty"], 1);
        EXPECT_EQ(state()["dirty_reason"], "detached_rebuild_error");
        EXPECT_EQ(projectionTables(), before);
        EXPECT_EQ(indexNames(), indexes);
        EXPECT_FALSE(stagingTableExists());
        EXPECT_EQ(db().queryValue("PRAGMA synchronous"), 3);
        EXPECT_EQ(db().queryValue("PRAGMA secure_delete"), 1);
        EXPECT_EQ(db().queryValue("PRAGMA legacy_alter_table"), 0);
    }
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(state()["dirty"], 0);
    EXPECT_EQ(indexNames(), indexes);
    EXPECT_EQ(db().queryValue("PRAGMA synchronous"), 3);
}

// What the connection was asked around a switch: its sync setting and the
// switch's first and last writes, in order.
int recordTheSwitch(void* data, int action, const char* first, const char* second, const char*, const char*) {
    auto* steps = static_cast<std::vector<std::string>*>(data);
    if (action == SQLITE_PRAGMA && first != nullptr && second != nullptr) {
        const std::string pragma(first);
        if (pragma == "synchronous") steps->push_back(std::string("sync ") + second);
        if (pragma == "secure_delete" || pragma == "legacy_alter_table") steps->push_back(pragma + " " + second);
    }
    if (action == SQLITE_DROP_TABLE && first != nullptr && std::string(first) == "next_analytics_contributions")
        steps->push_back("switch begins");
    if (action == SQLITE_UPDATE && first != nullptr && std::string(first) == "next_analytics_projection_state" &&
        second != nullptr && std::string(second) == "projected_generation")
        steps->push_back("state switched");
    return SQLITE_OK;
}

// The switch, whose rows are derived and whose state stays dirty until it
// lands, commits without waiting for the disk, drops the old table without
// zeroing the pages it frees, and renames the staging table alone; the
// connection's settings (synchronous FULL or EXTRA, secure_delete on) are
// back after, and a connection at NORMAL or OFF, or not zeroing, is left
// alone.
TEST_F(AnalyticsSqlSupportTest, TheSwitchCommitsUnsyncedDropsFastAndGivesTheConnectionItsSettingsBack) {
    struct Case {
        const char* synchronous;
        const char* secureDelete;
        std::vector<std::string> steps;
    };
    const std::vector<std::string> renameAlone = {"legacy_alter_table 1", "switch begins", "state switched",
                                                  "legacy_alter_table 0"};
    const std::vector<Case> cases = {
        {"2",
         "1",
         {"sync 1", "secure_delete FAST", "legacy_alter_table 1", "switch begins", "state switched",
          "legacy_alter_table 0", "secure_delete 1", "sync 2"}},
        {"3",
         "1",
         {"sync 1", "secure_delete FAST", "legacy_alter_table 1", "switch begins", "state switched",
          "legacy_alter_table 0", "secure_delete 1", "sync 3"}},
        {"1", "0", renameAlone},
        {"0", "FAST", renameAlone},
    };
    seedSeason(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.synchronous) + " " + c.secureDelete);
        db().executeScript(std::string("PRAGMA synchronous = ") + c.synchronous +
                           "; PRAGMA secure_delete = " + c.secureDelete);
        const Json secureDelete = db().queryValue("PRAGMA secure_delete");
        db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
        std::vector<std::string> steps;
        sqlite3_set_authorizer(db().handle(), recordTheSwitch, &steps);
        settle(support->ensureAnalyticsProjectionReady());
        sqlite3_set_authorizer(db().handle(), nullptr, nullptr);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(db().queryValue("PRAGMA synchronous"), std::stoi(c.synchronous));
        EXPECT_EQ(db().queryValue("PRAGMA secure_delete"), secureDelete);
        EXPECT_EQ(db().queryValue("PRAGMA legacy_alter_table"), 0);
        EXPECT_EQ(state()["dirty"], 0);
    }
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

namespace nurv {
namespace {

// The program's road hands the contributions over in the store's staging
// table; the tables it leaves are byte for byte those of the contributions
// held in memory and written from the reply's lists, which is also the road
// of a store outside the write-ahead log.
TEST_F(AnalyticsSqlSupportTest, TheStagingRoadWritesTheTablesOfTheInMemoryRoad) {
    seedSeason(3000);
    QCoro::Task<std::optional<AnalyticsRebuildRequest>> capture = captureAnalyticsSourceRows(database->open(), &clock);
    std::optional<AnalyticsRebuildRequest> request = settle(std::move(capture));
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->stagingBuildTime.empty());
    const AnalyticsRebuildResult held =
        settle(computeAnalyticsProjection(std::move(*request), ProjectionCheckpoint(), CancellationToken()));
    ASSERT_FALSE(held.contributionsStaged);
    ASSERT_GT(held.contributionCount, 3 * static_cast<std::int64_t>(kPackedChunkRows));
    ASSERT_NE(held.contributionCount % static_cast<std::int64_t>(kPackedChunkRows), 0);
    const std::string buildTime = clock.now().toUtc().toIso8601();
    ASSERT_TRUE(
        stageAndSwitchAnalyticsProjection(db(), held, unpackAnalyticsRebuildResult(held), buildTime, clock).applied);
    const std::string inMemory = projectionTables();

    // In the write-ahead log the contributions are staged; outside it the
    // worker's writes would wait for its own read, and they come in the
    // reply.
    for (const auto& [journal, staged] : {std::pair{"wal", 1}, std::pair{"delete", 0}}) {
        SCOPED_TRACE(journal);
        db().executeScript(std::string("PRAGMA journal_mode = ") + journal);
        ASSERT_EQ(db().queryValue("PRAGMA journal_mode"), journal);
        script.stagedCalls = 0;
        db().execute("DELETE FROM next_analytics_contributions");
        db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
        settle(support->ensureAnalyticsProjectionReady());
        EXPECT_EQ(script.stagedCalls, staged);
        EXPECT_EQ(state()["dirty"], 0);
        EXPECT_EQ(projectionTables(), inMemory);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(" contributions=" + std::to_string(held.contributionCount) + " "),
                  std::string::npos)
            << lines.back();
        EXPECT_FALSE(stagingTableExists());
    }
}

// Each attempt's staging table is made and then dropped, whatever the
// attempt's ending: switched in, overtaken and retried, overtaken three
// times, or failed after the worker filled it.
TEST_F(AnalyticsSqlSupportTest, TheStagingTableGoesWithEveryEndingOfItsAttempt) {
    struct Case {
        const char* name;
        int overtakeCalls;
        bool failAfterTask;
        bool succeeds;
        int staged;
    };
    const std::vector<Case> cases = {
        {"switched", 0, false, true, 1},
        {"overtaken once", 1, false, true, 2},
        {"overtaken three times", 3, false, false, 3},
        {"failed", 0, true, false, 1},
    };
    seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.calls = 0;
        script.overtakeCalls = c.overtakeCalls;
        script.failAfterTask = c.failAfterTask;
        script.stagedCalls = 0;
        db().execute("DELETE FROM next_entity_cache WHERE entity_id LIKE 'overtake-%'");
        db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
        bool succeeded = true;
        try {
            settle(support->ensureAnalyticsProjectionReady());
        } catch (const std::exception&) {
            succeeded = false;
        }
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(script.stagedCalls, c.staged);
        EXPECT_FALSE(stagingTableExists());
        if (c.failAfterTask) {
            EXPECT_NE(state()["last_error"].get<std::string>().find("worker broke after its task"), std::string::npos);
        }
    }
}

// What a run left when it ended with its process goes when the next rebuild
// starts: its staging table, rows and all, and a scratch file of a build
// before the staging table; other files beside the store stay.
TEST_F(AnalyticsSqlSupportTest, WhatARunLeftIsRemovedAtTheNextStart) {
    seed();
    prepareAnalyticsStagingTable(db());
    db().execute("INSERT INTO " + std::string(kAnalyticsStagingTable) +
                 " (source_type, source_id, fact_key, business_date, updated_at) VALUES ('left', 'x', 'y', "
                 "'2026-03-02', 'then')");
    const std::filesystem::path folder = db().path().parent_path();
    const std::string storeName = db().path().filename().string();
    const std::filesystem::path leftover = folder / (storeName + ".analytics-scratch-4242-1767225600000-1");
    const std::filesystem::path other = folder / (storeName + ".analytics-notes");
    std::ofstream(leftover) << "left";
    std::ofstream(other) << "kept";
    settle(support->ensureAnalyticsProjectionReady());
    EXPECT_EQ(state()["dirty"], 0);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(stagingTableExists());
    EXPECT_EQ(db().queryValue("SELECT COUNT(*) FROM next_analytics_contributions WHERE source_type = 'left'"), 0);
    EXPECT_GT(db().queryValue("SELECT COUNT(*) FROM next_analytics_contributions").get<std::int64_t>(), 0);
}

// A staging table holding other rows than the worker counted is refused at
// the switch: the projection stays as it was and the table goes.
TEST_F(AnalyticsSqlSupportTest, AStagingTableOfAnotherCountIsRefused) {
    seed();
    settle(support->ensureAnalyticsProjectionReady());
    const std::string before = projectionTables();
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    script.strayStagedRow = true;
    try {
        settle(support->ensureAnalyticsProjectionReady());
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Invalid packed analytics projection.");
    }
    EXPECT_EQ(state()["dirty_reason"], "detached_rebuild_error");
    EXPECT_EQ(projectionTables(), before);
    EXPECT_FALSE(stagingTableExists());
}

int denyTheStagingTable(void*, int action, const char* first, const char*, const char*, const char*) {
    return action == SQLITE_CREATE_TABLE && first != nullptr && std::string(first) == kAnalyticsStagingTable
               ? SQLITE_DENY
               : SQLITE_OK;
}

// Where the staging table cannot be made the rebuild fails before the
// worker is asked, with the reason recorded, and the projection stays as it
// was.
TEST_F(AnalyticsSqlSupportTest, AStagingTableThatCannotBeMadeFailsTheRebuild) {
    seed();
    settle(support->ensureAnalyticsProjectionReady());
    const std::string before = projectionTables();
    ASSERT_NE(before.find("|t:rental|"), std::string::npos);
    db().execute("UPDATE next_analytics_projection_state SET dirty = 1");
    const int callsBefore = script.calls;
    sqlite3_set_authorizer(db().handle(), denyTheStagingTable, nullptr);
    std::exception_ptr failure;
    try {
        settle(support->ensureAnalyticsProjectionReady());
    } catch (...) {
        failure = std::current_exception();
    }
    sqlite3_set_authorizer(db().handle(), nullptr, nullptr);
    ASSERT_TRUE(failure);
    EXPECT_EQ(state()["dirty_reason"], "detached_rebuild_error");
    EXPECT_NE(state()["last_error"].get<std::string>().find(kAnalyticsStagingTable), std::string::npos)
        << state()["last_error"];
    EXPECT_EQ(script.calls, callsBefore);
    EXPECT_EQ(projectionTables(), before);
    EXPECT_FALSE(stagingTableExists());
}

}  // namespace
}  // namespace nurv

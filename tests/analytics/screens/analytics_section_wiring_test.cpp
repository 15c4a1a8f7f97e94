// The analytics section of a real shell runtime over a main database file
// that a pull from the fake server filled, signed in as a super-administrator:
// the load takes the period's figures from the projection (the daily table,
// read back here, is the oracle), falls back after a write the projection
// cannot follow, and the bank account lists refresh through the fake server.

#include "analytics/screens/analytics_section_wiring.h"

#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/screens/section/analytics_screen.h"
#include "analytics/screens/section/analytics_section.h"
#include "analytics/screens/values/drilldown_rows.h"
#include "analytics/screens/values/fleet_load.h"
#include "analytics/section/analytics_section_load.h"
#include "analytics/tasks/worker_tasks.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/base/errors.h"
#include "core/sqlite/sqlite_database.h"
#include "fiscal/banks/bank_account_actions.h"
#include "server_answers/cash_drawer_answers.h"
#include "server_answers/server_answers.h"
#include "session/records/device_session.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_periods.h"

#include <QLoggingCategory>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "seeded_workspace.h"
#include "services_fixture.h"
#include "support/async_test.h"
#include "support/child_process.h"

namespace nurv::testing {
namespace {

// The device session and the sign-in use kTied, and the served bike, client, rental and expense
// belong to it. kRiver gets a name and a drawer but no activity, so its figures must come out as
// zero.
const char* const kTied = "5f0c8e1a-1111-4a5b-9c3d-000000000001";
const char* const kRiver = "5f0c8e1a-2222-4a5b-9c3d-000000000002";

// Builds one entry of the fake sync feed. The payload is taken by value and moved in; the change
// time is the same for every row, so rows differ only in type, id and payload.
serving::FeedChange analyticsFeedRow(const std::string& type, const std::string& id, Json payload) {
    serving::FeedChange change;
    change.entityType = type;
    change.entityId = id;
    change.payload = std::move(payload);
    change.changedAt = "2026-01-01T06:00:00Z";
    return change;
}

// The day's whole data set: one paid cash rental of 700, from 05:00Z to 07:00Z on the single bike,
// and one cash expense of 150, both at kTied. Later expectations lean on it: the two rental hours
// enter the fleet load as 120 minutes, and the absence of repairs lets a test count its own seeded
// repairs exactly.
std::vector<serving::FeedChange> servedPoints() {
    std::vector<serving::FeedChange> rows = {
        analyticsFeedRow("rental_points", kTied, {{"name", "Тихая"}}),
        analyticsFeedRow("rental_points", kRiver, {{"name", "Речная"}}),
        analyticsFeedRow("bikes", "b1",
                         {{"name", "Горный 1"}, {"category", "Горные"}, {"status", "free"}, {"point_id", kTied}}),
        analyticsFeedRow("clients", "c1",
                         {{"full_name", "Анна Клиент"},
                          {"phone", "+79001110001"},
                          {"registration_point_id", kTied},
                          {"created_at", "2026-01-01T07:00:00Z"}}),
        analyticsFeedRow("rentals", "rn-1",
                         {{"client_id", "c1"},
                          {"status", "completed"},
                          {"point_id", kTied},
                          {"start_time", "2026-01-01T05:00:00Z"},
                          {"planned_end_time", "2026-01-01T07:00:00Z"},
                          {"closed_at", "2026-01-01T07:00:00Z"},
                          {"total_amount", 700},
                          {"payment_method", "cash"},
                          {"payment_status", "paid"},
                          {"created_at", "2026-01-01T05:00:00Z"}}),
        analyticsFeedRow("rental_items", "ri-1",
                         {{"rental_id", "rn-1"},
                          {"bike_id", "b1"},
                          {"price", 700},
                          {"status", "returned"},
                          {"start_time", "2026-01-01T05:00:00Z"},
                          {"end_time", "2026-01-01T07:00:00Z"},
                          {"created_at", "2026-01-01T05:00:00Z"}}),
        analyticsFeedRow("cash_operations", "co-1",
                         {{"type", "expense"},
                          {"amount", 150},
                          {"payment_method", "cash"},
                          {"category", "Хозтовары"},
                          {"point_id", kTied},
                          {"date", "2026-01-01"},
                          {"created_at", "2026-01-01T06:40:00Z"}}),
    };
    return rows;
}

// A connected, fresh answer with one account. The display number is the only part that varies, so
// a test can tell which bank's answer ended up in which list.
Json bankAnswer(const std::string& number) {
    return Json{{"connected", true},
                {"accounts", Json::array({Json{{"display_number", number}, {"closing_balance", {{"amount", 10}}}}})},
                {"stale", false},
                {"last_error", ""}};
}

// The NURV.analytics records of a test, when one collects them.
std::vector<std::string>* analyticsLogLines = nullptr;

// Qt takes a plain function pointer as message handler, so the lines go out through the file-level
// pointer instead of a capture. Records of other categories are dropped while this is installed,
// and the null checks come first because a std::string cannot be built from a null category.
void collectAnalyticsLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (analyticsLogLines != nullptr && context.category != nullptr &&
        std::string(context.category) == "NURV.analytics")
        analyticsLogLines->push_back(message.toStdString());
}

// The worker may run apart from the test's process: a file tells it to fail.
std::string projectionStopFile;

// Looks for the stop file at each task, so a test can let the first load succeed and fail later
// ones without replacing the worker. Only the file's existence counts, not its content. Otherwise
// the task goes on to the usual dispatcher unchanged.
QCoro::Task<WorkerValue> sectionProjectionTask(std::string taskType, Json payload, CancellationToken token) {
    if (std::filesystem::exists(projectionStopFile)) throw StateError("projection worker stopped");
    QCoro::Task<WorkerValue> task = dispatchWorkerTask(std::move(taskType), std::move(payload), std::move(token));
    WorkerValue value = co_await std::move(task);
    co_return value;
}

// Runs the installed section against the fake server, the fake clock and a real database file.
// SetUp leaves the cache filled and the shell signed in on the analytics section, so a test starts
// at the load; afterwards it compares shell state with the daily table, the database file and the
// requests the server recorded.
class AnalyticsSectionWiringTest : public AppShellServicesTest {
protected:
    // The order matters: routes are registered before anything can ask for them, the cash and
    // report services are installed before the services are initialized, and the pull fills the
    // cache before sign-in and the shell's selections.
    void SetUp() override {
        AppShellServicesTest::SetUp();
        projectionStopFile = (tempDir() / "projection-stopped").string();
        // Later than every time in the served rows, so the rental, closed at 07:00Z, lies wholly
        // in the past when the load runs.
        clock.setNow(*Instant::parseIso8601("2026-01-01T09:00:00Z"));
        // Only the first pull gets the rows; a later one gets an empty page. A sync during a test
        // therefore cannot bring the served rows in a second time and disturb the projection under
        // test.
        server.route("GET", "/api/sync/pull", [this](const RecordedRequest&) {
            const bool first = !served;
            served = true;
            return FakeResponse::json(
                200, serving::feedPageAnswer(3, first ? servedPoints() : std::vector<serving::FeedChange>{}));
        });
        server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
        // Both points need a drawer answer, since the load compares points and not just the one
        // signed in. The observation time equals the clock's present moment.
        for (const char* point : {kTied, kRiver}) {
            serving::CashDrawerState drawer;
            drawer.pointId = point;
            drawer.initialized = true;
            drawer.version = 1;
            drawer.hash = std::string(64, 'a');
            drawer.observedAt = "2026-01-01T09:00:00.000Z";
            server.route("GET", std::string("/api/cash/drawer/") + point,
                         FakeResponse::json(200, serving::cashDrawerAnswer(drawer)));
        }
        server.route("GET", "/api/sber/accounts", FakeResponse::json(200, bankAnswer("40702-sber")));
        server.route("GET", "/api/tbank/accounts", FakeResponse::json(200, bankAnswer("40702-tbank")));
        runtime = std::make_unique<AppShellRuntime>(clock);
        // The lambda below captures this shared pointer by value, so the cash services live at
        // least as long as the report snapshots keep the lambda.
        const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(*runtime);
        installReportSnapshots(
            *runtime, [cash] { return cash->sources(); }, &reportWorker);
        AppShellServiceInputs in = inputs();
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        // Ties the device to kTied before the pull and the sign-in, which run with this session in
        // place.
        DeviceSession device;
        device.deviceId = "dev-1";
        device.deviceKey = "device-secret-1";
        device.pointId = kTied;
        device.ownerUserId = "u-anna";
        runtime->services.authSessions.get().writeDeviceSession(device);

        // The section gets its own projection worker, apart from the report worker. The stop file
        // can then break the projection while report tasks still go through the plain dispatcher.
        AnalyticsSectionPlatform platform;
        platform.projectionWorker = &projectionWorker;
        section = installAnalyticsSectionLoading(*runtime, platform);
        AppShellState& shell = runtime->state;
        // Debug lines are kept in the fixture; the fallback test searches them to learn which path
        // a load took.
        shell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        // Counts the rebuilds that change the current snapshot, not rebuilds as such. The old
        // value is copied first because the change edits the state in place. A rebuild that only
        // flips the loading flag adds nothing; one that goes from no snapshot to a first one adds
        // 1.
        shell.requestRebuild = [this](const std::function<void()>& change) {
            const std::optional<ReportSnapshot> before = runtime->state.analyticsCurrentSnapshot;
            change();
            if (runtime->state.analyticsCurrentSnapshot != before) ++snapshotWrites;
        };

        const PullResult pulled =
            settleOnClock(clock, runtime->sync.pullChanges(NetworkBudget::withoutDeadline(), 200));
        // A fatal failure in SetUp also skips the test body, so an empty pull is reported here and
        // not as a row of puzzling zero figures.
        ASSERT_GT(pulled.applied, 0);
        signInAtTiedPoint(clock, runtime->services.authSessions.get(), shell);
        shell.workspace.rememberedPointText = kTied;
        // Set after the sign-in, which provides the login record. The load turns other roles away,
        // as the last test shows.
        shell.session.loginRecord->role = "super_admin";
        // The quiet point is listed first on purpose for the comparison: when the point with the
        // rental comes out on top, the order must come from income and not from this list.
        shell.points = {RentalPoint{1, "Речная", std::string(kRiver)}, RentalPoint{2, "Тихая", std::string(kTied)}};
        // With no point selected the load covers both points, which the two-row comparison relies
        // on.
        shell.selectedPoint.reset();
        shell.selectedSection = AppSection::analytics;
        // A period of one day, the same date that dailySum binds, so shell figures and oracle
        // cover the same span.
        shell.analyticsPeriodFrom = QDate(2026, 1, 1);
        shell.analyticsPeriodTo = QDate(2026, 1, 1);
    }
    // Requests are ended first so that no answer arrives for a section already gone. The section
    // goes before the runtime it was installed on, and the base fixture is taken down last; the
    // workers, being members, outlast them all.
    void TearDown() override {
        endRequestsInFlight();
        section.reset();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    // Runs one load to its end while the fake clock is driven along, so timers inside the load
    // cannot stall it. The load's outcome is read from the shell state.
    void load() { settleOnClock(clock, section->loadAnalyticsSectionAwaited()); }
    // Lets the bank refreshes started by a load or the timer end.
    void settleBanks() {
        // Waits on the busy flags alone, so call it after the step that starts the refreshes. The
        // wait's result is not checked here; a refresh that never ends shows up in the
        // expectations that follow.
        spinUntil([this] { return !runtime->state.tbankAccountsBusy && !runtime->state.sberAccountsBusy; });
    }
    // The oracle: the day's sums straight from the projection's daily table.
    std::int64_t dailySum(const std::string& column, const std::string& pointId = "") {
        SqliteDatabase& db = *runtime->services.syncTransport.get().database().open();
        // A column name cannot be a bound parameter, so it is joined into the text, and callers
        // must pass a literal column of the daily table. The date and the point are bound.
        // COALESCE turns the NULL that SUM gives over no rows into 0, which the integer read at
        // the end needs.
        std::string sql = "SELECT COALESCE(SUM(" + column + "), 0) FROM next_analytics_daily WHERE business_date = ?";
        SqlParams params = {"2026-01-01"};
        // An empty point id means the sum over all points, not a point without an id.
        if (!pointId.empty()) {
            sql += " AND point_id = ?";
            params.push_back(pointId);
        }
        return db.queryValue(sql, params).get<std::int64_t>();
    }
    double dailyIncome(const std::string& pointId = "") {
        // Income is four columns held in hundredths of a rouble. They are added as integers and
        // divided once at the end, so no rounding builds up: a total of 70000 gives 700.0.
        return static_cast<double>(dailySum("rental_revenue_minor", pointId) + dailySum("repair_paid_minor", pointId) +
                                   dailySum("manual_income_minor", pointId) +
                                   dailySum("deposit_forfeited_minor", pointId)) /
               100.0;
    }
    // Bank requests in the order the server recorded them; sync and drawer traffic is left out.
    // The path decides what counts, but the target is what is returned, because it also carries
    // the query with refresh=true or refresh=false.
    std::vector<std::string> bankTargets() {
        std::vector<std::string> targets;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path.rfind("/api/sber/", 0) == 0 || r.path.rfind("/api/tbank/", 0) == 0)
                targets.push_back(r.method + " " + r.target);
        }
        return targets;
    }
    // The app_meta value as the sqlite3 command reads it from the file.
    std::string appMetaOnFile(const std::string& key) {
        // A separate process sees only what has been committed to the database, so a value still
        // held in memory or in an open transaction cannot pass. The sqlite3 command must be on the
        // PATH. The key is placed in the SQL text as it is, so it must contain no quote; a missing
        // key gives an empty string.
        const std::string path = runtime->services.syncTransport.get().database().open()->path().string();
        QProcess sqlite;
        sqlite.start("sqlite3", {QString::fromStdString(path),
                                 QString::fromStdString("SELECT value FROM app_meta WHERE key = '" + key + "'")});
        testing::waitUntilEnded(sqlite);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().toStdString();
    }

    // One query's rows as the sqlite3 command prints them from the file.
    std::string sqliteOnFile(const std::string& sql) {
        // The command's default output joins columns with a bar and ends each row with a newline,
        // hence expected values such as "0|1|1"; the trim removes the last newline. Temporary
        // tables of the application's connection are out of its sight.
        const std::string path = runtime->services.syncTransport.get().database().open()->path().string();
        QProcess sqlite;
        sqlite.start("sqlite3", {QString::fromStdString(path), QString::fromStdString(sql)});
        testing::waitUntilEnded(sqlite);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().toStdString();
    }

    // Both workers are declared before the runtime and the section, which hold pointers to them.
    // Members are destroyed in reverse order, so the workers still exist when those two go, even
    // if TearDown did not reset them.
    PersistentWorkerClient reportWorker{"test-interactive-report", dispatchWorkerTask};
    PersistentWorkerClient projectionWorker{"test-section-projection", sectionProjectionTask};
    std::unique_ptr<AppShellRuntime> runtime;
    std::shared_ptr<AnalyticsSectionWiring> section;
    std::vector<std::string> log;
    // Raised by the requestRebuild hook in SetUp; one load is expected to add exactly 1.
    int snapshotWrites = 0;
    // Set by the pull route once the rows have gone out.
    bool served = false;
};

TEST_F(AnalyticsSectionWiringTest, TheLoadTakesTheProjectionsFiguresAndFallsBackAfterAWrite) {
    load();
    AppShellState& shell = runtime->state;
    ASSERT_TRUE(shell.analyticsCurrentSnapshot) << shell.statusMessage();
    EXPECT_FALSE(shell.analyticsLoading);
    EXPECT_EQ(shell.analyticsNotice, "");
    // Guards the comparisons below: with an empty daily table both sides would be zero and the
    // equalities would prove nothing.
    ASSERT_GT(dailySum("rental_revenue_minor"), 0);
    EXPECT_DOUBLE_EQ(shell.analyticsCurrentSnapshot->rental_revenue.roubles(),
                     dailySum("rental_revenue_minor") / 100.0);
    // The table holds hundredths, so the served expense of 150 roubles is compared after division
    // by 100.
    EXPECT_DOUBLE_EQ(shell.analyticsCurrentSnapshot->expense_total.roubles(), dailySum("expense_minor") / 100.0);
    EXPECT_DOUBLE_EQ(shell.analyticsCurrentSnapshot->income_total.roubles(), dailyIncome());
    EXPECT_EQ(shell.analyticsCurrentSnapshot->rental_count, dailySum("rental_count"));
    ASSERT_TRUE(shell.analyticsPreviousSnapshot);
    // No rental was served for any earlier day, so the previous period exists as a snapshot but
    // counts none.
    EXPECT_EQ(shell.analyticsPreviousSnapshot->rental_count, 0);
    // By income: the point with the rental first, the quiet one after it.
    ASSERT_EQ(shell.analyticsPointComparison.size(), 2u);
    EXPECT_EQ(shell.analyticsPointComparison[0].point.name, "Тихая");
    EXPECT_DOUBLE_EQ(shell.analyticsPointComparison[0].snapshot.income_total.roubles(), dailyIncome(kTied));
    EXPECT_EQ(shell.analyticsPointComparison[1].point.name, "Речная");
    EXPECT_EQ(shell.analyticsPointComparison[1].snapshot.rental_count, 0);
    EXPECT_TRUE(shell.analyticsWorkbook);
    // The load goes through the rebuild hook with its loading flag as well, but the snapshot
    // itself may change only once, never by way of a partial result.
    EXPECT_EQ(snapshotWrites, 1);

    // A bike written while the projection cannot be rebuilt: the next load
    // is the full computation, with the log line and no notice.
    std::ofstream(projectionStopFile) << "stop";
    EntityCacheStore& store = runtime->services.entityCache.get();
    // Writing a bike through the cache store is enough to mark the projection out of date,
    // although no rental changed; the next test reads the reason back from the file.
    store.runEntityCacheTransaction([&store](SqliteDatabase& tx) {
        store.upsertEntityCacheRow(tx, std::nullopt, "b2", "bikes",
                                   Json{{"name", "Горный 2"}, {"status", "free"}, {"point_id", kTied}}, std::nullopt,
                                   "upsert");
    });
    // Drops the first load's lines, so the fallback line found below can only come from the second
    // load.
    log.clear();
    load();
    EXPECT_EQ(shell.analyticsNotice, "");
    bool logged = false;
    // Matches the start of the line only, since what follows the dirty flag is not fixed by this
    // test.
    for (const std::string& line : log)
        logged = logged || line.rfind("analytics:summary projection fallback dirty=true", 0) == 0;
    EXPECT_TRUE(logged);
    ASSERT_EQ(shell.analyticsPointComparison.size(), 2u);
    // The full computation must rank the points as the projection did, so the user sees no change
    // of order on a fallback.
    EXPECT_EQ(shell.analyticsPointComparison[0].point.name, "Тихая");
}

TEST_F(AnalyticsSectionWiringTest, TheFileAfterOneEnsureHoldsACurrentProjectionAndNoBuildLeftovers) {
    std::vector<std::string> lines;
    // The global pointer now refers to a local vector, so it has to be cleared before this test
    // returns.
    analyticsLogLines = &lines;
    // The former handler is kept to be put back. No fatal assertion stands between here and the
    // restoring lines, so an early return cannot leave the handler or the filter rule behind for
    // other tests.
    const QtMessageHandler previous = qInstallMessageHandler(collectAnalyticsLog);
    QLoggingCategory::setFilterRules("NURV.analytics.debug=true");
    load();
    // The handler goes first and the pointer last, so a message logged in between never reaches a
    // collector that is half taken down.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("");
    analyticsLogLines = nullptr;
    ASSERT_TRUE(runtime->state.analyticsCurrentSnapshot) << runtime->state.statusMessage();

    // Three answers in one row: the dirty flag, whether the projected generation has caught up
    // with the source, and whether the source has counted at all. The last one matters because two
    // generations of 0 would also be equal.
    const std::string state = sqliteOnFile(
        "SELECT dirty, projected_generation = source_generation, source_generation > 0 FROM "
        "next_analytics_projection_state WHERE projection_key = 'business_analytics'");
    EXPECT_EQ(state, "0|1|1");
    EXPECT_NE(sqliteOnFile("SELECT COUNT(*) FROM next_analytics_daily"), "0");
    // The build's tables and trigger are the connection's own: none reaches
    // the file, and on the connection they are empty and the trigger gone.
    EXPECT_EQ(sqliteOnFile("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%\\_temp' ESCAPE '\\'"), "0");
    // Temporary tables are visible only on the connection that made them, so this part asks the
    // application's own connection and not the sqlite3 command.
    SqliteDatabase& db = *runtime->services.syncTransport.get().database().open();
    for (const char* table : {"_next_analytics_contributions_stage_temp", "_next_analytics_daily_stage_temp",
                              "_next_analytics_switch_command_temp"}) {
        const bool exists =
            db.queryOne("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?", {std::string(table)})
                .has_value();
        // A stage table may be kept for the next build or be gone; both are accepted, but a kept
        // one must hold no rows.
        if (exists) {
            EXPECT_EQ(db.queryValue("SELECT COUNT(*) FROM temp." + std::string(table)), Json(0)) << table;
        }
    }
    EXPECT_FALSE(db.queryOne("SELECT 1 FROM sqlite_temp_master WHERE name = 'trg_next_analytics_switch_command_temp'"));

    int rebuilds = 0;
    for (const std::string& line : lines) {
        // Counts first attempts made for this one reason. The row count at the end of the prefix
        // varies with the data and is left open.
        if (line.rfind("rebuild reason=ensure_ready attempt=1 source_rows=", 0) == 0) ++rebuilds;
    }
    // One load needs readiness once: zero would mean the projection was never built here, two that
    // the same data was projected again.
    EXPECT_EQ(rebuilds, 1);

    EntityCacheStore& store = runtime->services.entityCache.get();
    // No load follows this write, so the dirty mark read from the file must have been made by the
    // write itself and not by a later check.
    store.runEntityCacheTransaction([&store](SqliteDatabase& tx) {
        store.upsertEntityCacheRow(tx, std::nullopt, "b2", "bikes",
                                   Json{{"name", "Горный 2"}, {"status", "free"}, {"point_id", kTied}}, std::nullopt,
                                   "upsert");
    });
    EXPECT_EQ(sqliteOnFile("SELECT dirty, dirty_reason FROM next_analytics_projection_state WHERE projection_key = "
                           "'business_analytics'"),
              "1|shared_dependency:bikes");
}

TEST_F(AnalyticsSectionWiringTest, ALoadStartedMidLoadIsTheOnlyOneWritten) {
    // The first load is started but not awaited, so it is still under way when the period changes
    // below.
    StartedTask<void> first(section->loadAnalyticsSectionAwaited());
    // Moving the start back a day makes the two loads distinguishable: the first was asked for
    // January 1 alone, the second from December 31.
    runtime->state.analyticsPeriodFrom = QDate(2025, 12, 31);
    settleOnClock(clock, section->loadAnalyticsSectionAwaited());
    // The second load has ended by now. The clock's due work is run until the first ends too, so
    // that a late write by it would be counted before the checks.
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return first.done();
    }));
    // Two finished loads but one write: the overtaken load must drop its result, whichever of the
    // two ends last.
    EXPECT_EQ(snapshotWrites, 1);
    ASSERT_TRUE(runtime->state.analyticsCurrentSnapshot);
    // The date is compared in local time, as the period was chosen in calendar days.
    EXPECT_EQ(runtime->state.analyticsCurrentSnapshot->date_from->toLocal().toQDateTime().date(), QDate(2025, 12, 31));
}

TEST_F(AnalyticsSectionWiringTest, ThePeriodsListsAndLoadHoldEveryRentalAndRepairOfThePointNotOnlyTheLoadedPages) {
    // More closed rentals and repairs of the point in the day than the
    // workspace's first page of each holds: five minutes each from 01:00Z.
    constexpr int kSeeded = 80;
    EntityCacheStore& store = runtime->services.entityCache.get();
    store.runEntityCacheTransaction([&store](SqliteDatabase& tx) {
        const Instant first = *Instant::parseIso8601("2026-01-01T01:00:00Z");
        // Rentals run back to back without overlap. The last, i = 79, starts 395 minutes after
        // 01:00Z, at 07:35Z, and ends at 07:40Z, so the whole series stays within the day and
        // before the clock's 09:00Z.
        for (int i = 0; i < kSeeded; ++i) {
            const std::string start = (first + std::chrono::minutes(5 * i)).toIso8601();
            const std::string end = (first + std::chrono::minutes(5 * i + 5)).toIso8601();
            const std::string n = std::to_string(i);
            store.upsertEntityCacheRow(tx, std::nullopt, "rn-page-" + n, "rentals",
                                       Json{{"client_id", "c1"},
                                            {"status", "completed"},
                                            {"point_id", kTied},
                                            {"start_time", start},
                                            {"planned_end_time", end},
                                            {"closed_at", end},
                                            {"total_amount", 100},
                                            {"payment_method", "cash"},
                                            {"payment_status", "paid"},
                                            {"created_at", start}},
                                       std::nullopt, "upsert");
            // Each repair shares its times with the rental of the same number but has its own id
            // prefix, so the two series are counted apart.
            store.upsertEntityCacheRow(tx, std::nullopt, "rp-page-" + n, "repairs",
                                       Json{{"client_id", "c1"},
                                            {"status", "done"},
                                            {"point_id", kTied},
                                            {"total_amount", 50},
                                            {"payment_status", "paid"},
                                            {"created_at", start},
                                            {"closed_at", end}},
                                       std::nullopt, "upsert");
        }
    });
    // Rows written straight to the cache are not yet in the workspace lists; the refresh brings in
    // their first pages.
    settleOnClock(clock, runtime->lists.refreshFully());
    AppShellState& shell = runtime->state;
    // Preconditions of the test: if a first page ever held all 80 rows, the counts below would
    // agree even when a list used only the loaded page.
    ASSERT_LT(shell.lists.workspace.rentalList.size(), static_cast<std::size_t>(kSeeded));
    ASSERT_LT(shell.lists.workspace.repairs.size(), static_cast<std::size_t>(kSeeded));
    // The full refresh reads the login again.
    shell.session.loginRecord->role = "super_admin";
    const RentalPoint tied{2, "Тихая", std::string(kTied)};
    setAnalyticsPoint(shell, tied);
    load();
    ASSERT_TRUE(shell.analyticsCurrentSnapshot) << shell.statusMessage();
    // The 80 seeded rentals and the served one make 81; no repair was served, so repairs stay at
    // 80.
    EXPECT_EQ(shell.analyticsCurrentSnapshot->rental_count, kSeeded + 1);
    EXPECT_EQ(shell.analyticsCurrentSnapshot->repair_count, kSeeded);

    // The lists the drill-down shows and the load the panel computes, from
    // the inputs the section gives its screen.
    const AnalyticsScreenInputs in = analyticsScreenInputs(*runtime, nullptr, nullptr);
    const DrilldownLists lists =
        filterDrilldownLists(in.rentals, in.repairs, in.periodExpenses, tied, {in.from, in.to});
    // The drill-down and the snapshot get their rows by different paths, so equal counts show that
    // neither is cut to a page.
    EXPECT_EQ(static_cast<std::int64_t>(lists.rentals.size()), shell.analyticsCurrentSnapshot->rental_count);
    EXPECT_EQ(static_cast<std::int64_t>(lists.repairs.size()), shell.analyticsCurrentSnapshot->repair_count);
    std::vector<RentalRecord> atPoint;
    for (const RentalRecord& rental : in.rentals)
        if (drilldownPointMatches(rental.point_name, tied)) atPoint.push_back(rental);
    // One bike, with rentals narrowed to the point by name. The served rental contributes 120
    // minutes and the seeded ones 80 × 5 = 400, so 520 / 60, about 8.67 hours. Seeded rentals
    // between 05:00Z and 07:00Z overlap the served one and are still counted in full.
    const std::optional<FleetLoad> load = computeFleetLoad(in.from, in.to, 1, atPoint, clock.now());
    ASSERT_TRUE(load);
    // The served rental's two hours and the seeded five minutes each.
    EXPECT_DOUBLE_EQ(load->rented_hours, (120.0 + 5.0 * kSeeded) / 60.0);
}

TEST_F(AnalyticsSectionWiringTest, TheBankListsRefreshOnOpeningAndEveryFiveMinutes) {
    // Started before the load, so the five minutes run from the opening and not from the end of
    // the refreshes.
    section->startBankAccountsRefreshTimer();
    load();
    settleBanks();
    // Opening the section asks without forcing, while the timer's requests further down force a
    // refresh. The order, Sber before T-Bank, is part of the expectation.
    const std::vector<std::string> opening = {"GET /api/sber/accounts?refresh=false",
                                              "GET /api/tbank/accounts?refresh=false"};
    EXPECT_EQ(bankTargets(), opening);
    ASSERT_TRUE(runtime->state.tbankAccounts);
    EXPECT_EQ(runtime->state.tbankAccounts->accounts[0].displayNumber, "40702-tbank");
    // The list must also reach the database file, as the offline step at the end depends on a
    // cached copy.
    EXPECT_NE(appMetaOnFile(kTBusinessAccountsCacheKey).find("40702-tbank"), std::string::npos);

    // Forgets the opening requests, so the next comparison holds only what the timer sent.
    server.clearRequests();
    // Exactly the timer's interval on the fake clock, which yields one request for each bank.
    clock.advance(std::chrono::seconds(300));
    settleBanks();
    EXPECT_EQ(bankTargets(), (std::vector<std::string>{"GET /api/sber/accounts?refresh=true",
                                                       "GET /api/tbank/accounts?refresh=true"}));

    // Offline, an unforced refresh shows the cached lists, stale.
    server.stopListening();
    // The returned task is not awaited here; settleBanks waits for its end through the busy flag.
    static_cast<void>(section->bankAccounts().refreshTBusinessAccounts(false));
    settleBanks();
    ASSERT_TRUE(runtime->state.tbankAccounts);
    // The account number stays as before and only the stale mark changes, so a failed refresh
    // neither empties the list nor passes the old one off as current.
    EXPECT_TRUE(runtime->state.tbankAccounts->stale);
    EXPECT_EQ(runtime->state.tbankAccounts->accounts[0].displayNumber, "40702-tbank");
}

TEST_F(AnalyticsSectionWiringTest, ANonSuperAdministratorIsRefused) {
    // Replaces the role given in SetUp; everything else stays ready for a load, so the role alone
    // causes the refusal.
    runtime->state.session.loginRecord->role = "admin";
    load();
    EXPECT_FALSE(runtime->state.analyticsCurrentSnapshot);
    // A refusal must not leave the screen in its loading state.
    EXPECT_FALSE(runtime->state.analyticsLoading);
    EXPECT_EQ(runtime->state.statusMessage(), "Аналитика доступна только суперадминистратору");
    // The refusal also comes before the bank refreshes, so no account request leaves for a user
    // without access.
    EXPECT_TRUE(bankTargets().empty());
}

}  // namespace
}  // namespace nurv::testing

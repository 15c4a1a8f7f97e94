// The report cache of a real shell runtime over a main database file that a
// pull from the fake server filled: after sign-in's full refresh the cache
// holds the period's and today's snapshots, computed on the report worker;
// a refused point drawer is answered by one run without it.

#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/tasks/worker_tasks.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "server_answers/server_answers.h"
#include "session/records/device_session.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "seeded_workspace.h"
#include "services_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Checks the report snapshots of a shell whose local database is filled through the sync code. One
// fixture serves a day of rows from a fake pull feed; its test pulls them, signs in, refreshes the
// reports and compares December with today. The derived fixture moves the clock to May, ties the
// device to another point, writes that point's rows straight into the entity cache and has the
// server refuse its drawer. There the shell's drawer hook is run, and the log and the request
// count show how the cached answer was reached.
const char* const kPoint = "pt-tied";

// All rows share one change time, equal to the fixture's starting clock; the dates that matter to
// the reports are inside the payloads.
serving::FeedChange feedRow(const std::string& type, const std::string& id, Json payload) {
    serving::FeedChange change;
    change.entityType = type;
    change.entityId = id;
    change.payload = std::move(payload);
    change.changedAt = "2026-01-01T06:00:00Z";
    return change;
}

// Today is 2026-01-01 in Moscow (the fake clock stands at 09:00 there).
std::vector<serving::FeedChange> servedDay() {
    // The rows differ in pairs so that each counter can be told apart: one bike is free and one
    // rented, and one client registered today with a club card while the other registered in June
    // 2025.
    std::vector<serving::FeedChange> rows = {
        feedRow("rental_points", kPoint, {{"name", "Тихая"}}),
        feedRow("bikes", "b1",
                {{"name", "Горный 1"}, {"category", "Горные"}, {"status", "free"}, {"point_id", kPoint}}),
        feedRow("bikes", "b2",
                {{"name", "Горный 2"}, {"category", "Горные"}, {"status", "rented"}, {"point_id", kPoint}}),
        feedRow("clients", "c1",
                {{"full_name", "Анна Клиент"},
                 {"phone", "+79001110001"},
                 {"registration_point_id", kPoint},
                 {"created_at", "2026-01-01T07:00:00Z"},
                 {"club_card", true}}),
        feedRow("clients", "c2",
                {{"full_name", "Борис Клиент"},
                 {"phone", "+79001110002"},
                 {"registration_point_id", kPoint},
                 {"created_at", "2025-06-01T07:00:00Z"}}),
    };
    const char* const methods[] = {"cash", "card"};
    // The first turn gives client c1 bike b1 for 500 in cash, the second gives c2 bike b2 for 600
    // by card. Together they make today's 1100 of rental revenue, split by payment method.
    for (int n = 0; n < 2; ++n) {
        const std::string id = "rn-" + std::to_string(n + 1);
        rows.push_back(feedRow("rentals", id,
                               {{"client_id", n == 0 ? "c1" : "c2"},
                                {"status", "completed"},
                                {"point_id", kPoint},
                                {"start_time", "2026-01-01T05:00:00Z"},
                                {"planned_end_time", "2026-01-01T07:00:00Z"},
                                {"closed_at", "2026-01-01T07:00:00Z"},
                                {"total_amount", 500 + 100 * n},
                                {"payment_method", methods[n]},
                                {"payment_status", "paid"},
                                {"created_at", "2026-01-01T05:00:00Z"}}));
        // The item's price repeats the total of its rental, so a report that added both would show
        // 2200 instead of 1100.
        rows.push_back(feedRow("rental_items", "ri-" + std::to_string(n + 1),
                               {{"rental_id", id},
                                {"bike_id", n == 0 ? "b1" : "b2"},
                                {"price", 500 + 100 * n},
                                {"status", "returned"},
                                {"start_time", "2026-01-01T05:00:00Z"},
                                {"end_time", "2026-01-01T07:00:00Z"},
                                {"created_at", "2026-01-01T05:00:00Z"}}));
    }
    // The category decides where this income goes: it counts as part sales, apart from rentals,
    // and adds to the cash total.
    rows.push_back(feedRow("cash_operations", "co-1",
                           {{"type", "income"},
                            {"amount", 800},
                            {"payment_method", "cash"},
                            {"category", "Запчасти"},
                            {"point_id", kPoint},
                            {"date", "2026-01-01"},
                            {"created_at", "2026-01-01T06:30:00Z"}}));
    // An expense on the same day shows that spending is reported separately and does not lower the
    // income totals.
    rows.push_back(feedRow("cash_operations", "co-2",
                           {{"type", "expense"},
                            {"amount", 150},
                            {"payment_method", "cash"},
                            {"category", "Хозтовары"},
                            {"point_id", kPoint},
                            {"date", "2026-01-01"},
                            {"created_at", "2026-01-01T06:40:00Z"}}));
    return rows;
}

class ReportSnapshotWiringTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-01-01T06:00:00Z"));
        // The first pull gets the whole day and later ones get an empty page, so a repeated sync
        // does not receive the same rows again. The handler captures the fixture because the flag
        // has to outlive this call.
        server.route("GET", "/api/sync/pull", [this](const RecordedRequest&) {
            const bool first = !served;
            served = true;
            return FakeResponse::json(
                200, serving::feedPageAnswer(3, first ? servedDay() : std::vector<serving::FeedChange>{}));
        });
        server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
        runtime = std::make_unique<AppShellRuntime>(clock);
        // Both installations come before the services are initialized; the lambda keeps the cash
        // services alive for the report wiring.
        const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(*runtime);
        installReportSnapshots(
            *runtime, [cash] { return cash->sources(); }, &worker);
        AppShellServiceInputs in = inputs();
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        // The session names the same point as the served rows. It is written after initialize,
        // through the session store that the services provide.
        DeviceSession device;
        device.deviceId = "dev-1";
        device.deviceKey = "device-secret-1";
        device.pointId = kPoint;
        device.ownerUserId = "u-anna";
        runtime->services.authSessions.get().writeDeviceSession(device);
    }
    void TearDown() override {
        // Requests still running are ended before the runtime is destroyed, and the base fixture
        // is taken down last.
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    // The runtime is given this worker's address, so the worker stands first and is destroyed
    // after the runtime.
    PersistentWorkerClient worker{"test-interactive-report", dispatchWorkerTask};
    std::unique_ptr<AppShellRuntime> runtime;
    bool served = false;
};

// The order matters: the pull fills the file, sign-in sets the user and point, the period is
// chosen, and only then are the reports refreshed.
TEST_F(ReportSnapshotWiringTest, AfterSignInTheReportCacheHoldsThePeriodAndTodayFromTheSyncedFile) {
    const PullResult pulled = settleOnClock(clock, runtime->sync.pullChanges(NetworkBudget::withoutDeadline(), 200));
    // Without applied rows the figures below would be missing for a reason that has nothing to do
    // with reports, so the test stops here.
    ASSERT_GT(pulled.applied, 0);
    signInAtTiedPoint(clock, runtime->services.authSessions.get(), runtime->state);
    ReportCacheState& reports = runtime->state.lists.reports;
    // December ends the day before the served rows begin, so the period and today must give
    // different figures from one file.
    reports.periodFrom = *Instant::parseIso8601("2025-12-01T00:00:00");
    reports.periodTo = *Instant::parseIso8601("2025-12-31T00:00:00");
    StartedTask<void> refresh(runtime->lists.refreshReports(false));
    // The wait keeps running the clock's due work, since the refresh needs both that and the
    // worker's answer to finish.
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return refresh.done();
    }));
    refresh.result();
    // Both reports are dereferenced below, so a missing one has to end the test.
    ASSERT_TRUE(reports.periodReport);
    ASSERT_TRUE(reports.todayEveningReport);
    EXPECT_FALSE(reports.todayReportStale);

    // December: nothing happened but the clients and the fleet are there.
    const ReportSnapshot& december = *reports.periodReport;
    EXPECT_EQ(december.period_title, "Период");
    // The total is not limited by the period: c1 registered on 1 January and is still counted
    // here, while clients_added stays 0.
    EXPECT_EQ(december.clients_total, 2);
    EXPECT_EQ(december.clients_added, 0);
    EXPECT_EQ(december.rental_count, 0);
    EXPECT_EQ(december.inventory_total, 2);
    EXPECT_EQ(december.operator_name, "Анна Смирнова");

    const ReportSnapshot& today = *reports.todayEveningReport;
    EXPECT_EQ(today.clients_added, 1);
    EXPECT_EQ(today.club_cards, 1);
    EXPECT_EQ(today.rental_count, 2);
    EXPECT_DOUBLE_EQ(today.rental_revenue.roubles(), 1100);
    EXPECT_DOUBLE_EQ(today.part_sales.roubles(), 800);
    // Rentals and part sales together: 1100 + 800 = 1900, with the 150 of expenses left out.
    EXPECT_DOUBLE_EQ(today.income_total.roubles(), 1900);
    // The cash rental of 500 and the part sale of 800; the card rental makes up the remaining 600.
    EXPECT_DOUBLE_EQ(today.cash_income_total.roubles(), 1300);
    EXPECT_DOUBLE_EQ(today.card_income_total.roubles(), 600);
    EXPECT_DOUBLE_EQ(today.expense_total.roubles(), 150);
    EXPECT_EQ(today.inventory_free, 1);
    // The rows came from the server and nothing was changed locally, so no operation waits to be
    // sent.
    EXPECT_EQ(today.pending_operations, 0);
    // Read at the fake clock's time, in UTC.
    EXPECT_EQ(today.last_cache_at.rfind("2026-01-01T06:00:0", 0), 0U) << today.last_cache_at;
}

// The reports drawer at one point whose drawer the fake server refuses: the
// first run asks for it, fails and is logged once; a second run, without
// reconciliation and without asking the server, gives the figures.
const char* const kFallbackPoint = "b1b1b1b1-0000-4000-8000-000000000007";
const char* const kFailureLine = "report drawer refresh failed for ";

// Reuses the base fixture's runtime, worker and TearDown, but does not pull: its figures come from
// rows written to the cache in SetUp.
class ReportDrawerFallbackWiringTest : public ReportSnapshotWiringTest {
protected:
    void SetUp() override {
        ReportSnapshotWiringTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-05-01T09:00:00Z"));
        // Notes the request count at the moment the failure is logged. Later requests raise the
        // server's count but not this one, which is what the last check compares.
        runtime->state.session.appendDebugLog = [this](const std::string& line) {
            log.push_back(line);
            if (line.rfind(kFailureLine, 0) == 0) askedBeforeFallback = server.requestCount(drawerPath());
        };
        // Changes the session stored by the base fixture, so the device id, key and owner stay as
        // they were. It is dereferenced at once and relies on the base SetUp having written it.
        DeviceSession device = *runtime->services.authSessions.get().loadDeviceSession();
        device.pointId = kFallbackPoint;
        device.savedAt = clock.now();
        runtime->services.authSessions.get().writeDeviceSession(device);
        EntityCacheStore& store = runtime->services.entityCache.get();
        // One transaction stores the point and a cash income of 700 in the part sales category, so
        // the same 700 is expected both as part sales and as cash income.
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            store.upsertEntityCacheRow(db, "2026-05-01T08:00:00Z", kFallbackPoint, "rental_points",
                                       {{"name", "Заречье"}}, 1);
            store.upsertEntityCacheRow(db, "2026-05-01T08:00:00Z", "co-1", "cash_operations",
                                       {{"type", "income"},
                                        {"amount", 700},
                                        {"payment_method", "cash"},
                                        {"category", "Запчасти"},
                                        {"point_id", kFallbackPoint},
                                        {"date", "2026-05-01"},
                                        {"created_at", "2026-05-01T08:30:00Z"}},
                                       1);
        });
        // The refusal is in place before sign-in, so no drawer request can get a different answer.
        server.route("GET", drawerPath(), FakeResponse::json(503, Json{{"error", "unavailable"}}));
        signInAtTiedPoint(clock, runtime->services.authSessions.get(), runtime->state);
        // The string id links this selected point to the cached rows and the refused route; 7 is
        // its numeric id in the shell.
        const RentalPoint point{7, "Заречье", std::string(kFallbackPoint)};
        runtime->state.points = {point};
        runtime->state.selectedPoint = point;
        // Set after sign-in, so these values are the ones in force when the drawer is asked for.
        runtime->state.session.deviceRegistered = true;
        runtime->state.session.deviceScopeAllPoints = true;
    }
    static std::string drawerPath() { return std::string("/api/cash/drawer/") + kFallbackPoint; }
    // Keeps just the lines that begin with the prefix; other log lines do not affect the count of
    // failures.
    std::vector<std::string> failureLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log) {
            if (line.rfind(kFailureLine, 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::string> log;
    // Remains 0 if no failure is logged, which the check for at least one request would catch.
    std::size_t askedBeforeFallback = 0;
};

TEST_F(ReportDrawerFallbackWiringTest, ARefusedDrawerIsLoggedOnceAndTheSecondRunAsksNothing) {
    // A single call to the hook covers both the refused run and the one that follows it.
    StartedTask<ReportSnapshot> refresh(runtime->state.sectionHooks.currentReportDrawer());
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return refresh.done();
    }));
    const ReportSnapshot snapshot = refresh.result();
    EXPECT_EQ(snapshot.point_name, "Заречье");
    EXPECT_DOUBLE_EQ(snapshot.part_sales.roubles(), 700);  // the cache's figures
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 700);
    EXPECT_EQ(snapshot.operator_name, "Анна Смирнова");
    const std::vector<std::string> lines = failureLines();
    // Guards the access to lines[0] and also proves that the second run logged no failure of its
    // own.
    ASSERT_EQ(lines.size(), 1U);
    const std::string head = "report drawer refresh failed for Заречье; using cache: ";
    EXPECT_EQ(lines[0].rfind(head, 0), 0U) << lines[0];
    EXPECT_GT(lines[0].size(), head.size());  // the failure's text follows
    // The first run asked the server; the second one did not.
    EXPECT_GE(askedBeforeFallback, 1U);
    // Equal counts mean that no drawer request arrived after the failure was logged.
    EXPECT_EQ(server.requestCount(drawerPath()), askedBeforeFallback);
}

}  // namespace
}  // namespace nurv::testing

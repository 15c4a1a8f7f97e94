// The legacy backend's workspace reload through a real runtime with the
// report snapshots installed: both drawers come from the legacy caches (the
// home one for today); shifts left open on an earlier day are closed, by the
// reload and by the day-end close at 23:59:05, down to the legacy cache and
// its queued operations.

#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/tasks/worker_tasks.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shell/session/shift_auto_close_timer.h"
#include "shell/state/app_shell_runtime.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "support/async_test.h"
#include "support/clock_drive.h"

namespace nurv::testing {
namespace legacy_report_drawers_wiring_test {

using namespace std::chrono_literals;

// Runs a shell on the legacy backend and checks what a workspace reload and the day-end close do,
// from SQLite rows up to the report figures. The fixture starts a runtime at a fixed fake time,
// installs the cash shift services and then the report snapshots that take their sources from
// them, and stops if another backend was chosen. Tests put rows straight into the cache tables,
// then either call the reload or move the fake clock to the close. Results are read from the
// database, the runtime's lists and the captured log.
class LegacyReportDrawersWiringTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T09:00:00Z"));
        runtime = std::make_unique<AppShellRuntime>(clock);
        // Set before initialization, so lines logged while the runtime starts are kept too.
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        // These sources replace the config that came with inputs(): the URL leads to the fake
        // server and the environment entry selects the legacy backend.
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.workingFolder = "/nonexistent-nurv-config";
        sources.environment["KARISTO_BACKEND"] = "legacy";
        in.services.config = BackendConfig(sources);
        settleOnClock(clock, runtime->initialize(std::move(in)));
        // Fatal on purpose: with another backend the legacy caches seeded by the tests would say
        // nothing about the code under test.
        ASSERT_EQ(runtime->state.backend, BackendKind::legacy);
        const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(*runtime);
        // The lambda holds a shared_ptr, so the cash services live as long as the report wiring
        // can ask for their sources. The worker is passed as a plain pointer and must outlive the
        // runtime.
        installReportSnapshots(
            *runtime, [cash] { return cash->sources(); }, &worker);
    }
    void TearDown() override {
        // Requests are ended while the runtime still exists, and the runtime goes before the base
        // fixture takes down what it was built on.
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }
    // One row with the given columns, stamped cached_at when the table has it.
    void seed(const std::string& table, Json columns) {
        // The columns come from the table itself, so one helper serves tables with and without
        // cached_at. Where the column exists, the fixed stamp replaces a value given by the
        // caller.
        const std::vector<std::string> known = db().tableColumns(table);
        if (std::find(known.begin(), known.end(), "cached_at") != known.end()) columns["cached_at"] = "2025-05-01";
        std::string names, marks;
        SqlParams values;
        // Names, marks and values grow in the same pass, which keeps each value under its own
        // column: {id, name} gives "id, name" and "?, ?". Pass at least one column, since an empty
        // object without cached_at would give an INSERT that SQLite rejects.
        for (const auto& item : columns.items()) {
            names += (names.empty() ? "" : ", ") + item.key();
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(item.value());
        }
        // SQLite can bind values but not identifiers, so the table and column names are joined
        // into the text and have to be literals from the tests.
        db().execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
    }

    // Declared before the runtime, so it is destroyed after it, even if TearDown has not reset the
    // runtime.
    PersistentWorkerClient worker{"test-legacy-drawers", dispatchWorkerTask};
    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
};

// One cash income of 100 is dated today and one card income of 200 is dated 20 May. Today's drawer
// must therefore show 100, and the all-time drawer 100 + 200 = 300.
TEST_F(LegacyReportDrawersWiringTest, TheReloadFillsBothDrawersFromTheLegacyCaches) {
    seed("points", {{"id", 1}, {"name", "Центр"}});
    seed("employees_cache", {{"id", 7}, {"name", "Кассир"}, {"point_id", 1}, {"point_name", "Центр"}});
    seed("users_cache", {{"id", 2}, {"username", "kassa"}, {"role", "cashier"}, {"employee_id", 7}});
    seed("income_cache", {{"id", 70},
                          {"amount", 100.0},
                          {"point_name", "Центр"},
                          {"date", "2025-06-01"},
                          {"payment_type", "Наличные"},
                          {"category", "Прокат"}});
    seed("income_cache", {{"id", 71},
                          {"amount", 200.0},
                          {"point_name", "Центр"},
                          {"date", "2025-05-20"},
                          {"payment_type", "Карта"},
                          {"category", "Прокат"}});
    // Dated the day before the fake clock's 1 June, this shift serves two checks: it counts as
    // active in the drawer and is then closed as stale by the same reload.
    seed("shifts_cache",
         {{"id", 80}, {"employee_id", 7}, {"status", "active"}, {"point_name", "Центр"}, {"date", "2025-05-31"}});
    // The login's id and employeeId repeat the seeded user 2 and employee 7, who also holds the
    // open shift.
    LoginRecord login;
    login.id = 2;
    login.login = "kassa";
    login.role = "cashier";
    login.employeeId = 7;
    runtime->state.session.loginRecord = login;

    settleOnClock(clock, runtime->state.reloadSteps.reloadLegacyWorkspace(true));
    // Looks for a skipped refresh in the log first, so the failure prints the logged line and not
    // just an empty drawer.
    for (const std::string& line : log) EXPECT_EQ(line.find("report refresh skipped"), std::string::npos) << line;

    const ReportCacheState& reports = runtime->lists.reportCache();
    // Stops the test if the report is absent, because the checks below dereference it.
    ASSERT_TRUE(reports.todayEveningReport);
    EXPECT_EQ(reports.todayEveningReport->period_title, "Сегодня");
    EXPECT_DOUBLE_EQ(reports.todayEveningReport->income_total.roubles(), 100);
    EXPECT_DOUBLE_EQ(reports.todayEveningReport->cash_income_total.roubles(), 100);
    EXPECT_EQ(reports.todayEveningReport->active_shifts, 1);  // not limited to today
    ASSERT_TRUE(reports.periodReport);
    EXPECT_EQ(reports.periodReport->period_title, "Все время");
    EXPECT_DOUBLE_EQ(reports.periodReport->income_total.roubles(), 300);
    // Comes from income 71 alone; the 100 paid in cash must not be counted as card money.
    EXPECT_DOUBLE_EQ(reports.periodReport->card_income_total.roubles(), 200);
    EXPECT_EQ(reports.periodReport->point_name, reports.todayEveningReport->point_name);
    EXPECT_EQ(runtime->state.legacyLists.pointCash.incomes.size(), 2u);
    // The shift of 31 May was closed as stale after the drawers were read,
    // and the second cash pass shows it closed.
    ASSERT_EQ(runtime->state.legacyLists.shifts.size(), 1u);
    EXPECT_EQ(runtime->state.legacyLists.shifts.front().status, "completed");
}

// The day-end close at 23:59:05 local time on the shell's timer.
class LegacyDayEndShiftCloseTest : public LegacyReportDrawersWiringTest {
protected:
    // The base fixture starts the runtime in the morning; the clock then moves to five seconds
    // before the close. The timer is armed last, when the clock, the device id and the rows are in
    // place.
    void SetUp() override {
        LegacyReportDrawersWiringTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T23:59:00"));
        runtime->state.setMounted(true);
        // The unsent-shift test queues its creation under this same device id.
        runtime->state.legacyDeviceId = "desk-1";
        seed("points", {{"id", 1}, {"name", "Центр"}});
        // Delivered and left open yesterday, with 1500 expected in the drawer.
        seed("shifts_cache", {{"id", 81},
                              {"employee_id", 7},
                              {"status", "active"},
                              {"point_name", "Центр"},
                              {"date", "2025-05-31"},
                              {"started_at", "2025-05-31T09:00:00"},
                              {"cash_start", 500.0},
                              {"cash_expected", 1500.0}});
        // Today's open shift.
        seed("shifts_cache",
             {{"id", 82}, {"employee_id", 7}, {"status", "Active "}, {"point_name", "Центр"}, {"date", "2025-06-01"}});
        // Already closed the day before.
        seed("shifts_cache", {{"id", 83},
                              {"employee_id", 7},
                              {"status", "completed"},
                              {"point_name", "Центр"},
                              {"date", "2025-05-30"},
                              {"cash_end", 900.0}});
        // Taken after the setup, so a test can check how many notices were added whatever the
        // starting count was.
        notices = runtime->state.session.statusNoticeCounter;
        scheduleShiftAutoCloseNotice(runtime->state, legacyDayEndShiftClose(*runtime));
    }
    Json shiftRow(int id) {
        // Dereferenced without a check, so the id must be present in shifts_cache.
        return *db().queryOne(
            "SELECT status, completed_at, cash_end, is_cash_closed, local_state FROM shifts_cache WHERE id = ?", {id});
    }
    // The queued operations for the legacy server's shifts table.
    std::vector<Json> queuedShiftOperations() {
        // The query sets no order, so a caller may index the result only after checking that it
        // holds a single row.
        return db().query(
            "SELECT operation_type, payload_json, status FROM outbox_operations WHERE table_name = 'shifts'");
    }
    std::int64_t notices = 0;
};

// Stops one second short of the close to show that nothing happens early, then takes the last
// second. Of the three seeded shifts only 81 is both open and from an earlier day.
TEST_F(LegacyDayEndShiftCloseTest, AShiftOfAnEarlierDayIsClosedWithItsExpectedCashAndQueued) {
    passOnClock(clock, 4s);
    EXPECT_EQ(shiftRow(81)["status"], Json("active"));
    passOnClock(clock, 1s);  // 23:59:05

    const Json closed = shiftRow(81);
    EXPECT_EQ(closed["status"], Json("completed"));
    // The shift ends at 23:59:00 local time on its own day, 31 May, not at the moment of the close
    // on 1 June. The stored text is in UTC, so the expected value is converted as well.
    EXPECT_EQ(closed["completed_at"], Json(Instant::parseIso8601("2025-05-31T23:59:00")->toUtc().toIso8601()));
    // Compared as Money, so the floating-point column is checked to the kopeck: 1500 roubles are
    // 150000 kopecks.
    EXPECT_EQ(Money::fromRoubles(closed["cash_end"].get<double>()), Money::fromKopecks(150000));
    EXPECT_EQ(closed["is_cash_closed"], Json(1));
    EXPECT_EQ(closed["local_state"], Json("pending_patch"));
    EXPECT_EQ(shiftRow(82)["status"], Json("Active "));  // today's shift stays open
    // A shift that is already completed keeps its counted cash.
    EXPECT_EQ(shiftRow(83)["cash_end"], Json(900.0));

    const std::vector<Json> queued = queuedShiftOperations();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]["operation_type"], Json("table.patch"));
    EXPECT_EQ(queued[0]["status"], Json("Pending"));
    // The payload is stored as JSON text inside the row, so it is parsed before its fields can be
    // checked.
    const Json payload = Json::parse(queued[0]["payload_json"].get<std::string>());
    EXPECT_EQ(payload["id"], Json(81));
    EXPECT_EQ(payload["status"], Json("completed"));
    EXPECT_EQ(Money::fromRoubles(payload["cash_end"].get<double>()), Money::fromKopecks(150000));

    // The workspace was reloaded and the notice counts the one shift.
    EXPECT_EQ(runtime->state.session.statusNoticeCounter, notices + 1);
    EXPECT_EQ(runtime->state.session.statusNotice, "Автоматически закрыто смен: 1");
    ASSERT_EQ(runtime->state.legacyLists.shifts.size(), 3u);
    for (const EmployeeShiftRecord& shift : runtime->state.legacyLists.shifts) {
        // Picked by id, so the check does not depend on the order of the reloaded list.
        if (shift.id == 81) {
            EXPECT_EQ(shift.status, "completed");
        }
    }
    EXPECT_TRUE(runtime->state.shiftAutoCloseTimer.active());  // armed for the next day
}

// The attempt at 23:59:05 finds the shell busy and moves to 00:00:05, which is busy too and moves
// to 00:01:05. With the flag cleared at 00:00:05, 59 seconds reach 00:01:04 with the shift still
// open, and one more second closes it.
TEST_F(LegacyDayEndShiftCloseTest, ABusyShellPutsTheCloseOffSixtySecondsAtATime) {
    runtime->state.busy = true;
    passOnClock(clock, 5s);
    passOnClock(clock, 60s);
    EXPECT_EQ(shiftRow(81)["status"], Json("active"));
    EXPECT_TRUE(queuedShiftOperations().empty());
    runtime->state.busy = false;
    passOnClock(clock, 59s);
    EXPECT_EQ(shiftRow(81)["status"], Json("active"));
    passOnClock(clock, 1s);
    EXPECT_EQ(shiftRow(81)["status"], Json("completed"));
    // At 00:01:05 the shift of 1 June is a day old as well.
    EXPECT_EQ(shiftRow(82)["status"], Json("completed"));
    // Shifts 81 and 82 are counted, and 83 is not, being completed before. Shift 82 was stored as
    // "Active ", so an open status is recognised despite its capital letter and trailing space.
    EXPECT_EQ(runtime->state.session.statusNotice, "Автоматически закрыто смен: 2");
    EXPECT_EQ(queuedShiftOperations().size(), 2u);
}

// Removing 81 and 83 leaves today's shift 82, which is not due yet, so the new row is the single
// one to close.
TEST_F(LegacyDayEndShiftCloseTest, AShiftNotYetSentTakesTheCloseIntoItsQueuedCreation) {
    db().execute("DELETE FROM shifts_cache WHERE id IN (81, 83)");
    seed("shifts_cache", {{"id", -5},
                          {"employee_id", 7},
                          {"status", "active"},
                          {"point_name", "Центр"},
                          {"date", "2025-05-31"},
                          {"cash_expected", 300.0},
                          {"local_shift_id", "shift-local-5"},
                          {"local_state", "pending_create"}});
    // local_ref repeats the row's local_shift_id; this shared value ties the queued creation to
    // the cached shift.
    insertLegacyOutboxOperation(db(), clock, "desk-1", "table.create",
                                Json{{"local_ref", "shift-local-5"}, {"status", "active"}}, std::nullopt, "shifts");
    passOnClock(clock, 5s);

    EXPECT_EQ(shiftRow(-5)["status"], Json("completed"));
    // The state must not turn into pending_patch, because the creation itself is still waiting to
    // be sent.
    EXPECT_EQ(shiftRow(-5)["local_state"], Json("pending_create"));
    const std::vector<Json> queued = queuedShiftOperations();
    ASSERT_EQ(queued.size(), 1u);  // no patch of a row the server does not hold
    EXPECT_EQ(queued[0]["operation_type"], Json("table.create"));
    const Json payload = Json::parse(queued[0]["payload_json"].get<std::string>());
    EXPECT_EQ(payload["status"], Json("completed"));
    // The expected 300 roubles become the closing cash, written into the creation's own payload.
    EXPECT_EQ(Money::fromRoubles(payload["cash_end"].get<double>()), Money::fromKopecks(30000));
}

}  // namespace legacy_report_drawers_wiring_test
}  // namespace nurv::testing

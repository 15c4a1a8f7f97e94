// The legacy backend's workspace reload through a real runtime with the
// report snapshots installed: both drawers come from the legacy caches (the
// home one for today), and no shift closed as stale means no second cash
// pass.

#include "analytics/screens/report_snapshot_wiring.h"

#include "analytics/tasks/worker_tasks.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace legacy_report_drawers_wiring_test {

class LegacyReportDrawersWiringTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2025-06-01T09:00:00Z"));
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.workingFolder = "/nonexistent-nurv-config";
        sources.environment["KARISTO_BACKEND"] = "legacy";
        in.services.config = BackendConfig(sources);
        settleOnClock(clock, runtime->initialize(std::move(in)));
        ASSERT_EQ(runtime->state.backend, BackendKind::legacy);
        const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(*runtime);
        installReportSnapshots(
            *runtime, [cash] { return cash->sources(); }, &worker);
    }
    void TearDown() override {
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }
    // One row with the given columns, stamped cached_at when the table has it.
    void seed(const std::string& table, Json columns) {
        const std::vector<std::string> known = db().tableColumns(table);
        if (std::find(known.begin(), known.end(), "cached_at") != known.end()) columns["cached_at"] = "2025-05-01";
        std::string names, marks;
        SqlParams values;
        for (const auto& item : columns.items()) {
            names += (names.empty() ? "" : ", ") + item.key();
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(item.value());
        }
        db().execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
    }

    PersistentWorkerClient worker{"test-legacy-drawers", dispatchWorkerTask};
    std::unique_ptr<AppShellRuntime> runtime;
    std::vector<std::string> log;
};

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
    seed("shifts_cache",
         {{"id", 80}, {"employee_id", 7}, {"status", "active"}, {"point_name", "Центр"}, {"date", "2025-05-31"}});
    LoginRecord login;
    login.id = 2;
    login.login = "kassa";
    login.role = "cashier";
    login.employeeId = 7;
    runtime->state.session.loginRecord = login;

    settleOnClock(clock, runtime->state.reloadSteps.reloadLegacyWorkspace(true));
    for (const std::string& line : log) EXPECT_EQ(line.find("report refresh skipped"), std::string::npos) << line;

    const ReportCacheState& reports = runtime->lists.reportCache();
    ASSERT_TRUE(reports.todayEveningReport);
    EXPECT_EQ(reports.todayEveningReport->period_title, "Сегодня");
    EXPECT_DOUBLE_EQ(reports.todayEveningReport->income_total, 100);
    EXPECT_DOUBLE_EQ(reports.todayEveningReport->cash_income_total, 100);
    EXPECT_EQ(reports.todayEveningReport->active_shifts, 1);  // not limited to today
    ASSERT_TRUE(reports.periodReport);
    EXPECT_EQ(reports.periodReport->period_title, "Все время");
    EXPECT_DOUBLE_EQ(reports.periodReport->income_total, 300);
    EXPECT_DOUBLE_EQ(reports.periodReport->card_income_total, 200);
    EXPECT_EQ(reports.periodReport->point_name, reports.todayEveningReport->point_name);
    // No stale shift closed: the cash lists were read once.
    EXPECT_EQ(runtime->state.legacyLists.pointCash.incomes.size(), 2u);
}

TEST_F(LegacyReportDrawersWiringTest, TheDayEndCloseClosesNoShiftAndReloadsNothing) {
    seed("shifts_cache",
         {{"id", 81}, {"employee_id", 7}, {"status", "active"}, {"point_name", "Центр"}, {"date", "2025-05-30"}});
    const std::int64_t notices = runtime->state.session.statusNoticeCounter;
    const auto generation = runtime->state.workspaceListsGeneration;
    settleOnClock(clock, legacyDayEndShiftClose(*runtime)());
    EXPECT_EQ(runtime->state.session.statusNoticeCounter, notices);
    EXPECT_EQ(runtime->state.workspaceListsGeneration, generation);
    EXPECT_EQ(db().queryValue("SELECT status FROM shifts_cache WHERE id = 81"), Json("active"));
}

}  // namespace legacy_report_drawers_wiring_test
}  // namespace nurv::testing

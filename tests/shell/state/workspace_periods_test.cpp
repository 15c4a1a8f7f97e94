#include "shell/state/workspace_periods.h"

#include "core/database/ui_preference_store.h"
#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

class WorkspacePeriodsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
        store->bindPreferenceUser("u1");
        shell.sectionHooks.loadAnalyticsSection = [this] {
            loads.emplace_back(shell.analyticsPeriodFrom, shell.analyticsPeriodTo);
        };
    }
    void TearDown() override {
        store.reset();
        database.reset();
        TempDirTest::TearDown();
    }

    FakeClock clock;
    AppShellState shell{clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    std::vector<std::pair<std::optional<QDate>, std::optional<QDate>>> loads;
};

TEST_F(WorkspacePeriodsTest, TheAnalyticsPeriodIsOrderedKeptAndLoaded) {
    struct Case {
        std::optional<QDate> from, to;
        std::optional<QDate> shownFrom, shownTo;
        std::string keptFrom, keptTo;
    };
    const std::vector<Case> cases = {
        {QDate(2026, 6, 16), QDate(2026, 6, 10), QDate(2026, 6, 10), QDate(2026, 6, 16), "2026-06-10", "2026-06-16"},
        {QDate(2026, 6, 10), std::nullopt, QDate(2026, 6, 10), std::nullopt, "2026-06-10", ""},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        loads.clear();
        setAnalyticsPeriod(shell, store.get(), c.from, c.to);
        EXPECT_EQ(shell.analyticsPeriodFrom, c.shownFrom);
        EXPECT_EQ(shell.analyticsPeriodTo, c.shownTo);
        EXPECT_EQ(shell.workspace.analyticsDateFrom, c.shownFrom);
        EXPECT_EQ(store->readListFilterValue("analytics.date.from"), c.keptFrom);
        EXPECT_EQ(store->readListFilterValue("analytics.date.to"), c.keptTo);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].first, c.shownFrom);
    }
    // With the preferences off the period still applies.
    setAnalyticsPeriod(shell, nullptr, QDate(2026, 1, 2), QDate(2026, 1, 1));
    EXPECT_EQ(shell.analyticsPeriodFrom, QDate(2026, 1, 1));
    EXPECT_EQ(store->readListFilterValue("analytics.date.from"), "");
}

TEST_F(WorkspacePeriodsTest, AChosenReportPeriodMarksTheShellBusy) {
    applyReportPeriodSelection(shell, QDate(2026, 5, 1), QDate(2026, 5, 31));
    EXPECT_EQ(shell.reportPeriodFrom, QDate(2026, 5, 1));
    EXPECT_EQ(shell.workspace.reportsDateTo, QDate(2026, 5, 31));
    ASSERT_TRUE(shell.lists.reports.periodFrom);
    EXPECT_EQ(shell.lists.reports.periodFrom->toQDateTime().date(), QDate(2026, 5, 1));
    EXPECT_TRUE(shell.reportPeriodChosen);
    EXPECT_TRUE(shell.busy);
}

}  // namespace
}  // namespace nurv::testing

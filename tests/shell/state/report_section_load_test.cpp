// Opening the reports section loads the period's report once: today's
// period sets both reports and clears the refresh flag, another day (or a
// missing end) keeps the flag, a period changed during the load is loaded in
// its turn, and a busy shell loads nothing and leaves the load it runs
// current.

#include "shell/state/report_section_load.h"

#include "cache/lists/report_cache_refresh.h"
#include "core/async/async_completion.h"
#include "shell/state/app_shell_runtime.h"

#include "services_fixture.h"

#include <chrono>
#include <memory>

namespace nurv::testing {
namespace {

QCoro::Task<ReportSnapshot> reportNamed(std::string title) {
    ReportSnapshot snapshot;
    snapshot.period_title = std::move(title);
    co_return snapshot;
}

QCoro::Task<ReportSnapshot> reportWhenReleased(Completion<void> release, int* calls) {
    ++*calls;
    co_await release;
    ReportSnapshot snapshot;
    snapshot.period_title = "позже";
    co_return snapshot;
}

class ReportSectionLoadTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-03-05T09:00:00Z"));
        runtime = std::make_unique<AppShellRuntime>(clock);
    }
    void TearDown() override {
        endRequestsInFlight();
        runtime.reset();
        AppShellServicesTest::TearDown();
    }
    ReportCacheState& cache() { return runtime->lists.reportCache(); }
    ReportSectionLoad loadOf(std::function<QCoro::Task<ReportSnapshot>()> report) {
        ReportSectionLoad load;
        load.shell = &runtime->state;
        load.reports = &runtime->lists;
        load.clock = &clock;
        load.currentReport = std::move(report);
        return load;
    }

    std::unique_ptr<AppShellRuntime> runtime;
};

TEST_F(ReportSectionLoadTest, TodayOtherDayAndMissingEnd) {
    const Instant today = startOfToday(clock);
    struct Case {
        const char* what;
        std::optional<Instant> from;
        std::optional<Instant> to;
        bool today;
    } cases[] = {
        {"today", today, today + std::chrono::hours(20), true},
        {"another day", today - std::chrono::hours(24), today, false},
        {"no end", today, std::nullopt, false},
    };
    for (const Case& c : cases) {
        cache() = ReportCacheState{};
        cache().periodFrom = c.from;
        cache().periodTo = c.to;
        const std::int64_t counter = runtime->state.statusChangeCount();
        settleOnClock(clock, loadReportsOnSectionOpen(loadOf([] { return reportNamed("период"); })));
        ASSERT_TRUE(cache().periodReport.has_value()) << c.what;
        EXPECT_EQ(cache().periodReport->period_title, "период") << c.what;
        EXPECT_EQ(cache().todayEveningReport.has_value(), c.today) << c.what;
        EXPECT_EQ(cache().todayReportStale, !c.today) << c.what;
        EXPECT_EQ(cache().reportLoadGeneration, 1) << c.what;
        EXPECT_EQ(runtime->state.statusMessage(), kReportLoadedNotice) << c.what;
        EXPECT_EQ(runtime->state.statusChangeCount(), counter + 1) << c.what;
    }
}

// A period changed during the load, with no newer load started, is loaded
// in its turn; a newer load started meanwhile is left to store its own.
TEST_F(ReportSectionLoadTest, APeriodChangedDuringTheLoadIsLoadedInItsTurn) {
    const std::optional<Instant> weekAgo = startOfToday(clock) - std::chrono::hours(24 * 7);
    for (const bool newerLoad : {false, true}) {
        cache() = ReportCacheState{};
        cache().periodFrom = startOfToday(clock);
        cache().periodTo = startOfToday(clock);
        Completion<void> release;
        int calls = 0;
        const std::int64_t notices = runtime->state.statusChangeCount();
        StartedTask<void> load(loadReportsOnSectionOpen(loadOf([&] { return reportWhenReleased(release, &calls); })));
        ASSERT_EQ(calls, 1);
        cache().periodFrom = weekAgo;
        if (newerLoad) ++cache().reportLoadGeneration;
        release.setValue();
        ASSERT_TRUE(spinUntil([&] { return load.done(); }));
        EXPECT_EQ(calls, newerLoad ? 1 : 2) << newerLoad;
        EXPECT_EQ(cache().periodReport.has_value(), !newerLoad) << newerLoad;
        EXPECT_FALSE(cache().todayEveningReport.has_value()) << newerLoad;
        EXPECT_TRUE(cache().todayReportStale) << newerLoad;
        EXPECT_EQ(runtime->state.statusChangeCount() > notices, !newerLoad) << newerLoad;
        if (!newerLoad) {
            EXPECT_EQ(runtime->state.statusMessage(), kReportLoadedNotice);
        }
        EXPECT_EQ(cache().periodFrom, weekAgo);
    }
}

// A busy shell loads nothing, and the load that keeps it busy (the
// sign-in's, which builds the report too) stays the current one: its report
// is kept, and without one the section tells of no failed load.
TEST_F(ReportSectionLoadTest, ABusyShellLoadsNothingAndLeavesTheRunningLoadCurrent) {
    runtime->state.busy = true;
    cache().reportLoadGeneration = 4;
    int calls = 0;
    Completion<void> release;
    settleOnClock(clock, loadReportsOnSectionOpen(loadOf([&] { return reportWhenReleased(release, &calls); })));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(cache().periodReport.has_value());
    EXPECT_EQ(cache().reportLoadGeneration, 4);
    EXPECT_FALSE(cache().periodReportLoadTried);
}

}  // namespace
}  // namespace nurv::testing

/*
 * Checks two things: that a report snapshot survives the trip to its map form and back, and how a
 * refresh fills the cached reports. The refresh takes the period and point from a fake shell,
 * awaits the shell's builds and writes the results into the shell's report state. A generation
 * number in that state tells a run whether a newer one has started. Tests act from inside a build
 * to overtake a run, move its scope or make it fail, then look at what was stored, logged and
 * redrawn.
 */
#include "cache/lists/report_cache_refresh.h"
#include "cache/lists/report_snapshot.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cache_fixture.h"
#include "recording_workspace_shell.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;

TEST(ReportSnapshotMapTest, TheMapFormCarriesEveryFieldBack) {
    ReportSnapshot snapshot;
    snapshot.point_name = "Набережная";
    snapshot.date_from = Instant::parseIso8601("2026-03-01T00:00:00Z");
    snapshot.clients_total = 12;
    snapshot.rental_revenue = Money::fromRoubles(1200.5);
    // The second line, with no name and no money, must survive the trip too: empty rows are not
    // dropped.
    snapshot.payroll_advance_lines = {{"Иван", Money::fromRoubles(500)}, {"", Money()}};
    snapshot.category_loads = {{"Горные", 4, 62.5, 37.5, 30, 18}};
    snapshot.last_cache_at = "2026-03-02T10:00:00Z";
    const Json map = reportSnapshotToMap(snapshot);
    // Fields left at their defaults are written as well, so the count covers the whole snapshot
    // and changes when a key is added or removed.
    EXPECT_EQ(map.size(), 60u);
    EXPECT_TRUE(map.at("date_to").is_null());
    // Instants are written with milliseconds, so the text differs from the one parsed above
    // although the instant is the same.
    EXPECT_EQ(map.at("date_from"), "2026-03-01T00:00:00.000Z");
    // Rows are stored as arrays, so a value is known by its position, and money is a plain number
    // of roubles.
    EXPECT_EQ(map.at("payroll_advance_lines"), Json::parse(R"([["Иван", 500.0], ["", 0.0]])"));
    EXPECT_EQ(map.at("category_loads"), Json::parse(R"([["Горные", 4, 62.5, 37.5, 30.0, 18.0]])"));
    EXPECT_EQ(reportSnapshotFromMap(map), snapshot);
}

TEST(ReportSnapshotMapTest, ReadsBackLeniently) {
    // Numbers may come as text, with a decimal comma: "1200,5" reads as 1200.5 and "7" as 7. Text
    // that is no number gives 0, and an empty or unreadable date gives no date.
    const ReportSnapshot read = reportSnapshotFromMap(Json::parse(R"({
        "rental_revenue": "1200,5", "clients_total": "abc", "club_cards": "7", "deposit_held": "x",
        "date_from": "", "date_to": "not a date", "point_name": null,
        "payroll_advance_lines": [["Анна"], "skipped", [null, "150,25"]],
        "category_loads": [["Городские"], 3]
    })"));
    EXPECT_DOUBLE_EQ(read.rental_revenue.roubles(), 1200.5);
    EXPECT_EQ(read.clients_total, 0);
    EXPECT_EQ(read.club_cards, 7);
    EXPECT_EQ(read.deposit_held.roubles(), 0);
    EXPECT_FALSE(read.date_from);
    EXPECT_FALSE(read.date_to);
    EXPECT_EQ(read.point_name, "");
    // This key is absent from the map while point_name is null, and both read as an empty string.
    EXPECT_EQ(read.operator_name, "");
    // Two of the three entries remain. ["Анна"] lacks its sum and gets zero, the bare string is
    // not a row and is dropped, and [null, "150,25"] gives an empty name with 150.25.
    EXPECT_EQ(read.payroll_advance_lines,
              (std::vector<ReportPayrollAdvanceLine>{{"Анна", Money()}, {"", Money::fromRoubles(150.25)}}));
    EXPECT_EQ(read.category_loads, (std::vector<CategoryShareRow>{{"Городские", 0, 0, 0, 0, 0}}));

    // The leniency covers the values inside the map only. A top level that is an array, a string
    // or null is refused with an error.
    for (const Json& notAMap : {Json::array(), Json("x"), Json()}) {
        try {
            reportSnapshotFromMap(notAMap);
            ADD_FAILURE() << notAMap.dump();
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Expected primitive map.");
        }
    }
}

// A shell whose report figures name the period they were built for.
class ReportShell : public testing::RecordingShell, public ReportCacheShell {
public:
    ReportCacheState reports;
    std::optional<RentalPoint> reportPoint;
    std::string operatorName = "Оператор Петров";
    bool mounted = true;
    int rejectedStateRuns = 0;
    int viewRebuilds = 0;
    std::vector<std::string> builds;
    std::function<void()> duringBuild;  // runs inside every build, as a change of the period would
    bool failBuild = false;

    ReportCacheState& reportCache() override { return reports; }
    std::optional<RentalPoint> scopedPointOfReports() override { return reportPoint; }
    void applyRejectedServerStateForScope() override { ++rejectedStateRuns; }
    // Being a coroutine, it hands a thrown error to whoever awaits the task.
    QCoro::Task<ReportSnapshot> buildReportSnapshot(std::optional<Instant> from, std::optional<Instant> to,
                                                    std::optional<RentalPoint> point, EntityQueryMemo&) override {
        ReportSnapshot snapshot;
        // An open end is written as "*", so a period with only a start reads as "<start>|*".
        snapshot.period_title = (from ? from->toIso8601() : "*") + "|" + (to ? to->toIso8601() : "*");
        snapshot.point_name = point ? point->name : "Все точки";
        snapshot.date_from = from;
        snapshot.date_to = to;
        // Noted before the hook and the failure below, so builds that fail or are overtaken are
        // counted too.
        builds.push_back(snapshot.period_title);
        // The snapshot already holds the period and point it was asked for, so a change made by
        // the hook leaves it describing the old scope.
        if (duringBuild) duringBuild();
        if (failBuild) throw StateError("нет данных отчёта");
        co_return snapshot;
    }
    std::string reportOperatorName() override { return operatorName; }
    bool isWorkspaceMounted() override { return mounted; }
    void rebuildWorkspaceView() override { ++viewRebuilds; }
};

class ReportCacheRefreshTest : public testing::CacheDatabaseTest {
protected:
    void SetUp() override {
        CacheDatabaseTest::SetUp();
        // The clock is set to a fixed moment, so "today" is the same day on every run.
        clock.setNow(*Instant::parseIso8601("2026-03-10T12:30:00Z"));
        reader.emplace(*store);
    }
    // Without a memo the refresh is a pass of its own and also applies the rejected server state.
    // With one it counts as part of a larger pass and leaves that out.
    void refresh(bool withMemo = false, bool notify = false) {
        EntityQueryMemo memo = reader->newMemo();
        testing::runTask(refreshReportCache(shell, *reader, clock, withMemo ? &memo : nullptr, notify));
    }
    // Both ends are the start of the day: today's report is asked for as a range whose first and
    // last day are the same.
    std::string todayTitle() const {
        const std::string today = startOfToday(clock).toIso8601();
        return today + "|" + today;
    }
    std::optional<EntityCacheListReader> reader;
    ReportShell shell;
};

TEST_F(ReportCacheRefreshTest, APeriodOfTodayBuildsOneSnapshotForBothReports) {
    shell.reports.periodFrom = startOfToday(clock);
    // The end is 23 hours after the start, not equal to the end today's report uses, so the period
    // must be recognised as today by its day and not by equal instants.
    shell.reports.periodTo = startOfToday(clock) + 23h;
    shell.reports.todayReportStale = true;
    refresh(false, true);
    ASSERT_EQ(shell.builds.size(), 1u);
    ASSERT_TRUE(shell.reports.periodReport);
    EXPECT_EQ(shell.reports.todayEveningReport, shell.reports.periodReport);
    // The build leaves this name empty, so it is the refresh that adds it afterwards.
    EXPECT_EQ(shell.reports.periodReport->operator_name, "Оператор Петров");
    EXPECT_FALSE(shell.reports.todayReportStale);
    EXPECT_EQ(shell.reports.reportLoadGeneration, 1);
    EXPECT_EQ(shell.rejectedStateRuns, 1);
    EXPECT_EQ(shell.viewRebuilds, 1);
}

TEST_F(ReportCacheRefreshTest, AnotherPeriodBuildsTodaysReportApart) {
    shell.reports.periodFrom = Instant::parseIso8601("2026-03-01T00:00:00");
    shell.operatorName.clear();
    refresh(true);
    ASSERT_EQ(shell.builds.size(), 2u);
    // The period is built first and today after it. With no end set, the title ends in "*".
    EXPECT_EQ(shell.builds[0], shell.reports.periodFrom->toIso8601() + "|*");
    EXPECT_EQ(shell.builds[1], todayTitle());
    EXPECT_EQ(shell.reports.todayEveningReport->period_title, todayTitle());
    EXPECT_EQ(shell.reports.periodReport->operator_name, "");
    // The pass's memo came with the call: no reconciliation of its own, and
    // no rebuild of the view without notify.
    EXPECT_EQ(shell.rejectedStateRuns, 0);
    EXPECT_EQ(shell.viewRebuilds, 0);
}

TEST_F(ReportCacheRefreshTest, ARunOvertakenByANewerOneStoresNothing) {
    ReportSnapshot previous;
    previous.period_title = "прежний";
    shell.reports.periodReport = previous;
    // Raises the generation in the middle of the run, as the start of a newer run would.
    shell.duringBuild = [&] { ++shell.reports.reportLoadGeneration; };
    refresh(true, true);
    EXPECT_EQ(shell.reports.periodReport, previous);
    EXPECT_FALSE(shell.reports.todayEveningReport);
    EXPECT_FALSE(shell.reports.todayReportStale);
    EXPECT_EQ(shell.viewRebuilds, 0);
    EXPECT_EQ(shell.builds.size(), 2u) << "one run, the period's and today's: the newer run loads the report";
    // Being overtaken is not treated as a failure, so nothing is logged.
    EXPECT_TRUE(shell.logLines.empty());
}

// A run whose period or point changed while it ran, with no newer run
// started (the section restoring its period while the sign-in's run is out),
// runs again for the new scope: else the section would say the load failed.
TEST_F(ReportCacheRefreshTest, ARunWhoseScopeChangedMeanwhileLoadsTheNewScope) {
    const std::optional<Instant> newEnd = Instant::parseIso8601("2026-03-05T00:00:00Z");
    struct Case {
        const char* name;
        std::function<void(ReportShell&)> change;
        std::string pointName;
    };
    const std::vector<Case> cases = {
        {"period", [&](ReportShell& s) { s.reports.periodTo = newEnd; }, "Все точки"},
        {"point",
         [](ReportShell& s) {
             s.reportPoint = RentalPoint{0, "Парк", std::string("pt-park")};
         },
         "Парк"},
    };
    for (const Case& c : cases) {
        // The cases share one shell, so state, point and counters go back to their start. The
        // generation checked below therefore counts from 0.
        shell.reports = ReportCacheState{};
        shell.reports.periodTo = *Instant::parseIso8601("2026-03-10T00:00:00Z");
        shell.reportPoint.reset();
        shell.builds.clear();
        shell.viewRebuilds = 0;
        bool changed = false;
        shell.duringBuild = [&] {
            // The exchange lets the change happen in the first build only, so the second run finds
            // a scope that stays put.
            if (!std::exchange(changed, true)) c.change(shell);
        };
        refresh(true, true);
        ASSERT_TRUE(shell.reports.periodReport) << c.name;
        EXPECT_EQ(shell.reports.periodReport->date_to, shell.reports.periodTo) << c.name;
        EXPECT_EQ(shell.reports.periodReport->point_name, c.pointName) << c.name;
        // Two runs, each raising the generation by one: the first built for the old scope, the
        // second for the new. Only the second redraws the view.
        EXPECT_EQ(shell.reports.reportLoadGeneration, 2) << c.name;
        EXPECT_EQ(shell.viewRebuilds, 1) << c.name;
    }

    // A scope that changes under every run is given up after a few runs.
    shell.reports = ReportCacheState{};
    shell.builds.clear();
    int moves = 0;
    // Every build moves the end one day on, to 2 March, then 3 March and so on, so no run ends
    // with the period it started from.
    shell.duringBuild = [&] {
        shell.reports.periodTo =
            Instant::parseIso8601("2026-03-01T00:00:00Z").value() + std::chrono::hours(24 * ++moves);
    };
    refresh(true, true);
    EXPECT_FALSE(shell.reports.periodReport);
    // Each run raises the generation once, so this equals the number of runs made before giving
    // up.
    EXPECT_EQ(shell.reports.reportLoadGeneration, kReportRunsForAMovingScope);
    EXPECT_TRUE(shell.logLines.empty());
}

TEST_F(ReportCacheRefreshTest, AFailureKeepsThePreviousReportsMarkedStale) {
    ReportSnapshot previous;
    previous.period_title = "прежний";
    shell.reports.periodReport = previous;
    shell.failBuild = true;
    refresh();
    // The error does not reach the caller: the old report stays in place, and the stale flag and
    // one log line are what remain of the failure.
    EXPECT_EQ(shell.reports.periodReport, previous);
    EXPECT_TRUE(shell.reports.todayReportStale);
    EXPECT_EQ(shell.logLines, std::vector<std::string>{"next report cache refresh skipped: нет данных отчёта"});

    // A failure of a run that was overtaken leaves the flag alone.
    shell.reports.todayReportStale = false;
    // The hook runs before the throw, so by the time the error arrives the generation has already
    // moved on.
    shell.duringBuild = [&] { ++shell.reports.reportLoadGeneration; };
    refresh();
    EXPECT_FALSE(shell.reports.todayReportStale);
    // The overtaken run's failure is still logged, although it no longer touches the flag.
    EXPECT_EQ(shell.logLines.size(), 2u);
}

TEST_F(ReportCacheRefreshTest, TheLegacyBackendHasNoReportCache) {
    shell.nextBackend = false;
    // No memo is passed, which would otherwise apply the rejected state, so the zero below shows
    // that the refresh stops before that step.
    refresh();
    EXPECT_TRUE(shell.builds.empty());
    EXPECT_EQ(shell.reports.reportLoadGeneration, 0);
    EXPECT_EQ(shell.rejectedStateRuns, 0);
}

}  // namespace
}  // namespace nurv

/*
 * Runs the analytics section loader against a fake shell that answers from plain fields and
 * records what the loader asks for and writes. The usual path begins a load generation, reads the
 * current snapshot, lays the projection over it and hands the finished figures back to the shell.
 * When the projection can't be used, the loader asks for full snapshots of the previous period and
 * the points instead, each under its own consumer key. The tests steer these paths by changing the
 * fake's fields before the load, or while it waits. Small tests of the period, currency and
 * expense helpers stand beside them.
 */
#include "analytics/section/analytics_section_load.h"
#include "analytics/reports/report_request_keys.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

// The external id follows from the number: point 1 answers to "ext-1", the id that the fixture's
// projection rows use.
RentalPoint point(std::int64_t id, std::string name) {
    return RentalPoint{id, std::move(name), "ext-" + std::to_string(id)};
}

ReportSnapshot snapshot(std::string pointName, double income) {
    ReportSnapshot s;
    s.point_name = std::move(pointName);
    s.income_total = Money::fromRoubles(income);
    return s;
}

// The shell of one test: what it holds, what the loader asked for and what
// it wrote.
class FakeAnalyticsShell final : public AnalyticsSectionShell {
public:
    // Held.
    std::optional<std::string> role = "super_admin";
    std::int64_t generation = 0;
    std::optional<QDate> from = QDate(2026, 6, 10);
    std::optional<QDate> to = QDate(2026, 6, 16);
    // Empty means that all points are shown.
    std::optional<RentalPoint> selected;
    std::vector<RentalPoint> points;
    bool legacy = false;
    testing::FakeClock clock_;
    // Answers.
    std::map<std::string, double> incomeByConsumer;  // consumer key -> income
    // Reads for these keys throw "boom" and the key, so a test can tell from the text which read
    // failed.
    std::set<std::string> failingConsumers;
    // Set, it suspends the current snapshot until the test completes the gate; empty, the read
    // goes straight through.
    std::optional<Completion<void>> currentGate;  // the current snapshot waits for it
    AnalyticsProjectionSummary projection;
    bool projectionFails = false;
    std::vector<CashOperationRecord> expenses;
    // The point of this computer's device; none: it covers all points.
    std::optional<std::int64_t> devicePoint;
    // Asked and written.
    std::vector<std::string> consumers;
    std::vector<std::string> log;
    std::vector<AnalyticsLoadFigures> finished;
    std::vector<std::string> failures;
    int refused = 0;
    int started = 0;
    int bankRefreshes = 0;
    int workbookLoads = 0;
    bool loading = false;

    // Each load takes the next number. A load that began earlier can see from analyticsScope()
    // that its own number is no longer the latest.
    std::int64_t beginAnalyticsLoadGeneration() override { return ++generation; }
    // Built from the fields at each call, so a question asked late in a load gets the state of
    // that moment.
    AnalyticsLoadScope analyticsScope() override { return {role, generation, from, to, selected}; }
    std::vector<RentalPoint> knownPoints() override { return points; }
    bool legacyBackend() override { return legacy; }
    bool mounted() override { return true; }
    const Clock& clock() override { return clock_; }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    void refreshBankAccounts() override { ++bankRefreshes; }
    // Sets the flag that refusal, finish and failure each clear; a false `loading` after a load
    // means that it reached one of these ends.
    void analyticsLoadStarted() override {
        ++started;
        loading = true;
    }
    void analyticsLoadRefused() override {
        ++refused;
        loading = false;
    }
    void analyticsLoadFinished(AnalyticsLoadFigures figures) override {
        finished.push_back(std::move(figures));
        loading = false;
    }
    void analyticsLoadFailed(const std::string& text) override {
        failures.push_back(text);
        loading = false;
    }
    // Stands in for a full computation. The key is recorded before anything can throw or wait, so
    // `consumers` also lists the reads that failed.
    QCoro::Task<ReportSnapshot> loadReportSnapshotForConsumer(std::string key, std::optional<QDate>,
                                                              std::optional<QDate>, std::optional<RentalPoint> p,
                                                              EntityQueryMemo*, bool, bool serverDrawers) override {
        consumers.push_back(key);
        // As the drawer reader refuses a point outside the device's scope.
        if (serverDrawers && devicePoint && p && p->id != *devicePoint)
            throw StateError("Cash drawer point is outside device scope");
        if (key == "analytics-current" && currentGate) {
            // A local copy, so that the test may empty `currentGate` while this read waits. The
            // copy still answers to the test's own gate.
            Completion<void> gate = *currentGate;
            co_await gate;
        }
        // Checked after the gate, so a read can wait first and fail afterwards.
        if (failingConsumers.count(key) != 0) throw StateError("boom " + key);
        // The name is empty when no point is given, as for all points.
        co_return snapshot(p ? p->name : std::string(), incomeByConsumer[key]);
    }
    // Has to stay the exact opposite of the refusal in loadReportSnapshotForConsumer(): a loader
    // that asks here first must not run into that error.
    bool serverDrawersReachable(const std::optional<RentalPoint>& p) override {
        return !devicePoint || !p || p->id == *devicePoint;
    }
    void applyRejectedServerStateForScope() override {}
    std::unique_ptr<EntityQueryMemo> newReadSession() override { return nullptr; }
    std::map<std::string, RentalPoint> mapRentalsToPoints(EntityQueryMemo*) override { return {}; }
    // No rows, so the figures can come only from the consumer snapshots and the projection.
    std::optional<AnalyticsPeriodRows> readPeriodRows(std::optional<QDate>, std::optional<QDate>,
                                                      const std::optional<RentalPoint>&, EntityQueryMemo*) override {
        return std::nullopt;
    }
    QCoro::Task<CashListBundle> loadScopedCashData(std::optional<QDate>, std::optional<QDate>,
                                                   std::optional<RentalPoint>,
                                                   std::map<std::string, RentalPoint>) override {
        CashListBundle bundle;
        bundle.expenses = expenses;
        co_return bundle;
    }
    // Either throws, as a missing projection would, or returns the prepared summary whatever dates
    // are asked for.
    QCoro::Task<AnalyticsProjectionSummary> loadProjectionSummary(QDate, QDate, QDate, QDate) override {
        if (projectionFails) throw StateError("projection tables missing");
        co_return projection;
    }
    CashListBundle loadLegacyCashLists(const std::string&) override { return {}; }
    // Returns the dates and the name it was asked for, so a test can read the loader's arguments
    // from the finished workbook.
    FinancialWorkbookData loadFinancialWorkbookData(const QDate& f, const QDate& t, const std::string&,
                                                    const std::string& name) override {
        ++workbookLoads;
        FinancialWorkbookData data;
        data.date_from = f;
        data.date_to = t;
        data.point_name = name;
        return data;
    }
};

// The session memo is not used by the fake shell's readers.
class AnalyticsSectionLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.points = {point(1, "Центр"), point(2, "Набережная"), point(3, "Парк")};
        // A current projection: the comparison comes from its point totals.
        shell.projection.current = emptyPeriodSummary(QDate(2026, 6, 10), QDate(2026, 6, 16));
        // 3-9 June are the seven days before 10-16 June, the period the loader compares with.
        shell.projection.previous = emptyPeriodSummary(QDate(2026, 6, 3), QDate(2026, 6, 9));
        // Three points with 500, 900 and 500 minor units. Two are equal on purpose, to show how
        // ties are ordered.
        addProjected("ext-1", 500);
        addProjected("ext-2", 900);
        addProjected("ext-3", 500);
        // Only the total is set, without rows per point: 100 minor units, or 1 rouble, for the
        // whole previous period.
        shell.projection.previous.totals.rental_revenue_minor = 100;
    }
    // Adds to the point and to the overall totals together, so that the two agree; the three calls
    // in SetUp make 1900.
    void addProjected(const std::string& pointId, std::int64_t revenueMinor) {
        AnalyticsFactTotals t;
        t.rental_revenue_minor = revenueMinor;
        shell.projection.current.byPointId[pointId] = t;
        shell.projection.current.totals = addFactTotals(shell.projection.current.totals, t);
    }
    // Runs one load to its end and expects exactly one finished result since the list was last
    // emptied, so a test that loads twice must clear `finished` in between. The check is an EXPECT
    // because an ASSERT can't be used in a function that returns a value.
    AnalyticsLoadFigures load() {
        testing::runTask(loadAnalyticsSection(&shell));
        EXPECT_EQ(shell.finished.size(), 1u);
        return shell.finished.empty() ? AnalyticsLoadFigures{} : shell.finished.back();
    }
    static std::vector<std::string> namesOf(const std::vector<PointComparisonEntry>& entries) {
        std::vector<std::string> names;
        for (const PointComparisonEntry& e : entries) names.push_back(e.point.name);
        return names;
    }

    FakeAnalyticsShell shell;
};

// The previous period has as many days as the given one and ends on the day before it starts.
TEST(AnalyticsPreviousPeriod, IsTheSameNumberOfDaysBefore) {
    struct Case {
        std::optional<QDate> from, to;
        std::optional<std::pair<QDate, QDate>> expected;
    };
    // 10-16 June is 7 days, giving 3-9 June, and the same dates in reverse order give the same
    // answer. The 31 days of March reach back over the 28 days of February to 29 January. With
    // either end missing there is no previous period.
    const std::vector<Case> cases = {
        {QDate(2026, 6, 10), QDate(2026, 6, 16), std::pair{QDate(2026, 6, 3), QDate(2026, 6, 9)}},
        {QDate(2026, 6, 10), QDate(2026, 6, 10), std::pair{QDate(2026, 6, 9), QDate(2026, 6, 9)}},
        {QDate(2026, 6, 16), QDate(2026, 6, 10), std::pair{QDate(2026, 6, 3), QDate(2026, 6, 9)}},
        {QDate(2026, 3, 1), QDate(2026, 3, 31), std::pair{QDate(2026, 1, 29), QDate(2026, 2, 28)}},
        {std::nullopt, QDate(2026, 6, 10), std::nullopt},
        {QDate(2026, 6, 10), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PreviousPeriod> previous = previousPeriodOf(c.from, c.to);
        ASSERT_EQ(previous.has_value(), c.expected.has_value());
        if (!previous) continue;
        EXPECT_EQ(previous->first, c.expected->first);
        EXPECT_EQ(previous->last, c.expected->second);
    }
}

TEST(AnalyticsLoadCurrency, EveryTestMustHold) {
    const RentalPoint centre = point(1, "Центр");
    // The state for which a load counts as current. The scopes below are copies that differ from
    // it in one field each, so a failing case points at one condition.
    const AnalyticsLoadScope now{"super_admin", 4, QDate(2026, 6, 10), QDate(2026, 6, 16), centre};
    struct Case {
        const char* name;
        AnalyticsLoadScope scope;
        std::optional<RentalPoint> point;
        std::int64_t generation;
        bool current;
    };
    AnalyticsLoadScope signedOut = now;
    signedOut.role.reset();
    AnalyticsLoadScope administrator = now;
    administrator.role = "admin";
    AnalyticsLoadScope newer = now;
    newer.generation = 5;
    AnalyticsLoadScope otherPeriod = now;
    otherPeriod.to = QDate(2026, 6, 17);
    AnalyticsLoadScope allPoints = now;
    allPoints.selectedPoint.reset();
    RentalPoint renamed = centre;
    // Name, case and spacing differ but the external id doesn't, so this is still the same point.
    renamed.name = "ЦЕНТР ";
    const std::vector<Case> cases = {
        {"same", now, centre, 4, true},
        {"same point by external id", now, renamed, 4, true},
        {"signed out", signedOut, centre, 4, false},
        {"administrator", administrator, centre, 4, false},
        {"newer load", newer, centre, 4, false},
        {"other period", otherPeriod, centre, 4, false},
        {"selection cleared", allPoints, centre, 4, false},
        {"a point selected meanwhile", now, std::nullopt, 4, false},
        {"all points", allPoints, std::nullopt, 4, true},
        {"other point", now, point(2, "Набережная"), 4, false},
    };
    // The period is always that of `now`; the case supplies the present scope and the generation
    // and point with which the load began.
    for (const Case& c : cases)
        EXPECT_EQ(isAnalyticsLoadCurrent(c.scope, now.from, now.to, c.generation, c.point), c.current) << c.name;
}

TEST(AnalyticsPeriodExpenses, KeepsTheRowsOfThePeriodsDays) {
    std::vector<CashOperationRecord> rows;
    // An offset's own day counts: 01:30 at +03:00 on the 10th is the 10th,
    // though in UTC it is still the 9th; 23:30 at -05:00 on the 16th is the
    // 16th, though in UTC it is the 17th.
    for (const char* date :
         {"2026-06-09T23:59:00", "2026-06-10", "2026-06-16T23:30:00", "2026-06-17T00:00:00", "2026-06-12T10:00:00Z",
          "вчера", "", "2026-06-10T01:30:00+03:00", "2026-06-16T23:30:00-05:00", "2026-06-17T01:00:00+03:00"}) {
        CashOperationRecord row;
        row.date = date;
        rows.push_back(row);
    }
    auto dates = [](const std::vector<CashOperationRecord>& kept) {
        std::vector<std::string> out;
        for (const CashOperationRecord& r : kept) out.push_back(r.date);
        return out;
    };
    // Five of the ten rows stay. Both end days belong to the period, and 23:30 on the 16th is
    // still inside it.
    EXPECT_EQ(dates(expensesInPeriod(rows, QDate(2026, 6, 10), QDate(2026, 6, 16))),
              (std::vector<std::string>{"2026-06-10", "2026-06-16T23:30:00", "2026-06-12T10:00:00Z",
                                        "2026-06-10T01:30:00+03:00", "2026-06-16T23:30:00-05:00"}));
    // Without limits the two rows whose date can't be read are still dropped: "вчера" and the
    // empty text.
    EXPECT_EQ(expensesInPeriod(rows, std::nullopt, std::nullopt).size(), 8u);
    // An open end keeps all that follows: both rows of the 17th, including 01:00 at +03:00, which
    // is still the 16th in UTC.
    EXPECT_EQ(expensesInPeriod(rows, QDate(2026, 6, 17), std::nullopt).size(), 2u);
}

// The role is checked before anything else, so not even the bank accounts are refreshed and the
// load doesn't count as started.
TEST_F(AnalyticsSectionLoadTest, ARefusedLoginLoadsNothing) {
    shell.role = "admin";
    testing::runTask(loadAnalyticsSection(&shell));
    EXPECT_EQ(shell.refused, 1);
    EXPECT_EQ(shell.started, 0);
    EXPECT_TRUE(shell.consumers.empty());
    EXPECT_EQ(shell.bankRefreshes, 0);
}

TEST_F(AnalyticsSectionLoadTest, ACurrentProjectionGivesThePreviousPeriodAndTheComparison) {
    const AnalyticsLoadFigures figures = load();
    // One full computation is enough: the previous period and the comparison come from the
    // projection, without reads of their own.
    EXPECT_EQ(shell.consumers, std::vector<std::string>{"analytics-current"});
    EXPECT_EQ(shell.bankRefreshes, 1);
    EXPECT_FALSE(shell.loading);
    // The snapshot itself has an income of 0; the 19 roubles are the projected 500 + 900 + 500
    // minor units.
    EXPECT_DOUBLE_EQ(figures.current.income_total.roubles(), 19);
    ASSERT_TRUE(figures.previous);
    EXPECT_DOUBLE_EQ(figures.previous->income_total.roubles(), 1);
    // Highest income first. Парк and Центр tie at 5 roubles and come out in the order of their
    // names, although Центр stands first in the shell's points.
    EXPECT_EQ(namesOf(figures.comparison), (std::vector<std::string>{"Набережная", "Парк", "Центр"}));
    EXPECT_TRUE(figures.notices.empty());
    ASSERT_TRUE(figures.workbook);
    EXPECT_EQ(figures.workbook->date_from, QDate(2026, 6, 10));
    EXPECT_TRUE(shell.log.empty());
}

TEST_F(AnalyticsSectionLoadTest, OnePointSelectedHasNoComparison) {
    shell.selected = shell.points[1];
    const AnalyticsLoadFigures figures = load();
    EXPECT_TRUE(figures.comparison.empty());
    // The 900 minor units of "ext-2" alone, not the total of all points.
    EXPECT_DOUBLE_EQ(figures.current.income_total.roubles(), 9);
    EXPECT_EQ(figures.previous->point_name, "Набережная");
    EXPECT_EQ(figures.workbook->point_name, "Набережная");
}

// A computer bound to one point: another point's figures are made from
// the local rows, not refused for the server's drawer it may not read.
TEST_F(AnalyticsSectionLoadTest, AnotherPointThanTheDevicesLoadsFromTheLocalRows) {
    // The device belongs to the first point while the second is shown. Asking for the server's
    // drawers here would make the fake throw and the load fail.
    shell.devicePoint = shell.points[0].id;
    shell.selected = shell.points[1];
    const AnalyticsLoadFigures figures = load();
    // GoogleTest evaluates the streamed text only when the check fails, so front() isn't called on
    // an empty list.
    EXPECT_TRUE(shell.failures.empty()) << shell.failures.front();
    EXPECT_EQ(figures.current.point_name, "Набережная");
    // load() expects a single finished result, so the first one has to go before the device's own
    // point is loaded.
    shell.finished.clear();
    shell.selected = shell.points[0];
    EXPECT_EQ(load().current.point_name, "Центр");
}

TEST_F(AnalyticsSectionLoadTest, AStaleProjectionFallsBackToFullComputations) {
    // With these flags the loader must leave the projection's figures aside, although the fixture
    // has filled them.
    shell.projection.stale = true;
    shell.projection.fallbackRequired = true;
    // The incomes are set under the keys of the per-point reads. The third point and the previous
    // period are made to fail.
    shell.incomeByConsumer["analytics-point:" + pointScopeKey(shell.points[0])] = 30;
    shell.incomeByConsumer["analytics-point:" + pointScopeKey(shell.points[1])] = 10;
    shell.failingConsumers.insert("analytics-point:" + pointScopeKey(shell.points[2]));
    shell.failingConsumers.insert("analytics-previous");
    const AnalyticsLoadFigures figures = load();
    // A point whose read failed is left out of the comparison and the others stay, 30 before 10;
    // the load as a whole still finishes.
    EXPECT_EQ(namesOf(figures.comparison), (std::vector<std::string>{"Центр", "Набережная"}));
    EXPECT_FALSE(figures.previous);
    // The person gets one notice for the previous period and one for the left-out point. The log
    // has three lines, as it also tells of the fallback itself.
    EXPECT_EQ(figures.notices, (std::vector<std::string>{kPreviousPeriodFailedNotice, kPointsLeftOutNotice}));
    ASSERT_EQ(shell.log.size(), 3u);
    EXPECT_EQ(shell.log[0], "analytics:summary projection fallback dirty=true omitted_point=false unmapped= error=");
    EXPECT_EQ(shell.log[1], "analytics:comparison previous-period skipped error=boom analytics-previous");
    EXPECT_EQ(shell.log[2],
              "analytics:comparison point:Парк skipped error=boom analytics-point:" + pointScopeKey(shell.points[2]));
}

TEST_F(AnalyticsSectionLoadTest, AnUnmappedOrMissingPointFallsBackWithItsReason) {
    AnalyticsFactTotals stray;
    stray.rental_count = 1;
    // An id that no known point answers to. One such row turns an otherwise current projection
    // into a fallback.
    shell.projection.current.byPointId["ghost"] = stray;
    load();
    ASSERT_FALSE(shell.log.empty());
    EXPECT_EQ(shell.log[0],
              "analytics:summary projection fallback dirty=true omitted_point=true unmapped=ghost "
              "error=Analytics point mapping is incomplete: ghost");

    // Both lists are emptied: load() counts finished results, and the log is read again from index
    // 0.
    shell.finished.clear();
    shell.log.clear();
    // Now the read itself throws. Its text lands in the log's error field, and no ids are named
    // because there was no summary to map.
    shell.projectionFails = true;
    const AnalyticsLoadFigures figures = load();
    EXPECT_EQ(shell.log[0],
              "analytics:summary projection fallback dirty=true omitted_point=true unmapped= "
              "error=projection tables missing");
    // The full computation stands in for the projection: logged, not shown.
    EXPECT_TRUE(figures.notices.empty());
}

// Without dates there is no previous period and no workbook, but the three points are still set
// side by side.
TEST_F(AnalyticsSectionLoadTest, WithoutAPeriodNothingIsCompared) {
    shell.from.reset();
    shell.to.reset();
    const AnalyticsLoadFigures figures = load();
    EXPECT_EQ(shell.workbookLoads, 0);
    EXPECT_FALSE(figures.workbook);
    EXPECT_FALSE(figures.previous);
    EXPECT_TRUE(figures.notices.empty());
    EXPECT_EQ(figures.comparison.size(), 3u);
    // The previous snapshot isn't even asked for, so its absence isn't a failure and raises no
    // notice.
    EXPECT_EQ(std::count(shell.consumers.begin(), shell.consumers.end(), "analytics-previous"), 0);
}

TEST_F(AnalyticsSectionLoadTest, TheLegacyBackendNeverShowsTheFallbackNotice) {
    shell.legacy = true;
    const AnalyticsLoadFigures figures = load();
    EXPECT_TRUE(figures.notices.empty());
    EXPECT_TRUE(figures.previous);
    EXPECT_EQ(figures.comparison.size(), 3u);
    // The fallback isn't logged either, while the previous period and the comparison are still
    // filled.
    EXPECT_TRUE(shell.log.empty());
}

TEST_F(AnalyticsSectionLoadTest, AFailureKeepsTheSnapshotsAndReportsItsText) {
    shell.failingConsumers.insert("analytics-current");
    // Run directly, as load() would report the missing finished result as an error.
    testing::runTask(loadAnalyticsSection(&shell));
    EXPECT_TRUE(shell.finished.empty());
    // The program's own English refusal reads as a Russian sentence; the log keeps its text.
    EXPECT_EQ(shell.failures, std::vector<std::string>{stateRefusalForPerson(StateError("x"), "x")});
    EXPECT_EQ(std::count(shell.log.begin(), shell.log.end(), "analytics:load failed error=boom analytics-current"), 1);
    EXPECT_FALSE(shell.loading);
}

// Two loads overlap: the first begins, the second overtakes it and finishes, and then the first is
// let go.
TEST_F(AnalyticsSectionLoadTest, AnOvertakenLoadWritesNothing) {
    Completion<void> gate;
    shell.currentGate = gate;
    testing::StartedTask<void> first(loadAnalyticsSection(&shell));
    // Shows that the first load really hangs at the gate; otherwise the rest would prove nothing.
    EXPECT_FALSE(first.done());
    // A period change while the first load waits: the second one is the only one written.
    shell.currentGate.reset();
    shell.to = QDate(2026, 6, 12);
    testing::runTask(loadAnalyticsSection(&shell));
    ASSERT_EQ(shell.finished.size(), 1u);
    // The first load resumes with generation 1 and an end date of 16 June, while the shell is at
    // generation 2 and 12 June. It must end without handing over figures or reporting a failure.
    gate.setValue();
    // Completing the gate need not finish the coroutine at once, so the test waits until it is
    // done before counting again.
    ASSERT_TRUE(testing::spinUntil([&] { return first.done(); }));
    EXPECT_EQ(shell.finished.size(), 1u);
    EXPECT_TRUE(shell.failures.empty());
}

}  // namespace
}  // namespace nurv::testing

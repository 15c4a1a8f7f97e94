/*
 * Puts rental contributions straight into the projection's table, reaggregates the days they fall
 * on and checks the period summaries read back over date ranges. A test calls rental() first, then
 * aggregate(), then a query, because the queries are checked against what the reaggregation has
 * produced. The later tests mark the projection dirty and check that its figures still come back,
 * but flagged as stale. The last one goes through the asynchronous load with a worker whose task
 * throws, driven by settle() on the fake clock.
 */
#include "analytics/section/projection_summary_query.h"
#include "analytics/projection/analytics_sql_support.h"
#include "analytics/workers/persistent_worker_client.h"
#include "core/base/errors.h"
#include "core/database/analytics_projection_state.h"

#include <gtest/gtest.h>

#include "../projection/projection_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// The co_return after the throw is never reached, but it makes this function a coroutine. Without
// it the exception would leave the call itself instead of being carried by the returned task to
// whoever awaits it.
QCoro::Task<WorkerValue> brokenProjectionTask(std::string, Json, CancellationToken) {
    throw StateError("worker broke");
    co_return WorkerValue{};
}

class ProjectionSummaryQueryTest : public testing::ProjectionDatabaseTest {
protected:
    void SetUp() override {
        ProjectionDatabaseTest::SetUp();
        makeBaseline();
    }
    // One rental contribution of a client at a point and day.
    void rental(const std::string& id, const std::string& date, const std::string& point, const std::string& client,
                std::int64_t revenueMinor) {
        // An empty client is bound as SQL null, while an empty point stays an empty string. The
        // row counts as exactly one rental, so a client with two rentals needs two calls with
        // different ids.
        db().execute(
            "INSERT INTO next_analytics_contributions (source_type, source_id, fact_key, business_date, point_id, "
            "client_key, rental_count, rental_revenue_minor, updated_at) VALUES ('rentals', ?, 'rental', ?, ?, ?, 1, "
            "?, 'now')",
            {id, date, point, client.empty() ? Json() : Json(client), revenueMinor});
        // The set keeps a day once however many rentals fall on it, and aggregate() works from
        // this set alone.
        days.insert(date);
    }
    // Covers the days collected so far, so a rental added after this call needs another one before
    // its figures can be read.
    void aggregate() { reaggregateAnalyticsDays(db(), {days.begin(), days.end()}, clock); }
    // Runs the task while turning the loop and the fake clock's due calls.
    template <typename T>
    T settle(QCoro::Task<T> task) {
        testing::StartedTask<T> started(std::move(task));
        // A task that waits on the fake clock moves on only when runDue() fires its call, so each
        // round fires what is due and then spins until the task ends or has queued another call.
        // The limit of 2000 rounds turns a task that never ends into a failed expectation instead
        // of an endless loop.
        for (int round = 0; round < 2000 && !started.done(); ++round) {
            clock.runDue();
            testing::spinUntil([&] { return started.done() || clock.pendingCalls() > 0; });
        }
        EXPECT_TRUE(started.done());
        return started.result();
    }
    AnalyticsPeriodSummary june() {
        return queryPeriodSummary(db(), summaryRangeOf(QDate(2026, 6, 10), QDate(2026, 6, 16)));
    }

    std::set<std::string> days;
};

TEST_F(ProjectionSummaryQueryTest, RangesAreOrderedCalendarDays) {
    // The later moment is passed first on purpose: the range must put the two in order and drop
    // the time of day, so 18:00 on the 16th and 09:00 on the 10th become plain dates.
    const Instant later = Instant::fromQDateTime(QDateTime(QDate(2026, 6, 16), QTime(18, 0)));
    const Instant earlier = Instant::fromQDateTime(QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
    const AnalyticsSummaryRange range = summaryRangeOf(later, earlier);
    EXPECT_EQ(range.start, QDate(2026, 6, 10));
    EXPECT_EQ(range.end, QDate(2026, 6, 16));
    EXPECT_EQ(range.startText, "2026-06-10");
    EXPECT_EQ(range.endText, "2026-06-16");
}

TEST_F(ProjectionSummaryQueryTest, ARangeWithoutRowsIsZero) {
    const AnalyticsPeriodSummary summary = june();
    EXPECT_EQ(summary.totals, kZeroFactTotals);
    // A point without rows has no entry at all, so a reader of the map can't count on finding a
    // zero entry for it.
    EXPECT_TRUE(summary.byPointId.empty());
}

TEST_F(ProjectionSummaryQueryTest, SumsPerPointAndCountsReturningClients) {
    rental("r1", "2026-06-11", "A", "anna", 1000);  // anna: also a year before
    rental("r0", "2025-06-11", "A", "anna", 500);
    rental("r2", "2026-06-12", "A", "boris", 300);  // boris: one rental ever
    rental("r3", "2026-06-12", "B", "vera", 200);   // vera: at A and B within the range
    rental("r4", "2026-06-13", "A", "vera", 200);
    rental("r5", "2026-05-01", "B", "gleb", 100);  // gleb: both rentals outside the range
    rental("r6", "2026-05-02", "B", "gleb", 100);
    rental("r7", "2026-06-14", "", "", 50);  // no point, no client
    aggregate();

    const AnalyticsPeriodSummary summary = june();
    // r1, r2, r3, r4 and r7 fall within 10 to 16 June: 1000 + 300 + 200 + 200 + 50 = 1750. r0, r5
    // and r6 lie outside and add nothing to the sums.
    EXPECT_EQ(summary.totals.rental_count, 5);
    EXPECT_EQ(summary.totals.rental_revenue_minor, 1750);
    // r0 makes anna a returning client although it is a year older than the range, so history
    // outside the range counts. gleb has two rentals but none in the range and is left out.
    EXPECT_EQ(summary.totals.returning_count, 2);  // anna and vera, vera once
    ASSERT_EQ(summary.byPointId.size(), 3u);
    EXPECT_EQ(summary.byPointId.at("A").rental_revenue_minor, 1500);
    EXPECT_EQ(summary.byPointId.at("A").returning_count, 2);  // anna, vera
    // vera has a single rental at B and counts there because of her other one at A. The points
    // thus add up to 3 while the total is 2, so the total can't be had by summing the points.
    EXPECT_EQ(summary.byPointId.at("B").returning_count, 1);  // vera
    // Rentals without a point are kept under the empty id, so the points still add up to the total
    // revenue: 1500 + 200 + 50.
    EXPECT_EQ(summary.byPointId.at("").rental_revenue_minor, 50);
    EXPECT_EQ(summary.byPointId.at("").returning_count, 0);
}

TEST_F(ProjectionSummaryQueryTest, TheStateDecidesWhetherTheFiguresMayBeUsed) {
    rental("r1", "2026-06-11", "A", "anna", 1000);
    aggregate();
    const AnalyticsSummaryRange current = summaryRangeOf(QDate(2026, 6, 10), QDate(2026, 6, 16));
    // The seven days right before the current range. r1 is on 11 June, so this range has to come
    // out as zero.
    const AnalyticsSummaryRange previous = summaryRangeOf(QDate(2026, 6, 3), QDate(2026, 6, 9));

    AnalyticsProjectionSummary fresh = readProjectionSummary(db(), current, previous);
    EXPECT_FALSE(fresh.stale);
    EXPECT_FALSE(fresh.fallbackRequired);
    EXPECT_FALSE(fresh.error);
    EXPECT_EQ(fresh.current.totals.rental_revenue_minor, 1000);
    EXPECT_EQ(fresh.previous.totals, kZeroFactTotals);

    // Marking changes the state only. The stored figures stay at 1000, and the flags and the error
    // text tell the caller not to rely on them.
    markAnalyticsProjectionDirty(db(), "test", std::string("old failure"));
    AnalyticsProjectionSummary dirty = readProjectionSummary(db(), current, previous);
    EXPECT_TRUE(dirty.stale);
    EXPECT_TRUE(dirty.fallbackRequired);
    EXPECT_EQ(dirty.error, "old failure");
    EXPECT_EQ(dirty.current.totals.rental_revenue_minor, 1000);
}

TEST_F(ProjectionSummaryQueryTest, TheLoadAnswersAMarkedSummaryWhenTheRebuildFails) {
    rental("r1", "2026-06-11", "A", "anna", 1000);
    aggregate();
    PersistentWorkerClient worker("test-broken-projection", brokenProjectionTask);
    AnalyticsSqlSupport support(*database, worker, clock);

    // The current range is passed with its end first and still starts on 10 June. The projection
    // is clean here, so the figures are usable even though the worker's task would throw.
    const AnalyticsProjectionSummary current = settle(loadProjectionSummary(
        &support, database.get(), QDate(2026, 6, 16), QDate(2026, 6, 10), QDate(2026, 6, 3), QDate(2026, 6, 9)));
    EXPECT_FALSE(current.fallbackRequired);
    EXPECT_EQ(current.current.start, QDate(2026, 6, 10));
    EXPECT_EQ(current.current.totals.rental_revenue_minor, 1000);

    // No error text is given this time, so the one checked below has to come from the failed
    // rebuild.
    markAnalyticsProjectionDirty(db(), "test");
    const AnalyticsProjectionSummary failed = settle(loadProjectionSummary(
        &support, database.get(), QDate(2026, 6, 10), QDate(2026, 6, 16), QDate(2026, 6, 3), QDate(2026, 6, 9)));
    EXPECT_TRUE(failed.fallbackRequired);
    EXPECT_TRUE(failed.stale);
    // Stops the test when there is no error, because the next line dereferences the optional.
    ASSERT_TRUE(failed.error);
    EXPECT_NE(failed.error->find("worker broke"), std::string::npos);
    // The projection's present figures, marked as not to be used.
    EXPECT_EQ(failed.current.totals.rental_revenue_minor, 1000);
}

}  // namespace
}  // namespace nurv::testing

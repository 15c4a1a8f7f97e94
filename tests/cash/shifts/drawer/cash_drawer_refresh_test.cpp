/*
 * Runs a CashDrawerRefresh against markers stored in the test database, while its other inputs are
 * closures over fixture fields. A test sets the scope, the points, the failures or the backend,
 * writes markers through mark, then calls run and reads what happened from fetched, needed, logs
 * and the markers left. The number run returns is compared with the drawers that answered. Since
 * the closures look at the fixture at call time, a test may change those fields between two runs.
 */
#include "cash/shifts/drawer/cash_drawer_refresh.h"

#include "cache/store/pulled_changes.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cash_shifts_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// The last group of the id has room for one digit, so n has to stay within 0 to 9: 4 gives an id
// ending in 000000000004.
std::string refreshPointId(int n) { return "a0a0a0a0-0000-4000-8000-00000000000" + std::to_string(n); }

// The point comes by value, so the coroutine owns it; the pointers lead to fixture members that
// outlive each run.
QCoro::Task<CashDrawerSnapshot> recordFetch(std::vector<std::string>* fetched, std::function<void()>* during,
                                            std::set<std::string>* failing, RentalPoint point) {
    // Recorded before the failure check, so a fetch that throws is in the list too.
    fetched->push_back(point.external_id.value_or(""));
    // Runs while the refresh awaits the drawer, the moment at which a marker can change under it.
    if (*during) (*during)();
    if (failing->count(point.external_id.value_or("")) > 0) throw ApiOfflineError();
    CashDrawerSnapshot snapshot;
    snapshot.point_id = point.external_id.value_or("");
    co_return snapshot;
}

class CashDrawerRefreshTest : public testing::CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        CashShiftsDatabaseTest::SetUp();
        for (int n = 1; n <= 5; ++n) points.push_back(RentalPoint{n, "Точка " + std::to_string(n), refreshPointId(n)});
        CashDrawerRefreshInputs inputs;
        inputs.usesNextBackend = [this] { return nextBackend; };
        inputs.refreshNeeded = &needed;
        inputs.readMarkers = [this] { return readCashDrawerRefreshMarkers(*store); };
        inputs.clearMarker = [this](const std::string& value, const std::string& point) {
            return clearCashDrawerRefreshMarker(*store, value, point);
        };
        inputs.deviceScope = [this] { return scope; };
        inputs.cachedPoints = [this] { return points; };
        inputs.loadedPoints = [this] { return points; };
        // The third point, whose id ends in 3; it is the one fetched when there is no device
        // scope.
        inputs.currentPoint = [this] { return std::optional<RentalPoint>(points[2]); };
        inputs.fetchDrawer = [this](RentalPoint point) { return recordFetch(&fetched, &during, &failing, point); };
        inputs.log = [this](const std::string& line) { logs.push_back(line); };
        refresh = std::make_unique<CashDrawerRefresh>(std::move(inputs));
    }
    void TearDown() override {
        // The refresh goes first, because its closures read the store that the base class tears
        // down.
        refresh.reset();
        CashShiftsDatabaseTest::TearDown();
    }
    // A limit of 1 fetches one drawer a run, while 0 sets no limit: run(0) reaches all five points
    // below.
    int run(int limit) { return testing::runTask(refresh->refreshCashDrawerState(limit)); }
    void mark(const std::string& point, const std::string& value) { markCashDrawerRefreshPending(db(), point, value); }

    bool nextBackend = true;
    bool needed = false;
    std::optional<DrawerDeviceScope> scope = DrawerDeviceScope{"", true};
    std::vector<RentalPoint> points;
    std::vector<std::string> fetched;
    std::function<void()> during;
    std::set<std::string> failing;
    std::vector<std::string> logs;
    std::unique_ptr<CashDrawerRefresh> refresh;
};

TEST_F(CashDrawerRefreshTest, FiveRefreshesOfOneUnscopedMarkerFetchFivePointsInTurn) {
    mark("?", "t1|pull|7");
    for (int round = 1; round <= 5; ++round) {
        EXPECT_EQ(run(1), 1) << round;
        // The marker names no point, so it has to outlast rounds 1 to 4 and goes with the fifth
        // fetch, when every point has answered.
        EXPECT_EQ(meta("next_cash_drawer_refresh_pending_v1").has_value(), round < 5) << round;
        EXPECT_EQ(needed, round < 5) << round;
    }
    // Five fetches and five distinct ids: no point was taken twice.
    EXPECT_EQ(std::set<std::string>(fetched.begin(), fetched.end()).size(), 5U);
    EXPECT_EQ(fetched.front(), refreshPointId(1));
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(fetched.size(), 5U);
}

TEST_F(CashDrawerRefreshTest, ScopedMarkersComeFirstAndAreClearedWhenAnswered) {
    mark(refreshPointId(4), "t1|snapshot|3");
    mark(refreshPointId(2), "t1|pull|4");
    EXPECT_EQ(run(1), 1);
    // Point 4 was marked first, yet point 2 is fetched first, so the order of marking does not
    // decide.
    EXPECT_EQ(fetched, std::vector<std::string>{refreshPointId(2)});
    EXPECT_TRUE(needed);
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(fetched.back(), refreshPointId(4));
    EXPECT_FALSE(needed);
    EXPECT_TRUE(readCashDrawerRefreshMarkers(*store).empty());
}

TEST_F(CashDrawerRefreshTest, AMarkerRewrittenMeanwhileSurvives) {
    mark(refreshPointId(1), "t1|pull|1");
    during = [this] { mark(refreshPointId(1), "t2|pull|2"); };
    // The marker read at the start was t1|pull|1. Clearing passes that value along, and as the
    // stored one is now t2|pull|2 it stays, with the flag.
    EXPECT_EQ(run(0), 5);
    EXPECT_EQ(meta("next_cash_drawer_refresh_pending_v2:" + refreshPointId(1)), "t2|pull|2");
    EXPECT_TRUE(needed);
}

TEST_F(CashDrawerRefreshTest, AFailedPointKeepsTheFlagAndTheMarker) {
    mark("*", "t1|reconcile");
    failing.insert(refreshPointId(3));
    // Five points are tried and the third throws, which leaves 4 counted; the run goes on past the
    // failure.
    EXPECT_EQ(run(0), 4);
    EXPECT_TRUE(needed);
    EXPECT_TRUE(meta("next_cash_drawer_refresh_pending_v2:*"));
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].rfind("manual sync drawer refresh skipped for Точка 3: ", 0), 0U) << logs[0];
}

TEST_F(CashDrawerRefreshTest, WithoutADeviceScopeTheCurrentPointIsRefreshedAndNothingCleared) {
    scope.reset();
    mark("?", "t1|pull|1");
    // Without a scope a marker alone starts no fetch; the flag has to be set as well.
    EXPECT_EQ(run(1), 0);
    // A sync run that changed cash data sets the flag; it then stays set.
    needed = true;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(run(1), 1);
        EXPECT_TRUE(needed);
    }
    EXPECT_EQ(fetched, (std::vector<std::string>{refreshPointId(3), refreshPointId(3)}));
    EXPECT_TRUE(meta("next_cash_drawer_refresh_pending_v1"));
}

TEST_F(CashDrawerRefreshTest, OnePointScopeAndOtherBackends) {
    scope = DrawerDeviceScope{refreshPointId(5), false};
    EXPECT_EQ(run(0), 0);
    EXPECT_TRUE(fetched.empty());
    mark(refreshPointId(5), "t1|pull|1");
    mark(refreshPointId(1), "t1|pull|1");
    // Both markers are pending but point 1 lies outside the scope: its marker stays and does not
    // hold the flag up.
    EXPECT_EQ(run(0), 1);
    EXPECT_EQ(fetched, std::vector<std::string>{refreshPointId(5)});
    EXPECT_FALSE(needed);
    EXPECT_TRUE(meta("next_cash_drawer_refresh_pending_v2:" + refreshPointId(1)));
    nextBackend = false;
    needed = true;
    // On the other backend the flag is dropped without a fetch, even with point 1's marker still
    // stored.
    EXPECT_EQ(run(0), 0);
    EXPECT_FALSE(needed);
}

TEST_F(CashDrawerRefreshTest, MarkerKeysAndEmptyValues) {
    putMeta("next_cash_drawer_refresh_pending_v2:", "t1|pull|1");
    putMeta("next_cash_drawer_refresh_pending_v2:" + refreshPointId(1), "");
    putMeta("next_cash_drawer_refresh_pending_v1x", "t1");
    const std::map<std::string, std::string> markers = readCashDrawerRefreshMarkers(*store);
    // One of the three rows counts as a marker: a key that stops at the colon reads as the point
    // "?", and the v1x key is not taken for the v1 one.
    EXPECT_EQ(markers, (std::map<std::string, std::string>{{"?", "t1|pull|1"}}));
}

}  // namespace
}  // namespace nurv

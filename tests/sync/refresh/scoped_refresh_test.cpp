/*
 * Checks how names of changed tables become a refresh plan and when the scheduler carries that
 * plan out. Marked names collect in a dirty set and a timer turns them into one pass, which goes
 * either to the scoped loader or to the full one. Busy actions, sync runs and a quiet time after a
 * user's action hold a pass back, while a refusal from the server skips the quiet time. The fake
 * clock moves all timers, so each test states the exact second at which a pass may start.
 */
#include "core/base/errors.h"
#include "sync/refresh/scoped_refresh_plan.h"
#include "sync/refresh/scoped_refresh_scheduler.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using Scopes = std::set<DataScope>;

TEST(ScopedRefreshPlanTest, NamesMapToScopes) {
    struct Case {
        std::vector<std::string> names;
        bool full;
        Scopes scopes;
    };
    // Names are trimmed and compared without regard to case. One name can widen to several scopes,
    // as "clients" does for the rentals and repairs, and several names can fall into one. Any name
    // starting with "cash_" counts as cash, but another unknown name such as "payroll_advances"
    // asks for a full reload, so that no change is missed. A full plan carries no scopes, and
    // blank names add nothing.
    const std::vector<Case> cases = {
        {{"*"}, true, {}},
        {{" Client_Photos "}, false, {DataScope::clientPhotos}},
        {{"client_documents", "client_photo_outbox"}, false, {DataScope::clientPhotos}},
        {{"clients"}, false, {DataScope::clients, DataScope::rentalsAndInventory, DataScope::repairs}},
        {{"cash_operations", "business_operations", "global_settings"}, false, {DataScope::cashAndReports}},
        {{"cash_whatever"}, false, {DataScope::cashAndReports}},
        {{"rentals", "rental_items", "bikes", "bookings", "booking_items"}, false, {DataScope::rentalsAndInventory}},
        {{"repairs", "repair_lines"}, false, {DataScope::repairs}},
        {{"parts", "services"}, false, {DataScope::catalog}},
        {{"employees", "users", "user_accessible_points", "user_permissions", "point_access_grants"},
         false,
         {DataScope::staffAndAccess}},
        {{"_sync_status"}, false, {DataScope::syncStatus}},
        {{"payroll_advances"}, true, {}},
        {{"", "  "}, false, {}},
    };
    for (const Case& c : cases) {
        const ScopedRefreshPlan plan = planScopedRefresh(c.names);
        // The first name labels a failure, so each case needs at least one name, even a blank one.
        EXPECT_EQ(plan.full, c.full) << c.names.front();
        EXPECT_EQ(plan.scopes, c.scopes) << c.names.front();
    }
    // Blank names alone give a plan that is neither full nor has scopes, which is what empty()
    // reports.
    EXPECT_TRUE(planScopedRefresh({"", " "}).empty());
}

// Each call is logged before a scripted failure is thrown, so failed attempts are visible in the
// list as well.
class RecordingLoaders : public WorkspaceRefreshLoaders {
public:
    QCoro::Task<void> refreshUsersLazily() override {
        calls.push_back("full");
        if (failFull) throw StateError("full reload failed");
        co_return;
    }
    QCoro::Task<void> runScopedBackgroundRefresh(ScopedRefreshPlan plan) override {
        calls.push_back("scoped");
        plans.push_back(plan);
        if (failScoped) throw StateError("Point changed during scoped rental refresh");
        co_return;
    }
    std::vector<std::string> calls;
    std::vector<ScopedRefreshPlan> plans;
    bool failScoped = false;
    bool failFull = false;
};

class ScopedRefreshSchedulerTest : public ::testing::Test {
protected:
    testing::FakeClock clock;
    WorkspaceRefreshState state;
    RecordingLoaders loaders;
    std::vector<std::string> logLines;
    // The scheduler holds on to the members above, so it has to stay last: it is built after them
    // and destroyed before them.
    ScopedRefreshScheduler scheduler{state, loaders, clock,
                                     [this](const std::string& line) { logLines.push_back(line); }};
};

TEST_F(ScopedRefreshSchedulerTest, MarksFourSecondsApartGiveOnePassFiveSecondsAfterTheLast) {
    scheduler.markScopesDirty({"clients"});
    clock.advance(4s);
    // The second mark restarts the wait. It comes at 4 s, so the pass is due at 9 s: nothing has
    // run at 8.999 s, and the next millisecond starts it.
    scheduler.markScopesDirty({" Cash_Operations "});
    clock.advance(4999ms);
    EXPECT_TRUE(loaders.calls.empty());
    clock.advance(1ms);
    ASSERT_EQ(loaders.calls, std::vector<std::string>{"scoped"});
    // One pass carries both marks: three scopes from "clients" and one from the cash name.
    EXPECT_EQ(loaders.plans[0].scopes, (Scopes{DataScope::clients, DataScope::rentalsAndInventory, DataScope::repairs,
                                               DataScope::cashAndReports}));
    EXPECT_TRUE(scheduler.dirtyScopes().empty());
    EXPECT_FALSE(scheduler.refreshPending());
    // The names were taken by the pass, so no later timer finds anything to do.
    clock.advance(60s);
    EXPECT_EQ(loaders.calls.size(), 1u);
}

TEST_F(ScopedRefreshSchedulerTest, APassWaitsWhileBusyOrSyncing) {
    state.busy = true;
    scheduler.markScopesDirty({"_sync_status"});
    clock.advance(5s);
    EXPECT_TRUE(loaders.calls.empty());
    state.busy = false;
    state.syncRunning = true;
    // A held pass keeps its names and tries again after another 5 s. It is blocked once by the
    // busy flag and once by the sync run, and goes through at 15 s.
    clock.advance(5s);
    EXPECT_TRUE(loaders.calls.empty());
    state.syncRunning = false;
    clock.advance(5s);
    ASSERT_EQ(loaders.calls, std::vector<std::string>{"scoped"});
    EXPECT_EQ(loaders.plans[0].scopes, Scopes{DataScope::syncStatus});
}

TEST_F(ScopedRefreshSchedulerTest, APassWaitsUntilFifteenSecondsAfterAGuardedAction) {
    state.lastGuardedActionEndedAt = clock.now() - 5s;
    scheduler.markScopesDirty({"bikes"});
    clock.advance(5s);  // the action ended 10 s ago
    EXPECT_TRUE(loaders.calls.empty());
    EXPECT_TRUE(scheduler.userOperationRecentlyFinished());
    // Now the action is exactly 15 s old, which no longer counts as recent, and the retry due at
    // this moment runs.
    clock.advance(5s);
    EXPECT_FALSE(scheduler.userOperationRecentlyFinished());
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"scoped"});
}

TEST_F(ScopedRefreshSchedulerTest, ARefusalReloadsEverythingAtOnceRightAfterAGuardedAction) {
    state.lastGuardedActionEndedAt = clock.now() - 1s;
    // The full reload happens inside this call, with no clock movement, although the action ended
    // just 1 s ago.
    scheduler.refreshAfterRefusal();
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"full"});
    EXPECT_TRUE(state.drawerRefreshNeeded);
    // The quiet time holds an ordinary change that follows.
    scheduler.markScopesDirty({"bikes"});
    // The action is now 6 s old, so the ordinary change is held. After 10 s more it is 16 s old
    // and a scoped pass follows.
    clock.advance(5s);
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"full"});
    clock.advance(10s);
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"full", "scoped"}));
}

TEST_F(ScopedRefreshSchedulerTest, ARefusalToldDuringASyncRunReloadsWhenTheRunEnds) {
    // The action ended this very moment, which would hold an ordinary change for 15 s; the end of
    // the run must start the reload all the same.
    state.lastGuardedActionEndedAt = clock.now();
    state.syncRunning = true;
    scheduler.refreshAfterRefusal();
    EXPECT_TRUE(loaders.calls.empty());
    state.syncRunning = false;
    scheduler.syncRunEnded();
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"full"});
    // Nothing is pending any more: the run's end and the timer add no pass.
    scheduler.syncRunEnded();
    clock.advance(20s);
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"full"});
}

TEST_F(ScopedRefreshSchedulerTest, ARefusalWaitsForTheRunningActionAndNotForTheQuietTime) {
    state.busy = true;
    scheduler.refreshAfterRefusal();
    // The end of a sync run does not override the busy flag, so the reload stays pending.
    scheduler.syncRunEnded();
    EXPECT_TRUE(loaders.calls.empty());
    state.busy = false;
    // Sets the quiet time going again. The timer fires when the action is just 5 s old, and the
    // full reload still runs because it came from a refusal.
    state.lastGuardedActionEndedAt = clock.now();
    clock.advance(5s);
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"full"});
}

TEST_F(ScopedRefreshSchedulerTest, TheEndOfASyncRunLeavesAnOrdinaryChangeToTheDebounce) {
    scheduler.markScopesDirty({"bikes"});
    // Nothing here came from a refusal, so the end of the run starts no pass and the 5 s wait goes
    // on as before.
    scheduler.syncRunEnded();
    EXPECT_TRUE(loaders.calls.empty());
    clock.advance(5s);
    EXPECT_EQ(loaders.calls, std::vector<std::string>{"scoped"});
}

TEST_F(ScopedRefreshSchedulerTest, AnUnmountedWorkspaceIsNotRefreshed) {
    state.mounted = false;
    scheduler.markScopesDirty({"bikes"});
    clock.advance(30s);
    EXPECT_TRUE(loaders.calls.empty());
}

TEST_F(ScopedRefreshSchedulerTest, AnUnknownNameOrStarMakesAFullReload) {
    scheduler.markScopesDirty({"payroll_advances"});
    clock.advance(5s);
    // Without an argument the call means the star, so this pass is a full one like the one before.
    scheduler.markScopesDirty();
    clock.advance(5s);
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"full", "full"}));
}

TEST_F(ScopedRefreshSchedulerTest, AFailingScopedReloadFallsBackToTheFullReload) {
    loaders.failScoped = true;
    scheduler.markScopesDirty({"parts"});
    clock.advance(5s);
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"scoped", "full"}));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0],
              "scoped background refresh failed, falling back to full: Point changed during scoped rental refresh");
    // The full reload covered the marked names, so the failed scoped attempt leaves nothing to
    // repeat.
    EXPECT_FALSE(scheduler.refreshPending());
}

TEST_F(ScopedRefreshSchedulerTest, AFailedJobPutsItsNamesBackAndAsksForEverything) {
    loaders.failScoped = true;
    loaders.failFull = true;
    scheduler.markScopesDirty({"parts"});
    clock.advance(5s);
    // The marked name returns together with a star, so the next attempt is a full one and the
    // change is not lost.
    EXPECT_EQ(scheduler.dirtyScopes(), (std::set<std::string>{"*", "parts"}));
    EXPECT_TRUE(scheduler.refreshPending());
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_EQ(logLines[1], "background refresh skipped: full reload failed");
    loaders.failFull = false;
    // The retry comes by itself after 5 s. The scoped loader would still fail, but the star sends
    // the job straight to the full reload.
    clock.advance(5s);
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"scoped", "full", "full"}));
    EXPECT_TRUE(scheduler.dirtyScopes().empty());
}

TEST_F(ScopedRefreshSchedulerTest, SyncedScopesMarkTheReportCacheAndTheCashDrawer) {
    // Without a report cache nothing is marked.
    scheduler.applySyncedScopes({"bikes"});
    bool reportStale = false;
    state.reportCacheStale = &reportStale;
    scheduler.applySyncedScopes({"bikes"});
    EXPECT_TRUE(reportStale);
    EXPECT_FALSE(state.drawerRefreshNeeded);
    // Cash names also ask for a new look at the drawer, and the letter case does not matter. The
    // star below counts as cash too.
    scheduler.applySyncedScopes({"Cash_Shifts"});
    EXPECT_TRUE(state.drawerRefreshNeeded);
    state.drawerRefreshNeeded = false;
    scheduler.applySyncedScopes({"*"});
    EXPECT_TRUE(state.drawerRefreshNeeded);
    // The clock was not moved, so no pass has taken the names. The two marks of "bikes" merge into
    // one and "Cash_Shifts" is kept in lower case.
    EXPECT_EQ(scheduler.dirtyScopes(), (std::set<std::string>{"*", "bikes", "cash_shifts"}));
}

}  // namespace
}  // namespace nurv

// The runtime's wiring of the scoped refresh: a sync's changed tables reach
// the shell's lists through the 5 s timer, the busy flag and the quiet time
// after a guarded action, and the full refresh runs through sign-in's slot.

#include "shell/state/app_shell_runtime.h"

#include "cache/lists/rentals_scope_refresh.h"
#include "shell/state/section_opening.h"

#include <gtest/gtest.h>

#include "seeded_workspace.h"
#include "services_fixture.h"
#include "support/async_test.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class RuntimeScopedRefreshTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        runtime = std::make_unique<AppShellRuntime>(clock);
        AppShellServiceInputs in = inputs();
        in.runServices = &runtime->sync;
        runtime->services.initialize(in);
        seedWorkspaceCache(runtime->services.entityCache.get());
        signInAtTiedPoint(clock, runtime->services.authSessions.get(), runtime->state);
        runtime->state.selectedSection = AppSection::rental;
        AppShellState* shell = &runtime->state;
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        runtime->lists.hooks.refreshScopedUserAccess = [this, shell]() -> QCoro::Task<void> {
            if (accessFails) throw std::runtime_error("нет связи с хранилищем");
            shell->session.accessiblePointIds = {"pt-tied", "pt-river"};
            co_return;
        };
        // Only the full pass reloads the dashboard tasks.
        runtime->lists.hooks.reloadDashboardTasks = [this](std::optional<RentalPoint>) -> QCoro::Task<void> {
            ++fullPasses;
            co_return;
        };
        settleOnClock(clock, runtime->signIn.refreshUsersLazily());
    }
    void TearDown() override {
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    bool newRepairShown() {
        const std::vector<RepairRecord>& repairs = runtime->state.repairs;
        return !repairs.empty() && repairs.front().local_repair_id == "tl-new";
    }
    // The timer postponed the pass: the names still wait in the dirty set.
    bool passWaiting() {
        const ScopedRefreshScheduler& scheduler = runtime->sync.scopedRefresh();
        return scheduler.refreshPending() && scheduler.dirtyScopes().count("repairs") == 1 && !newRepairShown();
    }

    std::unique_ptr<AppShellRuntime> runtime;
    int fullPasses = 0;
    bool accessFails = false;
    std::vector<std::string> log;
};

TEST_F(RuntimeScopedRefreshTest, SyncedRepairsReachTheShellOnlyWhenTheUserIsDone) {
    AppShellState& shell = runtime->state;
    ASSERT_EQ(fullPasses, 1);
    ASSERT_EQ(shell.repairs.size(), 50U);
    ASSERT_TRUE(shell.selectedPoint);
    putTiedRepair(runtime->services.entityCache.get(), "tl-new", "open", "новый ремонт");

    shell.busy = true;
    runtime->sync.scopedRefresh().applySyncedScopes({"repairs"});
    clock.advance(5s);
    EXPECT_TRUE(passWaiting());
    // A guarded action has just ended: the pass waits 15 s after it.
    shell.busy = false;
    shell.lastGuardedActionEndedAt = clock.now();
    clock.advance(5s);
    EXPECT_TRUE(passWaiting());
    clock.advance(5s);
    EXPECT_TRUE(passWaiting());
    clock.advance(5s);
    EXPECT_TRUE(runtime->sync.scopedRefresh().dirtyScopes().empty());
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return newRepairShown();
    }));
    EXPECT_EQ(shell.repairs.size(), 51U);
    // The scoped pass, not a full one.
    EXPECT_EQ(fullPasses, 1);
    // Outside the report sections the report waits, marked stale, until
    // the home section opens.
    EXPECT_TRUE(shell.homeDataStale);
    int reportBuilds = 0;
    runtime->lists.hooks.buildReportSnapshot = [&](std::optional<Instant>, std::optional<Instant>,
                                                   std::optional<RentalPoint>,
                                                   EntityQueryMemo&) -> QCoro::Task<ReportSnapshot> {
        ++reportBuilds;
        co_return ReportSnapshot{};
    };
    settleOnClock(clock, openSection(&shell, AppSection::home));
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return !shell.homeDataStale;
    }));
    EXPECT_EQ(reportBuilds, 2);  // the period and today
    EXPECT_FALSE(shell.homeDataStale);
    EXPECT_TRUE(shell.lists.reports.todayReport);
}

TEST_F(RuntimeScopedRefreshTest, AFailingPassPutsItsNamesBackWithEverything) {
    AppShellState& shell = runtime->state;
    const auto river = std::find_if(shell.points.begin(), shell.points.end(),
                                    [](const RentalPoint& point) { return point.external_id == "pt-river"; });
    ASSERT_NE(river, shell.points.end());
    const RentalPoint riverPoint = *river;
    // The rental scope fails on a point switch, and the full reload that
    // replaces it fails as well.
    runtime->lists.hooks.listRentalIncomeOperations = [&, riverPoint](const std::set<std::string>&,
                                                                      const std::map<std::string, RentalPoint>&) {
        shell.selectedPoint = riverPoint;
        accessFails = true;
        return std::vector<CashIncomeRecord>();
    };
    runtime->sync.scopedRefresh().applySyncedScopes({"bookings"});
    clock.advance(5s);
    const ScopedRefreshScheduler& scheduler = runtime->sync.scopedRefresh();
    ASSERT_TRUE(spinUntil([&] {
        clock.runDue();
        return scheduler.dirtyScopes().count("*") == 1;
    }));
    EXPECT_EQ(scheduler.dirtyScopes(), (std::set<std::string>{"*", "bookings"}));
    EXPECT_TRUE(scheduler.refreshPending());
    const auto logged = [&](const std::string& start) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(
        logged(std::string("scoped background refresh failed, falling back to full: ") + kRentalScopePointChanged));
    EXPECT_TRUE(logged("background refresh skipped: нет связи с хранилищем"));
}

}  // namespace
}  // namespace nurv::testing

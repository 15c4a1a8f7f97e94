/*
 * Drives reloadWorkspaceData and reloadLocalWorkspaceData on an AppShellState whose load steps are
 * replaced by lambdas. The user load is GatedPasses::pass, which stops at a gate until the test
 * opens it, so a test can hold a load open, add callers and see which join, which cause a repeat
 * and which are kept out. The gated cases go in one order: start a task, pump with spinPending so
 * that the pass registers its gate, resolve that gate, then spin until the tasks are done. The
 * lambdas write into passes and steps, which the assertions read.
 */
#include "shell/state/workspace_reload.h"

#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/settle_task.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

// Each pass waits on a completion the test resolves.
struct GatedPasses {
    // Entry n belongs to the pass that raised started to n + 1, so gates[n] may be indexed only
    // after that pass has begun.
    std::vector<Completion<void>> gates;
    int started = 0;
    bool fail = false;
    static QCoro::Task<void> pass(GatedPasses* self) {
        Completion<void> gate;
        // The stored copy and the awaited local stand for one completion, so resolving the copy
        // wakes this coroutine.
        self->gates.push_back(gate);
        ++self->started;
        co_await gate;
        // Read only after the gate opens, so the flag's value at that moment decides how a waiting
        // pass ends.
        if (self->fail) throw std::runtime_error("cache unreadable");
    }
};

}  // namespace

class WorkspaceReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.session.loginRecord = LoginRecord{};
        shell.reloadSteps.refreshUsersLazily = [this]() { return GatedPasses::pass(&passes); };
        shell.reloadSteps.refreshInventoryCategoriesThrottled = [this]() { steps.push_back("categories"); };
        shell.reloadSteps.bumpWorkspaceRefreshGeneration = [this]() { steps.push_back("generation"); };
    }

    FakeClock clock;
    // Built over clock, which therefore has to be declared first.
    AppShellState shell{clock};
    GatedPasses passes;
    std::vector<std::string> steps;
};

TEST_F(WorkspaceReloadTest, TwoReloadsDuringALoadCauseOneExtraPass) {
    StartedTask<void> first(reloadWorkspaceData(&shell));
    spinPending();
    ASSERT_EQ(passes.started, 1);
    StartedTask<void> second(reloadWorkspaceData(&shell));
    StartedTask<void> third(reloadWorkspaceData(&shell));
    spinPending();
    EXPECT_EQ(passes.started, 1);
    passes.gates[0].setValue();
    spinPending();
    EXPECT_EQ(passes.started, 2);
    // The pass that the first caller started is over, yet that caller stays pending: it also waits
    // for the extra pass the later calls asked for.
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done());
    passes.gates[1].setValue();
    spinUntil([&] { return first.done() && second.done() && third.done(); });
    EXPECT_TRUE(first.done() && second.done() && third.done());
    EXPECT_EQ(passes.started, 2);
    EXPECT_FALSE(shell.nextLoad.nextLoadInFlight.has_value());
    // Three pairs stand against two passes, so their number matches the three calls and not the
    // loads.
    EXPECT_EQ(steps, (std::vector<std::string>{"categories", "generation", "categories", "generation", "categories",
                                               "generation"}));
}

TEST_F(WorkspaceReloadTest, FailureReachesEveryCallerAndTheNextCallStartsAgain) {
    passes.fail = true;
    StartedTask<void> first(reloadWorkspaceData(&shell));
    spinPending();
    StartedTask<void> joined(reloadWorkspaceData(&shell));
    spinPending();
    // The joined caller asked again, so the failing pass is followed by none:
    // the failure ends the loop.
    passes.gates[0].setValue();
    spinUntil([&] { return first.done() && joined.done(); });
    EXPECT_THROW(first.result(), std::runtime_error);
    EXPECT_THROW(joined.result(), std::runtime_error);
    EXPECT_FALSE(shell.nextLoad.nextLoadInFlight.has_value());
    passes.fail = false;
    StartedTask<void> next(reloadWorkspaceData(&shell));
    spinPending();
    // One failed pass plus one new one: the stored failure is not handed to a later call.
    EXPECT_EQ(passes.started, 2);
    passes.gates[1].setValue();
    spinUntil([&] { return next.done(); });
    EXPECT_NO_THROW(next.result());
}

TEST_F(WorkspaceReloadTest, PartnerLoadsNothingAndLegacyUsesItsOwnLoad) {
    shell.session.loginRecord->role = "partner";
    // This settles although no gate is resolved, which a started pass would prevent.
    settleOnClock(clock, reloadWorkspaceData(&shell));
    EXPECT_EQ(passes.started, 0);

    std::vector<bool> legacyCalls;
    shell.backend = BackendKind::legacy;
    // Not a coroutine itself: it records the argument at the call and returns the task of an inner
    // lambda without captures, so no suspended frame depends on this closure.
    shell.reloadSteps.reloadLegacyWorkspace = [&legacyCalls](bool staleShiftPass) -> QCoro::Task<void> {
        legacyCalls.push_back(staleShiftPass);
        return []() -> QCoro::Task<void> { co_return; }();
    };
    // The role is still "partner" here, so the legacy load is chosen regardless of it.
    settleOnClock(clock, reloadWorkspaceData(&shell, false));
    EXPECT_EQ(legacyCalls, std::vector<bool>{false});
    EXPECT_EQ(passes.started, 0);
}

// The user's refresh of the local data is one guarded action: the reload,
// then the open payroll section's own reload, then the notice; a failure
// reaches the status line and the log instead of the notice.
TEST_F(WorkspaceReloadTest, LocalRefreshIsGuardedReloadsPayrollAndPostsItsNotice) {
    std::vector<std::string> payroll;
    shell.reloadSteps.reloadPayrollSection = [&payroll, this]() -> QCoro::Task<void> {
        payroll.push_back(passes.started == 1 ? "after the reload" : "too early");
        return []() -> QCoro::Task<void> { co_return; }();
    };
    std::vector<std::string> log;
    shell.session.appendDebugLog = [&log](const std::string& line) { log.push_back(line); };
    struct Case {
        const char* name;
        AppSection section;
        bool fails;
        const char* status;
        std::vector<std::string> payroll;
    };
    const Case cases[] = {
        {"rentals open", AppSection::rental, false, kLocalDataReloadedNotice, {}},
        {"payroll open", AppSection::payroll, false, kLocalDataReloadedNotice, {"after the reload"}},
        {"failing reload", AppSection::payroll, true, "cache unreadable", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the gates and the count, so gates[0] below is this case's own gate and the
        // payroll step sees a count of 1.
        passes = {};
        passes.fail = c.fails;
        payroll.clear();
        log.clear();
        shell.selectedSection = c.section;
        // The first two cases post the same text, so only a higher count shows that the second one
        // posted its notice anew.
        const std::int64_t counter = shell.statusChangeCount();
        StartedTask<void> refresh(reloadLocalWorkspaceData(&shell));
        spinPending();
        ASSERT_EQ(passes.started, 1);
        EXPECT_TRUE(shell.busy);
        // Another guarded action meanwhile is kept out.
        bool otherRan = false;
        // Settles while the refresh is still held at its gate, so the second action is dropped and
        // not queued behind it.
        settleOnClock(clock, shell.runExclusiveBusyAction([&otherRan]() -> QCoro::Task<void> {
            otherRan = true;
            co_return;
        }));
        EXPECT_FALSE(otherRan);
        passes.gates[0].setValue();
        spinUntil([&] { return refresh.done(); });
        ASSERT_TRUE(refresh.done());
        EXPECT_NO_THROW(refresh.result());
        EXPECT_FALSE(shell.busy);
        EXPECT_EQ(shell.statusMessage(), c.status);
        EXPECT_GT(shell.statusChangeCount(), counter);
        EXPECT_EQ(payroll, c.payroll);
        // The log line carries a "busy:error " prefix, while the status line shows the bare
        // exception text.
        EXPECT_EQ(log, c.fails ? std::vector<std::string>{"busy:error cache unreadable"} : std::vector<std::string>{});
    }
}

// While another guarded action runs the refresh does nothing.
TEST_F(WorkspaceReloadTest, LocalRefreshBesideAGuardedActionDoesNothing) {
    shell.busy = true;
    const std::int64_t counter = shell.statusChangeCount();
    settleOnClock(clock, reloadLocalWorkspaceData(&shell));
    EXPECT_EQ(passes.started, 0);
    EXPECT_EQ(shell.statusChangeCount(), counter);
    // The refresh must not clear a flag that another action set.
    EXPECT_TRUE(shell.busy);
}

}  // namespace nurv::testing

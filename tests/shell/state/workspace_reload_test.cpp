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
    std::vector<Completion<void>> gates;
    int started = 0;
    bool fail = false;
    static QCoro::Task<void> pass(GatedPasses* self) {
        Completion<void> gate;
        self->gates.push_back(gate);
        ++self->started;
        co_await gate;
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
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done());
    passes.gates[1].setValue();
    spinUntil([&] { return first.done() && second.done() && third.done(); });
    EXPECT_TRUE(first.done() && second.done() && third.done());
    EXPECT_EQ(passes.started, 2);
    EXPECT_FALSE(shell.nextLoad.inFlight.has_value());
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
    EXPECT_FALSE(shell.nextLoad.inFlight.has_value());
    passes.fail = false;
    StartedTask<void> next(reloadWorkspaceData(&shell));
    spinPending();
    EXPECT_EQ(passes.started, 2);
    passes.gates[1].setValue();
    spinUntil([&] { return next.done(); });
    EXPECT_NO_THROW(next.result());
}

TEST_F(WorkspaceReloadTest, PartnerLoadsNothingAndLegacyUsesItsOwnLoad) {
    shell.session.loginRecord->role = "partner";
    settleOnClock(clock, reloadWorkspaceData(&shell));
    EXPECT_EQ(passes.started, 0);

    std::vector<bool> legacyCalls;
    shell.backend = BackendKind::legacy;
    shell.reloadSteps.reloadLegacyWorkspace = [&legacyCalls](bool staleShiftPass) -> QCoro::Task<void> {
        legacyCalls.push_back(staleShiftPass);
        return []() -> QCoro::Task<void> { co_return; }();
    };
    settleOnClock(clock, reloadWorkspaceData(&shell, false));
    EXPECT_EQ(legacyCalls, std::vector<bool>{false});
    EXPECT_EQ(passes.started, 0);
}

}  // namespace nurv::testing

// The serial chain of rule refreshes: refreshes requested together run one
// after another, also past a failed one, and an invalidation while a
// refresh runs makes it publish nothing.

#include "rules/runtime/rule_sidecar_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "core/async/async_completion.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using Outcome = RuleDistributionOutcome;

QCoro::Task<RuleSetLoad> heldLoad() {
    RuleSetLoad load;
    load.readiness = RuleSetReadiness::exactFresh;
    load.snapshot = LoadedRuleSnapshot{};
    co_return load;
}

// Every step waits until the test answers it.
struct PendingSteps {
    testing::FakeClock clock;
    std::deque<Completion<RuleDistributionStepResult>> pending;
    int loads = 0;

    RuleSidecarParts parts() {
        RuleSidecarParts parts;
        parts.clock = &clock;
        parts.syncStep = [this]() -> QCoro::Task<RuleDistributionStepResult> {
            pending.emplace_back();
            return pending.back().wait();
        };
        parts.loadForEvaluation = [this] {
            ++loads;
            return heldLoad();
        };
        return parts;
    }
    void answer(bool fails) {
        Completion<RuleDistributionStepResult> step = pending.front();
        pending.pop_front();
        if (fails) {
            step.setError(std::make_exception_ptr(std::runtime_error("step failed")));
        } else {
            step.setValue(RuleDistributionStepResult{Outcome::onlineAtHeadFresh});
        }
    }
};

TEST(RuleRefreshChainTest, RefreshesRequestedTogetherRunOneAfterAnother) {
    const struct {
        const char* name;
        bool fails[3];
    } cases[] = {
        {"all succeed", {false, false, false}},
        {"the first fails", {true, false, false}},
        {"the middle fails", {false, true, false}},
        {"all fail", {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PendingSteps script;
        RuleSidecarController controller(script.parts());
        std::vector<std::unique_ptr<testing::StartedTask<RuleSidecarRefreshResult>>> refreshes;
        for (int i = 0; i < 3; ++i)
            refreshes.push_back(
                std::make_unique<testing::StartedTask<RuleSidecarRefreshResult>>(controller.runSerialRuleSync()));
        int loadsExpected = 0;
        for (int i = 0; i < 3; ++i) {
            // Only the refresh at the head of the chain has asked for a step.
            ASSERT_EQ(script.pending.size(), 1u) << i;
            for (int later = i; later < 3; ++later) EXPECT_FALSE(refreshes[later]->done()) << later;
            script.answer(c.fails[i]);
            ASSERT_TRUE(refreshes[i]->done()) << i;
            if (c.fails[i]) {
                EXPECT_THROW(refreshes[i]->result(), std::runtime_error);
            } else {
                ++loadsExpected;
                EXPECT_TRUE(refreshes[i]->result().held);
            }
            EXPECT_EQ(script.loads, loadsExpected);
        }
        EXPECT_TRUE(script.pending.empty());
    }
}

TEST(RuleRefreshChainTest, AnInvalidationDuringARefreshLeavesNothingHeld) {
    const struct {
        const char* name;
        void (*invalidate)(RuleSidecarController&);
        bool timerAfter;
    } cases[] = {
        {"invalidate", [](RuleSidecarController& c) { c.invalidateRuleSnapshot(); }, true},
        {"cancel the timer", [](RuleSidecarController& c) { c.cancelRuleRefreshTimer(); }, false},
        {"stop", [](RuleSidecarController& c) { c.stop(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PendingSteps script;
        RuleSidecarController controller(script.parts());
        controller.scheduleRuleSyncIn15Minutes();
        testing::StartedTask<RuleSidecarRefreshResult> running(controller.runSerialRuleSync());
        ASSERT_EQ(script.pending.size(), 1u);
        c.invalidate(controller);
        EXPECT_EQ(controller.timerActive(), c.timerAfter);
        script.answer(false);
        ASSERT_TRUE(running.done());
        EXPECT_TRUE(running.result().discarded);
        EXPECT_FALSE(running.result().held);
        EXPECT_EQ(controller.heldRuleSnapshot(), nullptr);
        EXPECT_EQ(script.loads, 0);
        // The next refresh holds again.
        testing::StartedTask<RuleSidecarRefreshResult> next(controller.runSerialRuleSync());
        ASSERT_EQ(script.pending.size(), 1u);
        script.answer(false);
        ASSERT_TRUE(next.done());
        EXPECT_TRUE(next.result().held);
        EXPECT_NE(controller.heldRuleSnapshot(), nullptr);
    }
}

TEST(RuleRefreshChainTest, TheTimerOfADisposedControllerRunsNothing) {
    for (const bool disposed : {false, true}) {
        SCOPED_TRACE(disposed);
        PendingSteps script;
        RuleSidecarController controller(script.parts());
        controller.scheduleRuleSyncIn15Minutes();
        if (disposed) controller.dispose();
        script.clock.advance(std::chrono::seconds(899));
        testing::spinPending();
        EXPECT_TRUE(script.pending.empty());
        script.clock.advance(std::chrono::seconds(1));
        testing::spinPending();
        EXPECT_EQ(script.pending.size(), disposed ? 0u : 1u);
        while (!script.pending.empty()) script.answer(false);
        testing::spinPending();
    }
}

// The timer is periodic: every restart arms it anew from that moment, it
// then ticks every 900 s, and the runtime counts as running between the
// ticks (the signed settings refresh restarts only a runtime that is not).
// Cancelling it or disposing the runtime leaves nothing to fire.
TEST(RuleRefreshChainTest, EveryRestartArmsARefreshEveryNineHundredSeconds) {
    using std::chrono::seconds;
    PendingSteps script;
    RuleSidecarController controller(script.parts());
    const auto settle = [&](std::size_t expected) {
        testing::spinPending();
        EXPECT_EQ(script.pending.size(), expected);
        while (!script.pending.empty()) script.answer(false);
        testing::spinPending();
    };
    EXPECT_FALSE(controller.refreshRunning());
    controller.restartRefresh();
    settle(1);
    EXPECT_TRUE(controller.timerActive());
    EXPECT_TRUE(controller.refreshRunning());
    script.clock.advance(seconds(600));
    // A second restart replaces the timer: the first one never fires.
    controller.restartRefresh();
    settle(1);
    script.clock.advance(seconds(300));
    settle(0);
    script.clock.advance(seconds(600));
    settle(1);
    // One refresh per 900 s, and running all the while.
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_TRUE(controller.refreshRunning());
        EXPECT_TRUE(controller.timerActive());
        script.clock.advance(seconds(899));
        settle(0);
        script.clock.advance(seconds(1));
        settle(1);
    }
    EXPECT_NE(controller.heldRuleSnapshot(), nullptr);

    // Cancelled before it fires: nothing runs and nothing stays held.
    controller.restartRefresh();
    settle(1);
    controller.cancelRuleRefreshTimer();
    EXPECT_FALSE(controller.timerActive());
    EXPECT_FALSE(controller.refreshRunning());
    EXPECT_EQ(controller.heldRuleSnapshot(), nullptr);
    script.clock.advance(seconds(1800));
    settle(0);

    controller.restartRefresh();
    settle(1);
    controller.dispose();
    EXPECT_FALSE(controller.refreshRunning());
    script.clock.advance(seconds(900));
    settle(0);
}

}  // namespace
}  // namespace nurv

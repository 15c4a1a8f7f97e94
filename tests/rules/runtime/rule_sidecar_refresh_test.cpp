// The refresh cycle of the rule runtime over scripted steps and loads (the
// step limit, a refresh overtaken by a restart), and the load for
// evaluation over a real store between two readings of the trusted clock.

#include "rules/runtime/rule_sidecar_controller.h"
#include "rules/runtime/rule_snapshot_loader.h"
#include "rules/store/verified_rule_store_commit.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/async/async_completion.h"
#include "rule_store_fixture.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using Outcome = RuleDistributionOutcome;

// Wraps a value in a task that finishes without waiting for anything. The value is taken by copy
// or move, so the coroutine frame owns it.
template <typename T>
QCoro::Task<T> readyValue(T value) {
    co_return value;
}

// A load the controller accepts: the readiness is exactFresh and a snapshot is present. The
// revision is the caller's mark, by which one load can be told from another.
RuleSetLoad heldLoad(std::int64_t revision) {
    RuleSetLoad load;
    load.readiness = RuleSetReadiness::exactFresh;
    load.snapshot = LoadedRuleSnapshot{};
    load.snapshot->snapshot.ruleset_revision = revision;
    return load;
}

// Steps that wait for the test to answer them, and counted loads.
struct ScriptedRuntime {
    testing::FakeClock clock;
    std::deque<Completion<RuleDistributionStepResult>> pendingSteps;
    // When this is set, steps finish at once with its result and pendingSteps stays empty. When it
    // is not, each step waits for answerNextStep.
    std::function<RuleDistributionStepResult()> immediateStep;
    int steps = 0;
    int loads = 0;

    // The callbacks capture this, so the script must outlive the controller. The tests declare the
    // script first, which makes it the last of the two to be destroyed.
    RuleSidecarParts parts() {
        RuleSidecarParts parts;
        parts.clock = &clock;
        parts.syncStep = [this]() -> QCoro::Task<RuleDistributionStepResult> {
            ++steps;
            if (immediateStep) return readyValue(immediateStep());
            pendingSteps.emplace_back();
            return pendingSteps.back().wait();
        };
        parts.loadForEvaluation = [this] {
            ++loads;
            // The counter is raised before it is used, so the first load carries revision 1.
            return readyValue(heldLoad(loads));
        };
        return parts;
    }
    // A step must be pending, as front() on an empty deque is undefined. The completion is copied
    // and removed before it is answered, because the answer can resume the controller, which may
    // then add the next step to the same deque.
    void answerNextStep(Outcome outcome) {
        Completion<RuleDistributionStepResult> step = pendingSteps.front();
        pendingSteps.pop_front();
        step.setValue(RuleDistributionStepResult{outcome});
    }
};

TEST(RuleSidecarRefreshTest, TwoHundredFiftySixPartialStepsStopTheRefreshWithNothingHeld) {
    ScriptedRuntime script;
    // onlinePartial means that more is to come, so a script that answers nothing else would keep
    // the refresh going without end. The step limit is what stops it.
    script.immediateStep = [] { return RuleDistributionStepResult{Outcome::onlinePartial}; };
    RuleSidecarController controller(script.parts());
    const std::optional<RuleSidecarRefreshResult> result = testing::runTask(controller.restartRuleSidecarRefresh());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->steps, 256);
    EXPECT_EQ(script.steps, 256);
    // The last outcome is still partial, so the refresh ends without asking for a load.
    EXPECT_EQ(script.loads, 0);
    EXPECT_FALSE(result->held);
    EXPECT_EQ(controller.heldRuleSnapshot(), nullptr);
}

// The outcome of the step alone decides here, since the scripted load would succeed in each case.
// An offline outcome may load too, provided that the stored chain is fresh.
TEST(RuleSidecarRefreshTest, OnlyTheFreshOutcomesLoadAndHold) {
    const struct Case {
        Outcome outcome;
        bool loads;
    } cases[] = {
        {Outcome::onlineAtHeadFresh, true},     {Outcome::offlineFreshLkg, true},
        {Outcome::onlineAtHeadStale, false},    {Outcome::offlineBehindObservedHead, false},
        {Outcome::trustedClockRejected, false}, {Outcome::gapRejected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumValueName(c.outcome));
        ScriptedRuntime script;
        script.immediateStep = [&] { return RuleDistributionStepResult{c.outcome}; };
        RuleSidecarController controller(script.parts());
        testing::runTask(controller.restartRuleSidecarRefresh());
        EXPECT_EQ(script.loads, c.loads ? 1 : 0);
        EXPECT_EQ(controller.heldRuleSnapshot() != nullptr, c.loads);
        // The elapsed time exists exactly when a snapshot is held, so a caller cannot read a time
        // left over from nothing.
        EXPECT_EQ(controller.heldSnapshotElapsedMicros().has_value(), c.loads);
    }
}

TEST(RuleSidecarRefreshTest, ARestartDuringARefreshDiscardsItsResultAndRunsAfterIt) {
    ScriptedRuntime script;
    RuleSidecarController controller(script.parts());
    testing::StartedTask<RuleSidecarRefreshResult> first(controller.runSerialRuleSync());
    ASSERT_EQ(script.pendingSteps.size(), 1u);
    // The restart takes effect in two parts: it makes the running refresh outdated right away,
    // while its own first step waits until that refresh has ended.
    testing::StartedTask<std::optional<RuleSidecarRefreshResult>> restart(controller.restartRuleSidecarRefresh());
    EXPECT_EQ(script.pendingSteps.size(), 1u);  // the restart waits on the chain

    script.answerNextStep(Outcome::onlineAtHeadFresh);
    ASSERT_TRUE(first.done());
    // The step was answered as fresh, yet the result is thrown away. The load count of 0 shows
    // that the controller notices this before it loads, not merely before it publishes.
    EXPECT_TRUE(first.result().discarded);
    EXPECT_EQ(script.loads, 0);
    EXPECT_EQ(controller.heldRuleSnapshot(), nullptr);

    // The end of the first refresh lets the restart go on, and its step is now the one waiting.
    ASSERT_EQ(script.pendingSteps.size(), 1u);
    script.answerNextStep(Outcome::onlineAtHeadFresh);
    ASSERT_TRUE(restart.done());
    EXPECT_TRUE(restart.result()->held);
    EXPECT_EQ(script.loads, 1);
    ASSERT_NE(controller.heldRuleSnapshot(), nullptr);

    // A snapshot that cannot answer is dropped by the evaluation.
    controller.invalidateRuleSnapshot();
    EXPECT_EQ(controller.heldRuleSnapshot(), nullptr);
}

TEST(RuleSidecarRefreshTest, TheStopwatchRunsOnTheMonotonicClock) {
    ScriptedRuntime script;
    script.immediateStep = [] { return RuleDistributionStepResult{Outcome::onlineAtHeadFresh}; };
    RuleSidecarController controller(script.parts());
    testing::runTask(controller.restartRuleSidecarRefresh());
    // An elapsed time taken from the wall clock would come out negative by years here. The
    // monotonic reading moves only with advance, so 5 s give 5 × 1,000,000 = 5,000,000
    // microseconds.
    script.clock.setNow(testing::ruleTime("2020-01-01T00:00:00.000Z"));  // the wall clock set back
    script.clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(controller.heldSnapshotElapsedMicros(), 5'000'000);
    controller.stop();
    EXPECT_EQ(controller.heldRuleSnapshot(), nullptr);
    EXPECT_FALSE(controller.timerActive());
}

class RuleSnapshotLoadTest : public testing::RuleStoreTest {
protected:
    // Hands out the readings in order, one for each call of the clock. The load must not ask for
    // more than were given, as the queue would then be empty at front(). The high-water callback
    // agrees to everything, so the readings and the store alone decide the result.
    RuleSetLoad loadAt(std::vector<std::optional<Instant>> readings) {
        // The queue is shared, so copies of the callback keep taking from the same one and do not
        // start again at the first reading.
        auto queue = std::make_shared<std::deque<std::optional<Instant>>>(readings.begin(), readings.end());
        RuleSnapshotLoader loader{store_, [](HighWaterCandidate) { return readyValue(true); },
                                  [queue]() {
                                      std::optional<Instant> next = queue->front();
                                      queue->pop_front();
                                      return readyValue(next);
                                  }};
        return testing::runTask(loadRuleSetForEvaluation(loader));
    }
};

TEST_F(RuleSnapshotLoadTest, TheTwoClockReadingsDecideTheReadiness) {
    // Two good readings over an empty store give empty, which shows that this readiness does not
    // come from the clock.
    EXPECT_EQ(loadAt({testing::freshRuleTime(), testing::freshRuleTime()}).readiness, RuleSetReadiness::empty);
    for (const std::string& package : testing::signedRuleChain(signer_, 2)) {
        // Both packages are committed in chain order, so the store's head is revision 2, the
        // revision expected below.
        commitRulePackage(store_, package, testing::freshRuleTime());
    }
    const auto at = [](const char* text) { return std::optional<Instant>(testing::ruleTime(text)); };
    // The second reading has the last word. At 2025-03-08T09:59:59.999Z the rules are still fresh,
    // but a second reading 1 ms later, at 10:00:00.000Z, makes them stale, so the limit itself no
    // longer counts as fresh. A second reading that is missing, earlier than the first or given as
    // a local time rejects the clock, even where the first was good.
    const struct Case {
        const char* name;
        std::optional<Instant> first;
        std::optional<Instant> second;
        RuleSetReadiness readiness;
    } cases[] = {
        {"fresh", at("2025-03-02T10:00:00.000Z"), at("2025-03-02T10:00:00.500Z"), RuleSetReadiness::exactFresh},
        {"read back earlier", at("2025-03-02T10:00:00.000Z"), at("2025-03-02T09:59:59.000Z"),
         RuleSetReadiness::trustedClockRejected},
        {"no trusted time", std::nullopt, std::nullopt, RuleSetReadiness::trustedClockRejected},
        {"no second reading", at("2025-03-02T10:00:00.000Z"), std::nullopt, RuleSetReadiness::trustedClockRejected},
        {"a local time", at("2025-03-02T10:00:00.000Z"), testing::ruleTime("2025-03-02T10:00:01.000Z").toLocal(),
         RuleSetReadiness::trustedClockRejected},
        {"stale by the second reading", at("2025-03-08T09:59:59.999Z"), at("2025-03-08T10:00:00.000Z"),
         RuleSetReadiness::stale},
        {"expired by the second reading", at("2025-03-08T09:59:59.999Z"), at("2025-03-15T10:00:00.000Z"),
         RuleSetReadiness::expired},
        {"stale at the store read", at("2025-03-09T10:00:00.000Z"), at("2025-03-09T10:00:00.000Z"),
         RuleSetReadiness::stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleSetLoad load = loadAt({c.first, c.second});
        EXPECT_EQ(load.readiness, c.readiness);
        // A snapshot comes with exactFresh and with no other readiness, so a caller cannot pick up
        // stale rules by ignoring the readiness.
        EXPECT_EQ(load.snapshot.has_value(), c.readiness == RuleSetReadiness::exactFresh);
        if (load.snapshot) {
            // The load time is the second reading: in the fresh case 10:00:00.500, not the
            // 10:00:00.000 read first.
            EXPECT_EQ(load.snapshot->loaded_at, *c.second);
            EXPECT_EQ(load.snapshot->snapshot.ruleset_revision, 2);
        }
    }
}

}  // namespace
}  // namespace nurv

/*
 * Drives a SyncRunCoalescer with a fake runner whose runs stop at a gate, so a test decides what
 * is running, what joins it and what waits. A request stays suspended until release() opens the
 * gate of the run it shares, and the queue moves on within that same call, which is why assertions
 * can follow it directly. FakeRunner keeps the runs and the busy-flag values in call order, and
 * the fake clock shows when a time budget begins. The last test checks the request helpers without
 * a coalescer.
 */
#include "sync/runs/sync_run_coalescer.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using nurv::testing::FakeClock;
using nurv::testing::StartedTask;
using std::chrono::seconds;

// The three booleans are thorough, forceSnapshot and includeOptionalPhases, in that order. Whether
// one request can share another's run depends on them: manual has every flag that timer has, while
// the confirmation lacks the optional phases.
const SyncRunRequest kTimer{false, false, true, "timer"};
const SyncRunRequest kManual{true, false, true, "manual"};
const SyncRunRequest kConfirmation{true, false, false, "business_confirmation"};

// A runner whose runs wait until the test releases them, one gate per run.
// Each run reports "business_push" as started when the test says so.
struct FakeRunner {
    struct Run {
        SyncRunRequest request;
        Duration budgetLeft;
        SyncPhaseListener listener;
        Completion<void> gate;
        bool fail = false;
    };
    std::vector<std::shared_ptr<Run>> runs;
    std::vector<bool> running;

    // The shared pointer is a by-value coroutine parameter, so the run stays alive in the
    // coroutine frame while it is suspended. The fail flag is read after the gate, so a test can
    // set it at any time before release(). The reason becomes the changed scope, which later tells
    // which run answered a caller.
    static QCoro::Task<SyncRunResult> body(std::shared_ptr<Run> run) {
        co_await run->gate;
        if (run->fail) throw StateError("device refused");
        SyncRunResult result;
        result.changedScopes.insert(run->request.reason);
        co_return result;
    }

    SyncRunCoalescer::Runner runner() {
        return [this](SyncRunRequest request, RunBudget budget, SyncPhaseListener listener) {
            auto run = std::make_shared<Run>();
            run->request = request;
            // Read at the moment of the call, because remaining() shrinks as the fake clock
            // advances.
            run->budgetLeft = budget.remaining();
            run->listener = std::move(listener);
            // Indexes follow the order in which runs start, not the order of requests: a request
            // that joins a run adds no entry here.
            runs.push_back(run);
            return body(run);
        };
    }
    std::function<void(bool)> flag() {
        return [this](bool value) { running.push_back(value); };
    }
};

// Reads the budget after the gate, so the result is what is left when the job resumes, cut to
// whole seconds.
QCoro::Task<int> jobValue(RunBudget budget, Completion<void> gate) {
    co_await gate;
    co_return static_cast<int>(std::chrono::duration_cast<seconds>(budget.remaining()).count());
}

class SyncRunCoalescerTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeRunner fake;
    // Declared last because its initialiser uses fake and clock. The callbacks capture the address
    // of fake, so fake must be built before the coalescer and destroyed after it.
    SyncRunCoalescer coalescer{fake.runner(), fake.flag(), clock};

    StartedTask<SyncRunResult> request(const SyncRunRequest& r) { return StartedTask(coalescer.requestSyncRun(r)); }
    void release(std::size_t index) { fake.runs.at(index)->gate.setValue(); }
};

TEST_F(SyncRunCoalescerTest, TimerRequestsDuringAManualRunShareItsResult) {
    auto manual = request(kManual);
    auto timer1 = request(kTimer);
    auto timer2 = request(kTimer);
    EXPECT_EQ(coalescer.queuedItems(), 0u);
    release(0);
    ASSERT_TRUE(timer1.done() && timer2.done() && manual.done());
    EXPECT_EQ(timer1.result().changedScopes, std::set<std::string>{"manual"});
    EXPECT_EQ(timer2.result().changedScopes, std::set<std::string>{"manual"});
    EXPECT_EQ(fake.runs.size(), 1u);
    EXPECT_EQ(fake.running, (std::vector<bool>{true, false}));
}

TEST_F(SyncRunCoalescerTest, ManualThenTimerDuringALightRunMergeIntoOneQueuedRun) {
    auto timer = request(kTimer);
    auto manual = request(kManual);
    // The running timer run would cover this request, yet it joins the manual item that is already
    // waiting. Its result further down, "manual+timer", shows that.
    auto laterTimer = request(kTimer);
    EXPECT_EQ(coalescer.queuedItems(), 1u);
    // These seven seconds pass in the queue. A budget started at queueing time would read 13 s
    // below instead of 20 s.
    clock.advance(seconds(7));
    release(0);
    ASSERT_EQ(fake.runs.size(), 2u);
    const SyncRunRequest merged = fake.runs[1]->request;
    // Flags merge one by one, and a flag is set if either request set it: thorough comes from
    // manual alone, and forceSnapshot stays false because neither asked for it.
    EXPECT_TRUE(merged.thorough);
    EXPECT_TRUE(merged.includeOptionalPhases);
    EXPECT_FALSE(merged.forceSnapshot);
    EXPECT_EQ(merged.reason, "manual+timer");
    // The budget starts when the item runs, not when it was queued.
    EXPECT_EQ(fake.runs[1]->budgetLeft, seconds(20));
    release(1);
    ASSERT_TRUE(manual.done() && laterTimer.done());
    EXPECT_EQ(manual.result().changedScopes, std::set<std::string>{"manual+timer"});
    EXPECT_EQ(laterTimer.result().changedScopes, std::set<std::string>{"manual+timer"});
    EXPECT_EQ(timer.result().changedScopes, std::set<std::string>{"timer"});
    // The flag stays true across the hand-over from the first run to the second, so the queue is
    // not reported as idle in between.
    EXPECT_EQ(fake.running, (std::vector<bool>{true, false}));
}

TEST_F(SyncRunCoalescerTest, BusinessConfirmationQueuesOnceTheRunningPushHasStarted) {
    auto manual = request(kManual);
    auto beforePush = request(kConfirmation);
    EXPECT_EQ(coalescer.queuedItems(), 0u);  // covered, push not yet started
    // From here on the run no longer takes in a confirmation, although its flags still cover one.
    // The next two requests therefore wait, and they share one queued item.
    fake.runs[0]->listener(kBusinessPushPhase);
    auto afterPush = request(kConfirmation);
    auto autoConfirmation = request(SyncRunRequest{true, false, false, "business_auto_confirmation"});
    EXPECT_EQ(coalescer.queuedItems(), 1u);
    release(0);
    EXPECT_EQ(beforePush.result().changedScopes, std::set<std::string>{"manual"});
    ASSERT_EQ(fake.runs.size(), 2u);
    EXPECT_EQ(fake.runs[1]->request.reason, "business_confirmation+business_auto_confirmation");
    // Run 0 has finished, but this request belongs to run 1, whose gate is still closed.
    EXPECT_FALSE(afterPush.done());
    release(1);
    EXPECT_EQ(afterPush.result().changedScopes,
              std::set<std::string>{"business_confirmation+business_auto_confirmation"});
}

TEST_F(SyncRunCoalescerTest, OtherRequestsStillJoinARunPastItsPush) {
    auto manual = request(kManual);
    fake.runs[0]->listener(kBusinessPushPhase);
    // A timer request is not a confirmation, so the started push does not matter and the flags
    // alone let it join.
    auto timer = request(kTimer);
    EXPECT_EQ(coalescer.queuedItems(), 0u);
    release(0);
    EXPECT_EQ(timer.result().changedScopes, std::set<std::string>{"manual"});
}

TEST_F(SyncRunCoalescerTest, ARequestBehindAQueuedJobBecomesANewItem) {
    auto first = request(kTimer);
    Completion<void> jobGate;
    // Opened beforehand, so the job finishes as soon as its turn comes and release(0) alone
    // carries the queue through the job to the second run.
    jobGate.setValue();
    StartedTask<int> job(coalescer.runExclusiveSyncJob<int>([&](RunBudget b) { return jobValue(b, jobGate); }));
    // The running timer run covers this request, but a job is already waiting and a job cannot
    // take in a request. It opens a new item behind the job, and the third request then merges
    // into that item.
    auto second = request(kTimer);
    auto third = request(kManual);
    EXPECT_EQ(coalescer.queuedItems(), 2u);  // the job, then one run that took both requests
    clock.advance(seconds(5));
    release(0);
    ASSERT_TRUE(job.done());
    // The job still has its full 90 s although 5 s passed while it was queued.
    EXPECT_EQ(job.result(), 90);
    ASSERT_EQ(fake.runs.size(), 2u);
    EXPECT_EQ(fake.runs[1]->request.reason, "timer+manual");
    release(1);
    EXPECT_TRUE(second.done() && third.done());
    EXPECT_EQ(fake.running, (std::vector<bool>{true, false}));
}

TEST_F(SyncRunCoalescerTest, AFailedRunFailsEverySharerAndTheQueueGoesOn) {
    auto manual = request(kManual);
    auto timer = request(kTimer);
    auto queued = request(kConfirmation);
    fake.runs[0]->fail = true;
    release(0);
    EXPECT_THROW(manual.result(), StateError);
    EXPECT_THROW(timer.result(), StateError);
    // The confirmation was covered before the push and shares the failure.
    EXPECT_THROW(queued.result(), StateError);
    // After the failure the coalescer is idle again, so this request starts a fresh run at index 1
    // and the flag goes true and false a second time.
    auto next = request(kTimer);
    ASSERT_EQ(fake.runs.size(), 2u);
    release(1);
    EXPECT_EQ(next.result().changedScopes, std::set<std::string>{"timer"});
    EXPECT_EQ(fake.running, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SyncRunCoalescerTest, AJobFromIdleRunsAtOnceAndAFailingFlagIsIgnored) {
    int calls = 0;
    // The flag callback throws on both of its calls, at the start and at the end. The count of 2
    // shows that the first throw neither stops the job nor prevents the later call.
    SyncRunCoalescer throwing(
        fake.runner(),
        [&](bool) {
            ++calls;
            throw StateError("redraw failed");
        },
        clock);
    Completion<void> gate;
    StartedTask<int> job(throwing.runExclusiveSyncJob<int>([&](RunBudget b) { return jobValue(b, gate); }));
    EXPECT_TRUE(throwing.hasActiveItem());
    clock.advance(seconds(30));
    gate.setValue();
    // A 90 s budget minus the 30 s spent waiting at the gate.
    EXPECT_EQ(job.result(), 60);
    EXPECT_FALSE(throwing.hasActiveItem());
    EXPECT_EQ(calls, 2);
}

TEST(SyncRunRequestTest, MergesReasonsAndCoversFlagByFlag) {
    struct Case {
        std::string a, b, merged;
    };
    // Reasons are trimmed, blank ones are dropped and a repeated one is kept once, in first-seen
    // order: " timer " with "timer" gives a single "timer".
    for (const Case& c : std::vector<Case>{{"timer", "manual", "timer+manual"},
                                           {" timer ", "timer", "timer"},
                                           {"", " manual", "manual"},
                                           {"manual", "  ", "manual"}}) {
        EXPECT_EQ(mergeSyncReasons(c.a, c.b), c.merged) << c.a << "|" << c.b;
    }
    EXPECT_TRUE(syncRunRequestCovers(kManual, kTimer));
    EXPECT_FALSE(syncRunRequestCovers(kTimer, kManual));
    // The reasons differ and play no part in coverage. The reverse check fails because manual
    // wants the optional phases, which the confirmation does not run.
    EXPECT_TRUE(syncRunRequestCovers(kManual, kConfirmation));
    EXPECT_FALSE(syncRunRequestCovers(kConfirmation, kManual));
    EXPECT_FALSE(syncRunRequestCovers(kManual, SyncRunRequest{true, true, true, "support_snapshot"}));
    // A merged reason is split at "+" and its parts are trimmed before they are compared, so
    // "timer+ support_sync" matches while "manual_support" does not.
    EXPECT_TRUE(isSupportSyncRun(SyncRunRequest{true, false, true, "timer+ support_sync"}));
    EXPECT_FALSE(isSupportSyncRun(SyncRunRequest{true, false, true, "manual_support"}));
    EXPECT_TRUE(isSupportTriggeredReason("timer + support_refresh_cash "));
    EXPECT_FALSE(isSupportTriggeredReason("timer+ supports"));
    EXPECT_TRUE(isBusinessConfirmationRequest(SyncRunRequest{true, false, true, "timer+business_confirmation"}));
    EXPECT_FALSE(isBusinessConfirmationRequest(kManual));
}

}  // namespace
}  // namespace nurv

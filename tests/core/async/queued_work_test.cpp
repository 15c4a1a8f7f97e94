/*
 * Checks a time budget against a fake clock, the two runners that carry a queued entry's work to
 * its completion, and the handler for host calls. The runner tests pass in work that receives the
 * budget and waits on a gate, so a test can move the clock or settle the entry while the run is
 * suspended. The outcome is then read from the entry's own completion, not from the run.
 */
#include "core/async/queued_sync_work.h"
#include "core/base/errors.h"
#include "core/startup/window_channel_handler.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using nurv::testing::FakeClock;
using nurv::testing::runTask;
using std::chrono::seconds;

// The budget is read only after the gate opens, so time that passes during the wait is already
// taken off.
QCoro::Task<int> budgetSeconds(RunBudget budget, Completion<void> gate) {
    co_await gate;
    co_return static_cast<int>(std::chrono::duration_cast<seconds>(budget.remaining()).count());
}

// The unreachable co_return makes this a coroutine, so the throw is kept in the task and surfaces
// when it is awaited, not at the call.
QCoro::Task<int> failWith(std::string text) {
    throw StateError(text);
    co_return 0;
}

TEST(RunBudgetTest, RemainingShrinksWithTheClockAndStopsAtZero) {
    FakeClock clock;
    RunBudget budget(seconds(20), clock);
    clock.advance(seconds(5));
    EXPECT_EQ(budget.remaining(), seconds(15));
    // 35 of 20 seconds are now used: the remainder is held at zero, not -15.
    clock.advance(seconds(30));
    EXPECT_EQ(budget.remaining(), Duration::zero());
    EXPECT_TRUE(budget.expired());
}

TEST(QueuedSyncWorkTest, SyncRequestRunsWithTwentySecondsAndCompletesItsEntry) {
    FakeClock clock;
    Completion<void> gate;
    QueuedSyncRequest<std::string, int> entry{"light", {}};
    std::string seenRequest;
    std::function<QCoro::Task<int>(std::string, RunBudget)> phases = [&](std::string request, RunBudget budget) {
        seenRequest = request;
        return budgetSeconds(budget, gate);
    };
    auto run = runQueuedSyncRequest(entry, phases, &clock);
    // The run is suspended at the gate, so 20 - 3 leaves 17.
    clock.advance(seconds(3));
    gate.setValue();
    EXPECT_EQ(seenRequest, "light");
    ASSERT_TRUE(entry.completion.isDone());
    EXPECT_EQ(runTask(entry.completion.wait()), 17);
}

TEST(QueuedSyncWorkTest, ExclusiveJobGetsNinetySecondsAndItsFailureFailsTheEntry) {
    FakeClock clock;
    Completion<void> gate;
    gate.setValue();
    QueuedExclusiveJob<int> job{[&](RunBudget budget) { return budgetSeconds(budget, gate); }, {}};
    runTask(runQueuedExclusiveJob(job, &clock));
    EXPECT_EQ(runTask(job.completion.wait()), 90);

    QueuedExclusiveJob<int> failing{[](RunBudget) { return failWith("нет связи"); }, {}};
    // The run itself must end without throwing; only the entry's completion carries the error.
    runTask(runQueuedExclusiveJob(failing, &clock));
    EXPECT_THROW(runTask(failing.completion.wait()), StateError);
}

TEST(QueuedSyncWorkTest, AnEntryCompletedElsewhereKeepsItsFirstOutcome) {
    FakeClock clock;
    Completion<void> gate;
    QueuedExclusiveJob<int> job{[&](RunBudget budget) { return budgetSeconds(budget, gate); }, {}};
    auto run = runQueuedExclusiveJob(job, &clock);
    // Settled while the run still waits; its later result of 90 must not replace -1.
    job.completion.setValue(-1);  // e.g. cancelled by its caller
    gate.setValue();
    EXPECT_EQ(runTask(job.completion.wait()), -1);
}

QCoro::Task<void> markStopped(int* stops) {
    ++*stops;
    co_return;
}

TEST(WindowChannelHandlerTest, OnlyTheStopCallIsServedAndOnlyWithACallback) {
    WindowChannelHandler handler;
    int stops = 0;
    EXPECT_NO_THROW(runTask(handler.handleHostCall(kRemoteDesktopStopRequested)));  // no callback yet
    handler.setStopCallback([&] { return markStopped(&stops); });
    runTask(handler.handleHostCall("somethingElse"));
    EXPECT_EQ(stops, 0);
    runTask(handler.handleHostCall(kRemoteDesktopStopRequested));
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace nurv

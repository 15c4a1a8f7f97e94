/*
 * Exercises the coroutine helpers on one thread with no real waiting. A test starts tasks, which
 * run at once up to their first suspension, then opens a gate or advances the fake clock and
 * checks the effects on the next line. The tasks returned by the helper coroutines are dropped, as
 * they go on by themselves; their outcomes are collected through pointers to the test's locals,
 * which therefore have to outlive them.
 */
#include "core/async/async_completion.h"
#include "core/async/async_time.h"
#include "core/async/debouncer.h"
#include "core/async/in_flight_join.h"
#include "core/async/keyed_serializer.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

using nurv::testing::FakeClock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// An operation that finishes when the test completes its gate.
QCoro::Task<int> gatedValue(Completion<int> gate, int* runs) {
    // Counted before the suspension, so the number tells how often the operation was started, not
    // how often it finished.
    ++*runs;
    co_return co_await gate;
}

// The gate is passed by value, yet its copies share one outcome: completing the test's copy
// resumes the waiting coroutine.
QCoro::Task<int> joinOnce(InFlightJoin<int>* join, Completion<int> gate, int* runs) {
    // The callable is a named local: GCC 12 mishandles a capturing lambda
    // temporary inside a co_await expression.
    auto start = [gate, runs] { return gatedValue(gate, runs); };
    co_return co_await join->run(start);
}

// Turns the outcome of a task into an entry in one of two lists, so that ten parallel callers can
// be checked with one comparison and no exception is lost in a dropped task.
QCoro::Task<void> collect(QCoro::Task<int> task, std::vector<int>* values, std::vector<std::string>* errors) {
    try {
        values->push_back(co_await std::move(task));
    } catch (const std::exception& error) {
        errors->push_back(error.what());
    }
}

TEST(InFlightJoinTest, TenCallersShareOneRunAndItsValue) {
    InFlightJoin<int> join;
    Completion<int> gate;
    int runs = 0;
    std::vector<int> values;
    std::vector<std::string> errors;
    for (int i = 0; i < 10; ++i) collect(joinOnce(&join, gate, &runs), &values, &errors);
    // All ten callers are suspended here, and only the first one's start function has run.
    EXPECT_TRUE(join.inFlight());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(values.empty());
    gate.setValue(42);
    EXPECT_EQ(values, std::vector<int>(10, 42));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(join.inFlight());
}

TEST(InFlightJoinTest, TenCallersShareOneFailureAndTheNextCallRunsAgain) {
    InFlightJoin<int> join;
    Completion<int> gate;
    int runs = 0;
    std::vector<int> values;
    std::vector<std::string> errors;
    for (int i = 0; i < 10; ++i) collect(joinOnce(&join, gate, &runs), &values, &errors);
    gate.setError(std::make_exception_ptr(StateError("нет связи")));
    EXPECT_EQ(errors, std::vector<std::string>(10, "нет связи"));
    EXPECT_EQ(runs, 1);

    // A fresh gate is needed, because the first one already holds its error and would fail the new
    // run at once.
    Completion<int> second;
    collect(joinOnce(&join, second, &runs), &values, &errors);
    EXPECT_EQ(runs, 2);
    second.setValue(7);
    EXPECT_EQ(values, std::vector<int>{7});
}

TEST(InFlightJoinTest, StartThatThrowsSynchronouslyFailsTheCallerOnly) {
    InFlightJoin<int> join;
    std::vector<int> values;
    std::vector<std::string> errors;
    // This lambda is no coroutine, so it throws before any task exists. The error must still
    // arrive through the awaited task; thrown straight out of run it would escape collect and end
    // the test.
    collect(join.run([]() -> QCoro::Task<int> { throw ArgumentError("bad start"); }), &values, &errors);
    EXPECT_EQ(errors, std::vector<std::string>{"bad start"});
    EXPECT_FALSE(join.inFlight());
}

QCoro::Task<void> recordStep(Completion<void> gate, std::vector<std::string>* log, std::string name) {
    log->push_back(name + ":start");
    co_await gate;
    log->push_back(name + ":end");
}

QCoro::Task<void> failingStep(std::vector<std::string>* log, std::string name) {
    log->push_back(name + ":start");
    // The co_return below is never reached, but it makes this function a coroutine. Without it the
    // exception would leave the call itself instead of being stored in the task.
    throw StateError("отказ");
    co_return;
}

QCoro::Task<void> swallow(QCoro::Task<void> task, std::vector<std::string>* log) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        log->push_back(std::string("error:") + error.what());
    }
}

TEST(KeyedSerializerTest, RunsOperationsOfOneKeyInOrderAndOtherKeysFreely) {
    KeyedSerializer serializer;
    std::vector<std::string> log;
    Completion<void> gateA1, gateA3, gateB1;
    // The start functions capture by reference and may be called much later, when their key's turn
    // comes, so the gates and the log have to live until then.
    swallow(serializer.run<void>("a", [&] { return recordStep(gateA1, &log, "a1"); }), &log);
    swallow(serializer.run<void>("a", [&] { return failingStep(&log, "a2"); }), &log);
    swallow(serializer.run<void>("a", [&] { return recordStep(gateA3, &log, "a3"); }), &log);
    swallow(serializer.run<void>("b", [&] { return recordStep(gateB1, &log, "b1"); }), &log);
    EXPECT_EQ(log, (std::vector<std::string>{"a1:start", "b1:start"}));

    gateA1.setValue();  // a2 fails, and a3 still gets its turn
    // The order at the end matters: a3 starts before the caller of a2 receives its error, so the
    // queue moves on without waiting for that caller.
    EXPECT_EQ(log, (std::vector<std::string>{"a1:start", "b1:start", "a1:end", "a2:start", "a3:start", "error:отказ"}));
    EXPECT_TRUE(serializer.busy("a"));
    gateA3.setValue();
    gateB1.setValue();
    EXPECT_FALSE(serializer.busy("a"));
    EXPECT_FALSE(serializer.busy("b"));
}

TEST(DebouncerTest, BurstRunsOnceAfterTheQuietPeriod) {
    FakeClock clock;
    int runs = 0;
    // The time runs 0, 4, 8, 9 seconds. The trigger at 4 moves the due time from 5 to 9, so
    // nothing has run at 8 and the single run comes at 9.
    Debouncer debouncer(clock, seconds(5), [&] { ++runs; });
    debouncer.trigger();
    clock.advance(seconds(4));
    debouncer.trigger();  // restarts the wait
    clock.advance(seconds(4));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(debouncer.pending());
    clock.advance(seconds(1));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.pending());
    clock.advance(seconds(60));
    EXPECT_EQ(runs, 1);
}

TEST(DebouncerTest, FlushRunsNowAndCancelDrops) {
    FakeClock clock;
    int runs = 0;
    Debouncer debouncer(clock, seconds(5), [&] { ++runs; });
    debouncer.flush();  // nothing pending: nothing runs
    EXPECT_EQ(runs, 0);
    debouncer.trigger();
    debouncer.flush();
    EXPECT_EQ(runs, 1);
    debouncer.trigger();
    debouncer.cancel();
    // Goes well past the five seconds, so a timer that survived the cancel would raise the count
    // to 2.
    clock.advance(seconds(10));
    EXPECT_EQ(runs, 1);
}

QCoro::Task<void> sleepThenMark(Clock* clock, Duration delay, bool* woke) {
    co_await sleepFor(clock, delay);
    *woke = true;
}

TEST(AsyncTimeTest, SleepResumesOnlyWhenTheClockReachesItsTime) {
    FakeClock clock;
    bool woke = false;
    sleepThenMark(&clock, milliseconds(1500), &woke);
    // One millisecond short of the delay; the next step lands exactly on it, which must be enough
    // to wake the sleeper.
    clock.advance(milliseconds(1499));
    EXPECT_FALSE(woke);
    clock.advance(milliseconds(1));
    EXPECT_TRUE(woke);
}

TEST(AsyncTimeTest, DeadlineFailsASlowTaskAndPassesAFastOne) {
    FakeClock clock;
    std::vector<int> values;
    std::vector<std::string> errors;

    Completion<int> slow;
    collect(withDeadline<int>(&clock, seconds(15), slow.wait(), "health timed out"), &values, &errors);
    clock.advance(seconds(15));
    EXPECT_EQ(errors, std::vector<std::string>{"health timed out"});
    slow.setValue(1);  // a late outcome is dropped
    EXPECT_TRUE(values.empty());

    Completion<int> fast;
    // No message is passed this time, as this deadline isn't meant to expire: the value comes
    // after 3 of the 15 seconds.
    collect(withDeadline<int>(&clock, seconds(15), fast.wait()), &values, &errors);
    clock.advance(seconds(3));
    fast.setValue(5);
    EXPECT_EQ(values, std::vector<int>{5});
    EXPECT_EQ(clock.pendingCalls(), 0u);  // the deadline timer was cancelled
}

}  // namespace
}  // namespace nurv

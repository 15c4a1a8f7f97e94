/*
 * Starts three actions under the high-water lock, each held open by its own gate, and reads the
 * order of events from a shared log. An action is not even started until the one before it has
 * ended, whether that one returned or threw.
 */
#include "commands/host/high_water_lock.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Notes its start, waits for the gate, notes its end and then fails or
// returns its name.
QCoro::Task<std::string> highWaterLockStep(std::vector<std::string>* log, std::string name, Completion<void> gate,
                                           bool fail) {
    log->push_back(name + " starts");
    // Suspends inside the action, so the lock stays held until the test opens this gate.
    co_await gate;
    log->push_back(name + " ends");
    if (fail) throw StateError(name + " failed");
    co_return name;
}

TEST(SecureHighWaterLockTest, ActionsRunOneAtATimeInCallOrderAndAFailureDoesNotBlockTheNext) {
    std::vector<std::string> log;
    Completion<void> firstGate;
    Completion<void> secondGate;
    Completion<void> thirdGate;
    // The gate is captured by copy and still opened through the test's own variable, since copies
    // share one state. The first action is the one that fails.
    testing::StartedTask<std::string> first(withSecureHighWaterLock<std::string>(
        [&log, firstGate] { return highWaterLockStep(&log, "first", firstGate, true); }));
    testing::StartedTask<std::string> second(withSecureHighWaterLock<std::string>(
        [&log, secondGate] { return highWaterLockStep(&log, "second", secondGate, false); }));
    testing::StartedTask<std::string> third(withSecureHighWaterLock<std::string>(
        [&log, thirdGate] { return highWaterLockStep(&log, "third", thirdGate, false); }));
    testing::spinPending();
    EXPECT_EQ(log, (std::vector<std::string>{"first starts"}));

    // Letting the later ones go first changes nothing: they wait their turn.
    thirdGate.setValue();
    secondGate.setValue();
    testing::spinPending();
    EXPECT_EQ(log, (std::vector<std::string>{"first starts"}));

    firstGate.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done() && third.done(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"first starts", "first ends", "second starts", "second ends",
                                             "third starts", "third ends"}));
    // The failure reaches the caller of that action only; the two behind it return their names,
    // and the chain ends up idle.
    EXPECT_THROW(first.result(), StateError);
    EXPECT_EQ(second.result(), "second");
    EXPECT_EQ(third.result(), "third");
    EXPECT_FALSE(secureHighWaterLockChain().busy(kSecureHighWaterTarget));
}

}  // namespace
}  // namespace nurv

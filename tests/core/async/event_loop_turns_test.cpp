#include "core/async/event_loop_turns.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

using nurv::testing::spinPending;

// Records what each turn gave, in the order the turns resumed.
QCoro::Task<void> takeTurns(EventLoopTurns* turns, int count, std::vector<bool>* given, bool* ended) {
    for (int i = 0; i < count; ++i) {
        const bool turned = co_await turns->next();
        given->push_back(turned);
    }
    *ended = true;
}

TEST(EventLoopTurnsTest, ATurnResumesOnlyAfterTheLoopHasTurnedAndThenGivesTrue) {
    EventLoopTurns turns;
    std::vector<bool> given;
    bool ended = false;
    takeTurns(&turns, 2, &given, &ended);
    EXPECT_TRUE(given.empty());
    EXPECT_EQ(turns.pendingCount(), 1u);
    spinPending();
    EXPECT_TRUE(nurv::testing::spinUntil([&] { return ended; }));
    EXPECT_EQ(given, (std::vector<bool>{true, true}));
    EXPECT_EQ(turns.pendingCount(), 0u);
}

TEST(EventLoopTurnsTest, WorkQueuedBeforeATurnRunsBeforeItResumes) {
    EventLoopTurns turns;
    std::vector<std::string> order;
    std::vector<bool> given;
    bool ended = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&order] { order.push_back("queued"); }, Qt::QueuedConnection);
    takeTurns(&turns, 1, &given, &ended);
    order.push_back("asked");
    EXPECT_TRUE(nurv::testing::spinUntil([&] { return ended; }));
    order.push_back("resumed");
    EXPECT_EQ(order, (std::vector<std::string>{"asked", "queued", "resumed"}));
}

// A turn waits behind the timers that are due: a pass that turns the loop
// does not hold them back. Each slice works 3 ms, so a 1 ms timer is due
// at every turn and ticks before the pass goes on.
QCoro::Task<void> countTicksBetweenTurns(EventLoopTurns* turns, const int* ticks, std::vector<int>* seen, bool* ended) {
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer slice;
        slice.start();
        while (slice.elapsed() < 3) {
        }
        const bool turned = co_await turns->next();
        if (!turned) break;
        seen->push_back(*ticks);
    }
    *ended = true;
}

TEST(EventLoopTurnsTest, TimersThatAreDueRunBetweenTwoTurns) {
    EventLoopTurns turns;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    std::vector<int> seen;
    bool ended = false;
    countTicksBetweenTurns(&turns, &ticks, &seen, &ended);
    ASSERT_TRUE(nurv::testing::spinUntil([&] { return ended; }));
    ASSERT_EQ(seen.size(), 6u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
}

TEST(EventLoopTurnsTest, StoppingResumesThePendingTurnAtOnceWithFalseAndLaterTurnsGiveFalse) {
    EventLoopTurns turns;
    std::vector<bool> given;
    bool ended = false;
    takeTurns(&turns, 3, &given, &ended);
    turns.stop();
    // Resumed inside stop(): the second and third turns end at once.
    EXPECT_TRUE(ended);
    EXPECT_EQ(given, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(turns.stopped());
    EXPECT_EQ(turns.pendingCount(), 0u);
    // The timer of the stopped turn fires into nothing.
    spinPending();
    EXPECT_EQ(given.size(), 3u);
}

TEST(EventLoopTurnsTest, DestroyingTheTurnsStopsThemAndNoTimerFiresAfterwards) {
    auto turns = std::make_unique<EventLoopTurns>();
    std::vector<bool> given;
    bool ended = false;
    takeTurns(turns.get(), 2, &given, &ended);
    turns.reset();
    EXPECT_TRUE(ended);
    EXPECT_EQ(given, (std::vector<bool>{false, false}));
    spinPending();
    EXPECT_EQ(given.size(), 2u);
}

}  // namespace
}  // namespace nurv

#include "core/async/event_loop_turns.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <QCoreApplication>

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

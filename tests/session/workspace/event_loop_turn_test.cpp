#include "session/workspace/event_loop_turn.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::spinUntil;
using testing::StartedTask;

QCoro::Task<void> turnThenMark(int* turns) {
    co_await nextEventLoopTurn();
    ++*turns;
    co_await nextEventLoopTurn();
    ++*turns;
}

// The pause gives the loop back: nothing after it runs before the loop has
// turned, and no clock has to move for it to go on.
TEST(EventLoopTurnTest, GoesOnOnlyAfterTheLoopHasTurned) {
    int turns = 0;
    StartedTask<void> task(turnThenMark(&turns));
    EXPECT_EQ(turns, 0);
    EXPECT_FALSE(task.done());
    ASSERT_TRUE(spinUntil([&] { return task.done(); }));
    EXPECT_EQ(turns, 2);
    task.result();
}

}  // namespace
}  // namespace nurv

#include "core/async/bounded_hand_off.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace nurv {
namespace {

// Every item given comes out in order, however small the queue, and the
// taker sees the end once the giver finished.
TEST(BoundedHandOffTest, ItemsComeOutInTheirOrderAndThenTheEnd) {
    BoundedHandOff<int> queue(1);
    std::thread giver([&] {
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.give(i));
        queue.finish();
    });
    std::vector<int> taken;
    for (int item = 0; queue.take(item);) taken.push_back(item);
    giver.join();
    ASSERT_EQ(taken.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], i);
}

// A failure of either side reaches the other: the taker's at the giver's
// next give, the giver's at the taker's take once what was queued is gone.
TEST(BoundedHandOffTest, AFailureOfOneSideIsThrownOnTheOther) {
    BoundedHandOff<int> toTaker(4);
    ASSERT_TRUE(toTaker.give(1));
    toTaker.fail(std::make_exception_ptr(std::runtime_error("read failed")));
    int item = 0;
    EXPECT_THROW(toTaker.take(item), std::runtime_error);  // the queued item went with the failure
    EXPECT_THROW(toTaker.give(2), std::runtime_error);
    EXPECT_NE(toTaker.failure(), nullptr);

    BoundedHandOff<int> toGiver(1);
    ASSERT_TRUE(toGiver.give(1));
    std::thread taker([&] {
        int first = 0;
        ASSERT_TRUE(toGiver.take(first));
        toGiver.fail(std::make_exception_ptr(std::runtime_error("write failed")));
    });
    // Waits for room, then sees the taker's failure.
    bool thrown = false;
    try {
        while (toGiver.give(2)) {
        }
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    taker.join();
    EXPECT_TRUE(thrown);
}

// A taker that does not wait takes what is queued in order and comes back
// at once, and false, when nothing is, whatever the queue's ending.
TEST(BoundedHandOffTest, ATakeWithoutWaitingTakesOnlyWhatIsQueued) {
    BoundedHandOff<int> queue(4);
    int item = 0;
    EXPECT_FALSE(queue.tryTake(item));
    ASSERT_TRUE(queue.give(1));
    ASSERT_TRUE(queue.give(2));
    ASSERT_TRUE(queue.tryTake(item));
    EXPECT_EQ(item, 1);
    queue.finish();
    ASSERT_TRUE(queue.tryTake(item));
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(queue.tryTake(item));
    EXPECT_FALSE(queue.take(item));
}

// The taker closing lets a giver waiting for room go, its item dropped.
TEST(BoundedHandOffTest, ClosingReleasesAWaitingGiver) {
    BoundedHandOff<int> queue(1);
    ASSERT_TRUE(queue.give(1));
    std::thread closer([&] { queue.close(); });
    EXPECT_FALSE(queue.give(2));
    closer.join();
    int item = 0;
    EXPECT_FALSE(queue.take(item));
}

}  // namespace
}  // namespace nurv

#include "ui/controls/frame_animations.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// Frames of 16 ms adding up to `total`.
template <typename T>
void frames(T& animation, Duration total) {
    for (Duration done{0}; done < total; done += 16ms) animation.advance(std::min<Duration>(16ms, total - done));
}

TEST(FrameAnimationsTest, WheelStandsAtItsValueThenSlidesFromNoFurtherThanOnePointEight) {
    struct Case {
        int start;
        int change;
        double from;
    };
    for (const Case& c : std::vector<Case>{{5, 1, 5.0}, {5, 4, 7.2}, {5, -4, 2.8}, {9, -1, 9.0}}) {
        DurationWheelAnimation wheel(c.start);
        EXPECT_EQ(wheel.position(), c.start);
        EXPECT_FALSE(wheel.sliding());
        wheel.changeBy(c.change);
        EXPECT_DOUBLE_EQ(wheel.tweenFrom(), c.from);
        EXPECT_DOUBLE_EQ(wheel.position(), c.from);
        frames(wheel, 90ms);
        const double half = wheel.position();
        // Ease-out: past the middle of the way at half the time.
        EXPECT_GT(std::abs(half - c.from), std::abs(c.start + c.change - c.from) / 2);
        frames(wheel, 90ms);
        EXPECT_FALSE(wheel.sliding());
        EXPECT_EQ(wheel.position(), c.start + c.change);
    }
    // A change in the middle of a slide starts where the wheel stands.
    DurationWheelAnimation wheel(5);
    wheel.changeBy(1);
    frames(wheel, 48ms);
    const double at = wheel.position();
    wheel.changeBy(1);
    EXPECT_DOUBLE_EQ(wheel.tweenFrom(), at);
    EXPECT_EQ(wheel.targetValue(), 7);
}

TEST(FrameAnimationsTest, SyncIconTurnsOncePer900MsAndSnapsUprightWhenTheSyncEnds) {
    SyncRotation idle(false);
    frames(idle, 500ms);
    EXPECT_EQ(idle.angle(), 0);
    SyncRotation busy(true);
    frames(busy, 450ms);
    EXPECT_NEAR(busy.angle(), 180, 1e-6);
    frames(busy, 900ms);
    EXPECT_NEAR(busy.angle(), 180, 1e-6);
    busy.setSyncRunning(false);
    EXPECT_EQ(busy.angle(), 0);
    EXPECT_FALSE(busy.turning());
    idle.setSyncRunning(true);
    frames(idle, 225ms);
    EXPECT_NEAR(idle.angle(), 90, 1e-6);
}

}  // namespace
}  // namespace nurv

/*
 * Steps the sync icon's rotation through simulated time in 16 ms frames, so the expected angles
 * depend on elapsed milliseconds and not on a real clock.
 */
#include "ui/controls/frame_animations.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// Frames of 16 ms adding up to `total`.
template <typename T>
void frames(T& animation, Duration total) {
    // The last frame is cut to what remains: 450 ms runs as 28 frames of 16 ms and one of 2 ms.
    for (Duration done{0}; done < total; done += 16ms) animation.advance(std::min<Duration>(16ms, total - done));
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
    busy.setSyncRunningFlag(false);
    EXPECT_EQ(busy.angle(), 0);
    EXPECT_FALSE(busy.turning());
    idle.setSyncRunningFlag(true);
    frames(idle, 225ms);
    EXPECT_NEAR(idle.angle(), 90, 1e-6);
}

}  // namespace
}  // namespace nurv

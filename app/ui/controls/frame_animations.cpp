/*
 * Advances a value by elapsed time over duration, and SyncRotation turns that value into degrees
 * for an icon.
 */
#include "ui/controls/frame_animations.h"

#include <cmath>

namespace nurv {

FrameAnimationController::FrameAnimationController(Duration duration, double startValue)
    : duration_(duration), value_(startValue) {}

void FrameAnimationController::repeat() { mode_ = Mode::repeating; }

// Goes on from the present value; a run from the start needs setValue(0.0) first.
void FrameAnimationController::forward() { mode_ = Mode::forward; }

void FrameAnimationController::advance(Duration elapsed) {
    if (mode_ == Mode::idle || duration_ <= Duration::zero()) return;
    const double passes = std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(duration_);
    value_ += passes;
    if (mode_ == Mode::repeating) {
        // Keeps the part beyond a full pass: 0.9 plus 180 ms of 900 ms makes 1.1 and leaves 0.1.
        value_ = std::fmod(value_, 1.0);
    } else if (value_ >= 1.0) {
        value_ = 1.0;
        mode_ = Mode::idle;
    }
}

FrameAnimationController createSyncRotationController() { return FrameAnimationController(kSyncRotationPeriod, 0.0); }

SyncRotation::SyncRotation(bool syncRunning) : controller_(createSyncRotationController()) {
    if (syncRunning) controller_.repeat();
}

void SyncRotation::setSyncRunningFlag(bool running) {
    if (running) {
        if (!controller_.running()) controller_.repeat();
        return;
    }
    controller_.stop();
    // Stopping alone would leave the icon at its last angle.
    controller_.setValue(0.0);
}

}  // namespace nurv

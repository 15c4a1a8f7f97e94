#include "ui/controls/wheel_stepping.h"

#include <algorithm>
#include <cmath>

namespace nurv {

int wheelDeltaToSteps(double delta) {
    const double size = std::abs(delta);
    if (size == 0) return 0;
    const int steps = size < 100 ? 1 : std::clamp(static_cast<int>(std::lround(size / 120.0)), 1, 12);
    return delta > 0 ? steps : -steps;
}

WheelStepping::WheelStepping(Clock& clock, Tick tick) : clock_(clock), tick_(std::move(tick)) {}

void WheelStepping::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) {
        accumulated_ = 0;
        next_.cancel();
    }
}

void WheelStepping::addSteps(int steps) {
    if (!enabled_ || !step_ || steps == 0) return;
    accumulated_ = std::clamp(accumulated_ + steps, -limit_, limit_);
    if (accumulated_ == 0) {
        next_.cancel();
        return;
    }
    if (!next_.active()) runOne();
}

void WheelStepping::runOne() {
    if (accumulated_ == 0 || !step_) return;
    const int direction = accumulated_ > 0 ? 1 : -1;
    accumulated_ -= direction;
    const int moved = step_(direction).value_or(direction);
    if (moved == 0) {
        accumulated_ = 0;
        next_.cancel();
        return;
    }
    if (tick_) tick_(std::abs(moved));
    if (accumulated_ != 0) next_ = ScheduledCall(clock_, kWheelStepInterval, [this] { runOne(); });
}

WheelStepping::Tick wheelTickSound(WaveOutSoundPlayer& player) {
    return [&player](int count) { player.playTickSound(count); };
}

}  // namespace nurv

#pragma once
// Animation values driven by the frames of the view that owns them: the
// turning sync icon of the top bar and the sliding number of the duration
// wheel. The owner hands each frame's elapsed time to `advance`; nothing
// moves while it is not shown.

#include "core/base/clock.h"

#include <QEasingCurve>

namespace nurv {

// A value from 0 to 1: a repeating run goes up to 1 at one pass per
// duration, jumps back to 0 and goes on; a forward run stops at 1.
class FrameAnimationController {
public:
    FrameAnimationController(Duration duration, double startValue);

    void repeat();
    void forward();
    void stop() { mode_ = Mode::idle; }
    void setValue(double value) { value_ = value; }
    void advance(Duration elapsed);

    double value() const { return value_; }
    bool running() const { return mode_ != Mode::idle; }
    Duration duration() const { return duration_; }

private:
    enum class Mode { idle, repeating, forward };
    Duration duration_;
    double value_;
    Mode mode_ = Mode::idle;
};

inline constexpr Duration kSyncRotationPeriod = std::chrono::milliseconds(900);
inline constexpr Duration kWheelStepDuration = std::chrono::milliseconds(180);
inline constexpr double kWheelTweenReach = 1.8;

// The 900 ms controller of a sync indicator, at rest at 0.
FrameAnimationController createSyncRotationController();

// The sync icon's turn: turning while a sync runs, upright (0°) at once when
// it ends.
class SyncRotation {
public:
    explicit SyncRotation(bool syncRunning);
    void setSyncRunning(bool running);
    void advance(Duration elapsed) { controller_.advance(elapsed); }
    double angle() const { return controller_.value() * 360.0; }
    bool turning() const { return controller_.running(); }

private:
    FrameAnimationController controller_;
};

// The duration wheel's position: at the picker's value at once; a change by
// k steps slides over 180 ms (ease-out cubic) from the current position,
// but from no further than 1.8 steps away, to the new target.
class DurationWheelAnimation {
public:
    explicit DurationWheelAnimation(int value);
    void changeBy(int steps);
    void advance(Duration elapsed) { step_.advance(elapsed); }

    double targetValue() const { return target_; }
    double position() const;
    double tweenFrom() const { return from_; }
    bool sliding() const { return step_.running(); }

private:
    double target_;
    double from_;
    double to_;
    FrameAnimationController step_;
    QEasingCurve curve_;
};

}  // namespace nurv

#pragma once
// Animation values driven by the frames of the view that owns them: the
// turning sync icon of the top bar. The owner hands each frame's elapsed time to `advance`; nothing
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

// The 900 ms controller of a sync indicator, at rest at 0.
FrameAnimationController createSyncRotationController();

// The sync icon's turn: turning while a sync runs, upright (0°) at once when
// it ends.
class SyncRotation {
public:
    explicit SyncRotation(bool syncRunning);
    void setSyncRunningFlag(bool running);
    void advance(Duration elapsed) { controller_.advance(elapsed); }
    double angle() const { return controller_.value() * 360.0; }
    bool turning() const { return controller_.running(); }

private:
    FrameAnimationController controller_;
};

}  // namespace nurv

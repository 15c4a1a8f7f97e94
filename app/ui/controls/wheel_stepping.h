#pragma once
// The stepping behind a wheel-driven value: wheel steps are added to an
// accumulator (limited to -96..96, the duration wheel's to -48..48) and run
// one at a time, 16 ms apart, each with a tick for every position the
// callback reports moved, either way; a step that moves nothing (the end of
// the range) drops all pending steps.

#include "core/base/clock.h"
#include "core/sound/wave_out_sound_player.h"

#include <functional>
#include <optional>

namespace nurv {

inline constexpr int kWheelStepLimit = 96;
inline constexpr int kDurationWheelStepLimit = 48;
inline constexpr Duration kWheelStepInterval = std::chrono::milliseconds(16);

// Steps of one wheel event: none for 0, 1 under 100, else round(|delta| /
// 120) within 1..12; signed like the delta.
int wheelDeltaToSteps(double delta);

class WheelStepping {
public:
    // Receives +1 or -1; returns the signed positions really moved (0 at the
    // end of the range), or none (counts as the one asked for).
    using StepCallback = std::function<std::optional<int>(int)>;
    using Tick = std::function<void(int count)>;

    WheelStepping(Clock& clock, Tick tick);
    WheelStepping(const WheelStepping&) = delete;
    WheelStepping& operator=(const WheelStepping&) = delete;

    void setStepCallback(StepCallback step) { step_ = std::move(step); }
    void setEnabled(bool enabled);
    // The bound of the accumulator, either way.
    void setLimit(int limit) { limit_ = limit; }
    // Adds signed steps; an accumulator back at 0 cancels the pending step.
    void addSteps(int steps);
    int pending() const { return accumulated_; }

private:
    void runOne();

    Clock& clock_;
    Tick tick_;
    StepCallback step_;
    bool enabled_ = true;
    int limit_ = kWheelStepLimit;
    int accumulated_ = 0;
    ScheduledCall next_;
};

// The tick of the steppers: the wheel tick of the wave-out player.
WheelStepping::Tick wheelTickSound(WaveOutSoundPlayer& player);

}  // namespace nurv

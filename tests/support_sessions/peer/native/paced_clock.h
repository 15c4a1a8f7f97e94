#pragma once
// Moves the sessions' fake clock along with the event loop while the real
// WebRTC stack works: 50 ms a step, at most one step per 5 ms of real time,
// so that the sessions' timers run at most ten times faster than the stack
// even on a busy machine.

#include "support/fake_clock.h"

#include <QElapsedTimer>

#include <chrono>

namespace nurv::testing {

class PacedClock {
public:
    explicit PacedClock(FakeClock& clock) : clock_(clock) { real_.start(); }

    void step() {
        if (real_.elapsed() < 5) return;
        real_.restart();
        clock_.advance(std::chrono::milliseconds(50));
    }

private:
    FakeClock& clock_;
    QElapsedTimer real_;
};

}  // namespace nurv::testing

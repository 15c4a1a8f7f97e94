#pragma once
// Moves the sessions' fake clock along with the event loop while the real
// WebRTC stack works, never ahead of real time: each step moves it by the
// real time since the last step (50 ms at most), so that no session timer
// runs out sooner than it would beside the stack on a real clock, however
// busy the machine.

#include "support/fake_clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace nurv::testing {

class PacedClock {
public:
    explicit PacedClock(FakeClock& clock) : clock_(clock) { real_.start(); }

    void step() {
        const qint64 elapsed = real_.elapsed();
        if (elapsed < 5) return;
        real_.restart();
        clock_.advance(std::chrono::milliseconds(std::min<qint64>(elapsed, 50)));
    }

private:
    FakeClock& clock_;
    QElapsedTimer real_;
};

}  // namespace nurv::testing

#pragma once
// Moves the sessions' fake clock along with the event loop while the real
// WebRTC stack works. The stack's own timers (connectivity checks, consent,
// retransmits) run on the machine's clock inside the library, so the
// sessions' timers follow real time rather than a fake step: each step
// moves the clock by the real time since the last move (50 ms at most),
// never ahead of it, so that no session timer runs out sooner than it would
// beside the stack on a real clock, however busy the machine; and, by the
// clock drive's rule, it stands while a request is on its way.

#include "support/child_process.h"
#include "support/clock_drive.h"
#include "support/fake_clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace nurv::testing {

class PacedClock {
public:
    explicit PacedClock(FakeClock& clock) : clock_(clock) { real_.start(); }

    void step() {
        if (requestsOnTheirWay() > 0) return;
        const qint64 elapsed = real_.elapsed();
        if (elapsed < 5) return;
        real_.restart();
        clock_.advance(std::chrono::milliseconds(std::min<qint64>(elapsed, 50)));
    }

    // Turns the loop, stepping the clock, until `done` holds or `ended` does
    // (the peer's process or a session has ended: what bounds the wait; none
    // when `done` holds at the latest with the peer's end); whether `done`
    // held. No bound of real time.
    bool until(const std::function<bool()>& done, const std::function<bool()>& ended = {}) {
        return spinUntilOrEnded(
            [&] {
                step();
                return done();
            },
            [&] { return ended && ended(); });
    }

private:
    FakeClock& clock_;
    QElapsedTimer real_;
};

}  // namespace nurv::testing

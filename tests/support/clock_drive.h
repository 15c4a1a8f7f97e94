#pragma once
// Moving a test's fake clock while the event loop turns and real requests
// run, by one rule: the clock stands while a request is on its way (sent
// and not held by a fake server of the process, or its answer being
// written and read), and when it moves it stops at the next due call.
// So no request's time-out, budget or retry runs out because the machine is
// slow; only a test that means time to pass with a request out says so, with
// runOnClockWithRequestsOut.

#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <chrono>
#include <functional>

namespace nurv::testing {

struct ClockDrive {
    // The longest single move; a move also stops at the next due call.
    Duration step = std::chrono::milliseconds(100);
    // The fake time the clock may move in all before the drive gives up.
    Duration within = std::chrono::seconds(40);
    // While this holds the clock stands too (work between two steps of a
    // load that lets the loop turn); null: never.
    std::function<bool()> standing;
};

// Turns the loop until `done` holds, moving the clock by the rule above;
// returns whether `done` held. Fake time bounds it (`within`), never real
// time.
bool runOnClock(FakeClock& clock, const std::function<bool()>& done, const ClockDrive& drive = {});

// The same, but the clock moves while requests are on their way too: for a
// test of what a request's time-out, stall limit or budget does when the
// answer is late. It still stops at every due call.
bool runOnClockWithRequestsOut(FakeClock& clock, const std::function<bool()>& done, const ClockDrive& drive = {});

// Moves the clock by `by` in all, by the same rule (each due call on its
// own move, the clock standing while a request is on its way), then turns
// the loop until no request is on its way: "let this much time pass".
void passOnClock(FakeClock& clock, Duration by, const ClockDrive& drive = {});

// Turns the loop without moving the clock until no request is on its way
// and the queued events have run: what the test started so far has run its
// course, for a test that then checks that nothing more happened.
bool turnUntilQuiet();

// The requests of the process on their way: in flight in an HTTP client of
// the process and not held by a fake server (a delayed answer not yet due,
// one never answered or never ended).
int requestsOnTheirWay();

}  // namespace nurv::testing

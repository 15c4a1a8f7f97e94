#include "support/clock_drive.h"

#include "core/net/app_http_client.h"
#include "support/async_test.h"

#include <algorithm>
#include <cstdint>

namespace nurv::testing {
namespace {

bool drive(FakeClock& clock, const std::function<bool()>& done, const ClockDrive& drive, bool standsForRequests) {
    const auto standing = [&] {
        return (drive.standing && drive.standing()) || (standsForRequests && requestsOnTheirWay() > 0);
    };
    // A condition that holds already turns no loop: the events queued meanwhile
    // (a test's own singleShot for a dialog it is about to open) stay queued.
    if (done()) return true;
    const Duration start = clock.monotonic();
    // Also bounds a call that keeps falling due at once.
    const auto rounds = std::max<std::int64_t>(10000, 4 * (drive.within / std::max(drive.step, Duration(1))));
    for (std::int64_t round = 0; round < rounds; ++round) {
        // A turn of the loop: the queued events, then the calls due now (a
        // real loop runs its due timers; no time passes for them), then a
        // brief wait for more.
        spinPending();
        clock.runDue();
        if (done()) return true;
        spinForAtMost(done, std::chrono::milliseconds(5));
        clock.runDue();
        if (done()) return true;
        if (standing()) {
            spinUntil([&] { return done() || !standing(); });
            continue;
        }
        const Duration moved = clock.monotonic() - start;
        if (moved >= drive.within) return done();
        Duration by = std::min(drive.step, drive.within - moved);
        if (const std::optional<Duration> due = clock.untilNextDue()) by = std::min(by, *due);
        clock.advance(by);
    }
    return done();
}

}  // namespace

void passOnClock(FakeClock& clock, Duration by, const ClockDrive& drive) {
    ClockDrive passing = drive;
    passing.within = by;
    runOnClock(
        clock, [] { return false; }, passing);
    spinUntil([&] { return requestsOnTheirWay() == 0 && !(drive.standing && drive.standing()); });
}

bool turnUntilQuiet() {
    // Three turns: an event's handler may queue another, or send a request.
    for (int turn = 0; turn < 3; ++turn) {
        spinPending();
        spinUntil([] { return requestsOnTheirWay() == 0; });
    }
    spinPending();
    return true;
}

int requestsOnTheirWay() {
    const auto held = static_cast<int>(FakeHttpServer::requestsHeldInProcess());
    return std::max(AppHttpClient::requestsInFlightInProcess() - held, 0);
}

bool runOnClock(FakeClock& clock, const std::function<bool()>& done, const ClockDrive& drive) {
    return testing::drive(clock, done, drive, true);
}

bool runOnClockWithRequestsOut(FakeClock& clock, const std::function<bool()>& done, const ClockDrive& drive) {
    return testing::drive(clock, done, drive, false);
}

}  // namespace nurv::testing

/*
 * Feeds a stored binding new readings of boot session, uptime and wall time, and checks either the
 * marks of the binding that comes back or the code of the refusal. Each test reads the v1_active
 * golden and goes through bindingAdvance, which supplies the build settings, or through
 * bindingAdvanceRefusal, which turns the exception into text. Readings are mostly offsets from the
 * golden's own marks, so the expectations hold whatever times it carries. An advance returns a new
 * binding, and the tests compare it with the untouched original.
 */
#include "runtime_binding_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace nurv {
namespace {

using testing::bindingFixtureSettings;
using testing::bindingRefusalOf;
using testing::readBindingFixture;

using namespace std::chrono_literals;

// With the options left out there is no rebase and no observed server time, so the call is a plain
// advance within the same boot session.
ClientPilotRuntimeBinding bindingAdvance(const ClientPilotRuntimeBinding& binding, const std::string& bootSession,
                                         std::int64_t uptimeMs, const Instant& now,
                                         const AdvanceRuntimeBindingClockOptions& options = {}) {
    return advanceRuntimeBindingClock(binding, bootSession, uptimeMs, now, options, bindingFixtureSettings());
}

// The advanced binding is dropped because only the refusal counts. An advance that is accepted by
// mistake yields "passed", which matches no expected code and so fails the comparison.
std::string bindingAdvanceRefusal(const ClientPilotRuntimeBinding& binding, const std::string& bootSession,
                                  std::int64_t uptimeMs, const Instant& now,
                                  const AdvanceRuntimeBindingClockOptions& options = {}) {
    return bindingRefusalOf([&] { static_cast<void>(bindingAdvance(binding, bootSession, uptimeMs, now, options)); });
}

// The limit is bracketed by a second on either side of two minutes: 119 s back is accepted, 121 s
// back is a rollback.
TEST(RuntimeBindingClockTest, WallClockMayStepBackWithinTheTolerance) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    const ClientPilotRuntimeBinding advanced =
        bindingAdvance(binding, f.bootSessionId, f.monotonicUptimeHighWaterMs, f.localWallTimeHighWater - 119s);
    // An accepted step back does not lower the wall mark. Uptime has not moved and the wall step
    // is negative, so no time has elapsed and the whole binding stays equal to the old one.
    EXPECT_EQ(advanced.fields().localWallTimeHighWater, f.localWallTimeHighWater);
    EXPECT_EQ(advanced.fields().trustedServerTimeHighWater, f.trustedServerTimeHighWater);
    EXPECT_EQ(advanced, binding);

    EXPECT_EQ(
        bindingAdvanceRefusal(binding, f.bootSessionId, f.monotonicUptimeHighWaterMs, f.localWallTimeHighWater - 121s),
        "runtime_binding_clock_rollback");
}

// Trusted time moves on by the larger of the two local steps, so a wall clock that stands still or
// runs backwards cannot hold it back while uptime grows.
TEST(RuntimeBindingClockTest, ElapsedIsTheLargerOfWallAndMonotonicSteps) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    struct Case {
        std::string label;
        std::int64_t uptimeStepMs;
        Duration wallStep;
        Duration trustedStep;
    };
    // In the first row uptime gives 5 s and the wall clock 2 s, so trusted time gains 5 s. In the
    // second the wall clock wins with 30 s against 1 s. In the third the wall step of -60 s is
    // within the tolerance and loses to 3 s of uptime.
    const std::vector<Case> cases = {
        {"uptime +5 s, wall +2 s", 5000, 2s, 5s},
        {"uptime +1 s, wall +30 s", 1000, 30s, 30s},
        {"uptime +3 s, wall 60 s back", 3000, -60s, 3s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Instant now = f.localWallTimeHighWater + c.wallStep;
        const ClientPilotRuntimeBinding advanced =
            bindingAdvance(binding, f.bootSessionId, f.monotonicUptimeHighWaterMs + c.uptimeStepMs, now);
        const ClientPilotRuntimeBindingFields& a = advanced.fields();
        EXPECT_EQ(a.trustedServerTimeHighWater, f.trustedServerTimeHighWater + c.trustedStep);
        // Only the wall mark needs the maximum: in the third row now lies 60 s before the old
        // mark, which must stay. The uptime mark takes the reading itself.
        EXPECT_EQ(a.localWallTimeHighWater, std::max(now, f.localWallTimeHighWater));
        EXPECT_EQ(a.monotonicUptimeHighWaterMs, f.monotonicUptimeHighWaterMs + c.uptimeStepMs);
        // The advanced binding writes and reads back as itself.
        EXPECT_EQ(parseRuntimeBindingDocument(encodeRuntimeBindingDocument(advanced), bindingFixtureSettings()),
                  advanced);
    }
}

TEST(RuntimeBindingClockTest, ObservedServerTimeRaisesTheTrustedMarkOnlyWhenLater) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    const Instant now = f.localWallTimeHighWater + 10s;
    // Uptime stands still and the wall clock gains 10 s, so the elapsed estimate is mark + 10 s. A
    // server time at mark + 1 h is later and replaces that estimate.
    AdvanceRuntimeBindingClockOptions later;
    later.observedServerTime = f.trustedServerTimeHighWater + 1h;
    EXPECT_EQ(bindingAdvance(binding, f.bootSessionId, f.monotonicUptimeHighWaterMs, now, later)
                  .fields()
                  .trustedServerTimeHighWater,
              f.trustedServerTimeHighWater + 1h);
    AdvanceRuntimeBindingClockOptions earlier;
    // This server time is later than the old mark but earlier than the estimate of mark + 10 s, so
    // the estimate stands. The comparison is with the advanced mark, not with the stored one.
    earlier.observedServerTime = f.trustedServerTimeHighWater + 1s;
    EXPECT_EQ(bindingAdvance(binding, f.bootSessionId, f.monotonicUptimeHighWaterMs, now, earlier)
                  .fields()
                  .trustedServerTimeHighWater,
              f.trustedServerTimeHighWater + 10s);
}

// Uptime counts from a boot and cannot be compared across two sessions. A rebase therefore
// replaces the session, uptime and wall marks with the new readings and counts nothing as elapsed.
TEST(RuntimeBindingClockTest, RebasingStartsANewBootSessionWithoutElapsedTime) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    const std::string newSession = "0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9";
    AdvanceRuntimeBindingClockOptions rebase;
    rebase.rebaseBootSession = true;
    // An hour back is far beyond the rollback tolerance, yet a rebase takes it and even lowers the
    // wall mark to it.
    const Instant now = f.localWallTimeHighWater - 1h;
    const ClientPilotRuntimeBinding rebased = bindingAdvance(binding, newSession, 10, now, rebase);
    EXPECT_EQ(rebased.fields().bootSessionId, newSession);
    EXPECT_EQ(rebased.fields().monotonicUptimeHighWaterMs, 10);
    EXPECT_EQ(rebased.fields().localWallTimeHighWater, now);
    // The trusted mark is the one mark that a rebase carries over unchanged, so starting a new
    // session cannot win back time already spent.
    EXPECT_EQ(rebased.fields().trustedServerTimeHighWater, f.trustedServerTimeHighWater);
}

TEST(RuntimeBindingClockTest, RefusalsInCheckOrder) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    // The wall reading equals the stored mark, so no row can fail as a clock rollback and each
    // refusal comes from the session or the uptime.
    const Instant now = f.localWallTimeHighWater;
    const std::int64_t uptime = f.monotonicUptimeHighWaterMs;
    AdvanceRuntimeBindingClockOptions rebase;
    rebase.rebaseBootSession = true;
    struct Case {
        std::string label;
        std::string session;
        std::int64_t uptime;
        AdvanceRuntimeBindingClockOptions options;
        std::string expected;
    };
    // An empty session has another code than a filled one of the wrong form. The "another session"
    // row is well formed and fails only by differing from the stored one. The last row shows that
    // a rebase, which accepts a lower uptime, still refuses a negative one.
    const std::vector<Case> cases = {
        {"empty session", "", uptime, {}, "runtime_binding_boot_session_id invalid"},
        {"nil session", "00000000-0000-0000-0000-000000000000", uptime, {}, "runtime_binding_boot_session_invalid"},
        {"upper-case session",
         "5D1C2B3A-4F5E-6D7C-8B9A-0F1E2D3C4B5A",
         uptime,
         {},
         "runtime_binding_boot_session_invalid"},
        {"another session", "0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9", uptime, {}, "runtime_binding_boot_session_changed"},
        {"uptime went back", f.bootSessionId, uptime - 1, {}, "runtime_binding_monotonic_restarted"},
        {"negative uptime when rebasing", f.bootSessionId, -1, rebase, "runtime_binding_monotonic_invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(bindingAdvanceRefusal(binding, c.session, c.uptime, now, c.options), c.expected);
    }
}

}  // namespace
}  // namespace nurv

/*
 * Checks how the wait between remote support polls follows the answers. Activity sets the delay to
 * 3 s; idle answers stretch it to 10, 20 and then 30 s, where it stays. The free functions are
 * driven with explicit instants on a bare RemoteSupportPollPacing, and the shell's wrappers with a
 * fake clock, since they take the time from the clock they were given.
 */
#include "support/host_requests/remote_support_poll_pacing.h"
#include "shell/state/app_shell_state.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// One answered poll: whether it brought activity, and the delay that must hold after it.
struct PacingStep {
    bool activity;
    std::chrono::milliseconds expectedDelay;
};

struct PacingCase {
    const char* name;
    std::vector<PacingStep> steps;
};

TEST(RemoteSupportPollPacingTest, DelayFollowsActivityOfEachAnsweredPoll) {
    const std::vector<PacingCase> cases = {
        {"four idle polls, then activity", {{false, 10s}, {false, 20s}, {false, 30s}, {false, 30s}, {true, 3s}}},
        {"idle after activity waits 10 s, not 6 s", {{true, 3s}, {false, 10s}}},
        {"activity in the middle of the back-off", {{false, 10s}, {false, 20s}, {true, 3s}, {false, 10s}}},
        {"activity keeps 3 s", {{true, 3s}, {true, 3s}}},
        {"back-off restarts after activity", {{false, 10s}, {true, 3s}, {false, 10s}, {false, 20s}, {false, 30s}}},
    };
    for (const PacingCase& c : cases) {
        RemoteSupportPollPacing pacing;
        Instant now = Instant::fromMillisSinceEpoch(1767225600000);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            adjustRemotePollInterval(pacing, c.steps[i].activity, now);
            EXPECT_EQ(pacing.delay, c.steps[i].expectedDelay) << c.name << " step " << i;
            // Asserted, because the lines below dereference the optional.
            ASSERT_TRUE(pacing.nextAllowedAt.has_value()) << c.name;
            EXPECT_EQ(pacing.nextAllowedAt->millisSinceEpoch() - now.millisSinceEpoch(),
                      c.steps[i].expectedDelay.count())
                << c.name << " step " << i;
            // The next answer arrives exactly when polling is allowed again, so the steps run on
            // one continuous timeline.
            now = *pacing.nextAllowedAt;
        }
    }
}

TEST(RemoteSupportPollPacingTest, OddDelayDoublesInWholeMillisecondsAndCaps) {
    struct Case {
        std::chrono::milliseconds before;
        std::chrono::milliseconds after;
    };
    // Up to 3 s an idle answer jumps to 10 s; above that it doubles, so 3001 ms gives 6002 ms and
    // not 10 s. 15001 ms would give 30002 ms and is capped at 30 s, and 45 s is brought down to
    // the cap.
    const std::vector<Case> cases = {
        {0ms, 10s}, {3s, 10s}, {3001ms, 6002ms}, {12345ms, 24690ms}, {15001ms, 30s}, {30s, 30s}, {45s, 30s},
    };
    for (const Case& c : cases) {
        RemoteSupportPollPacing pacing;
        pacing.delay = c.before;
        adjustRemotePollInterval(pacing, false, Instant::fromMillisSinceEpoch(0));
        EXPECT_EQ(pacing.delay, c.after) << c.before.count();
    }
}

TEST(RemoteSupportPollPacingTest, ShellSkipsPollsUntilTheNextAllowedTime) {
    testing::FakeClock clock;
    AppShellState shell{clock};
    EXPECT_TRUE(shell.remoteSupportPollDue());  // nothing answered yet

    shell.adjustRemotePollInterval(false);
    EXPECT_FALSE(shell.remoteSupportPollDue());
    // One millisecond short of the 10 s delay; the next millisecond reaches the bound, which
    // already counts as due.
    clock.advance(9999ms);
    EXPECT_FALSE(shell.remoteSupportPollDue());
    clock.advance(1ms);
    EXPECT_TRUE(shell.remoteSupportPollDue());

    shell.adjustRemotePollInterval(false);
    // The second idle answer came at the 10 s mark and doubled the delay, so these 10 s are only
    // half of the new wait.
    clock.advance(10s);
    EXPECT_FALSE(shell.remoteSupportPollDue());  // now 20 s apart
    clock.advance(10s);
    EXPECT_TRUE(shell.remoteSupportPollDue());

    shell.adjustRemotePollInterval(true);
    clock.advance(2999ms);
    EXPECT_FALSE(shell.remoteSupportPollDue());
    clock.advance(1ms);
    EXPECT_TRUE(shell.remoteSupportPollDue());
}

TEST(RemoteSupportPollPacingTest, ResetReturnsToThreeSecondsWithoutWaiting) {
    RemoteSupportPollPacing pacing;
    const Instant now = Instant::fromMillisSinceEpoch(1000);
    adjustRemotePollInterval(pacing, false, now);
    adjustRemotePollInterval(pacing, false, now);
    // Two idle answers at the same instant leave a 20 s wait, so there is something for the reset
    // to clear.
    ASSERT_FALSE(remoteSupportPollAllowed(pacing, now));
    resetRemoteSupportPollPacing(pacing);
    EXPECT_EQ(pacing.delay, kRemoteSupportActiveDelay);
    // The same instant was refused just above, so the reset clears the waiting time along with the
    // delay.
    EXPECT_TRUE(remoteSupportPollAllowed(pacing, now));
    adjustRemotePollInterval(pacing, false, now);
    // Back-off starts over at its first idle step instead of going on from 20 s to 30 s.
    EXPECT_EQ(pacing.delay, kRemoteSupportFirstIdleDelay);
}

}  // namespace
}  // namespace nurv

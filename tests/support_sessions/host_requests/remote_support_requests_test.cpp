// The request poll's answer, the request ids, the opt-in to unattended
// sessions and the capture probe's outcomes.

#include "support/host_requests/remote_support_requests.h"
#include "support/host_requests/capture_probe.h"
#include "support/host_requests/unattended_desktop_opt_in.h"

#include "remote_host_fakes.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(RemoteSupportPollResultTest, ReadsPendingRequestsAndTheActiveSessionLeniently) {
    struct Case {
        const char* name;
        Json answer;
        std::vector<std::string> pending;
        std::optional<std::string> active;
    };
    const std::vector<Case> cases = {
        {"both",
         Json{{"pending_requests", Json::array({Json{{"id", " a "}}, Json{{"id", "b"}}})},
              {"active_session", Json{{"id", "c"}}},
              {"server_time", "2026-01-01T00:00:00Z"}},
         {"a", "b"},
         "c"},
        {"not a list", Json{{"pending_requests", Json{{"id", "a"}}}, {"active_session", nullptr}}, {}, std::nullopt},
        {"elements that are not objects",
         Json{{"pending_requests", Json::array({1, "x", Json{{"id", "d"}}})}},
         {"d"},
         std::nullopt},
        {"active session not an object", Json{{"active_session", Json::array({Json{{"id", "e"}}})}}, {}, std::nullopt},
        {"not an object", Json::array(), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const RemoteSupportPollResult result = parseRemoteSupportPollResult(c.answer);
        std::vector<std::string> ids;
        for (const RemoteSupportSession& session : result.pendingRequests) ids.push_back(session.id);
        EXPECT_EQ(ids, c.pending) << c.name;
        EXPECT_EQ(result.activeSession ? std::optional<std::string>(result.activeSession->id) : std::nullopt, c.active)
            << c.name;
    }
    const RemoteSupportPollResult defaults =
        parseRemoteSupportPollResult(Json{{"pending_requests", Json::array({Json{{"id", "x"}}})}});
    EXPECT_EQ(defaults.pendingRequests[0].accessMode, "interactive");
    EXPECT_EQ(defaults.pendingRequests[0].captureScope, "application");
}

TEST(RemoteSupportRequestIdsTest, CarryTheSessionIdWithoutHyphens) {
    const std::string id = "ab-cd-ef_1";
    EXPECT_EQ(remoteDecisionRequestId(true, id), "remote-decision-yes-abcdef_1");
    EXPECT_EQ(remoteDecisionRequestId(false, id), "remote-decision-no-abcdef_1");
    EXPECT_EQ(remoteCaptureUnsupportedRequestId(id), "remote-decision-capture-unsupported-abcdef_1");
    EXPECT_EQ(remoteOrphanRequestId(id), "remote-orphan-abcdef_1");
    EXPECT_EQ(remoteStartFailedRequestId(id), "remote-start-failed-abcdef_1");
}

TEST(UnattendedDesktopOptInTest, OnlyAnExplicitLocalSettingOptsIn) {
    struct Case {
        std::optional<std::string> value;
        bool expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false}, {"", false}, {"0", false},     {"false", false}, {"off", false}, {"no", false},
        {"maybe", false},      {"1", true}, {" TRUE ", true}, {"yes", true},    {"On", true},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> environment;
        if (c.value) environment[kUnattendedDesktopVariable] = *c.value;
        EXPECT_EQ(unattendedDesktopOptedIn(environment), c.expected) << c.value.value_or("<unset>");
    }
}

class CaptureProbeTest : public ::testing::Test {
protected:
    bool probe() {
        StartedTask<bool> task(probeDesktopCaptureSupport(&launcher, &clock));
        for (int i = 0; i < 300 && !task.done(); ++i) {
            spinPending();
            clock.advance(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(task.done());
        return task.done() && task.result();
    }
    FakeClock clock;
    FakeProbeLauncher launcher;
};

TEST_F(CaptureProbeTest, OnlyAnExitWithZeroWithinTwentySecondsSaysYes) {
    struct Case {
        const char* name;
        std::optional<int> exitCode;
        bool failsToStart;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"exit 0", 0, false, true},       {"exit 2", 2, false, false},
        {"crashed", -1, false, false},    {"hangs", std::nullopt, false, false},
        {"cannot start", 0, true, false},
    };
    for (const Case& c : cases) {
        launcher = FakeProbeLauncher();
        launcher.exitCode = c.exitCode;
        launcher.failsToStart = c.failsToStart;
        const Duration before = clock.monotonic();
        EXPECT_EQ(probe(), c.expected) << c.name;
        ASSERT_EQ(launcher.starts.size(), 1u) << c.name;
        EXPECT_EQ(launcher.starts[0], std::vector<std::string>{kDesktopCaptureProbeArgument}) << c.name;
        if (c.expected) {
            EXPECT_EQ(*launcher.kills, 0) << c.name;
        }
        if (!c.exitCode) {
            // The hanging child is killed once the 20 s have passed.
            EXPECT_GE(*launcher.kills, 1) << c.name;
            EXPECT_GE(clock.monotonic() - before, std::chrono::seconds(20)) << c.name;
        }
    }
}

TEST_F(CaptureProbeTest, AProbeThatEndsJustBeforeTheLimitCounts) {
    struct LateLauncher final : ProbeProcessLauncher {
        std::unique_ptr<ProbeChildProcess> startOwnProgram(std::vector<std::string>,
                                                           std::function<void(int)> exited) override {
            call = ScheduledCall(*clock, std::chrono::milliseconds(19900), [exited] { exited(0); });
            return std::make_unique<FakeProbeChild>(kills);
        }
        Clock* clock = nullptr;
        ScheduledCall call;
        std::shared_ptr<int> kills = std::make_shared<int>(0);
    } late;
    late.clock = &clock;
    StartedTask<bool> task(probeDesktopCaptureSupport(&late, &clock));
    for (int i = 0; i < 300 && !task.done(); ++i) {
        spinPending();
        clock.advance(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result());
    EXPECT_EQ(*late.kills, 0);
}

TEST(CaptureProbeProcessTest, ARealChildSaysYesOnlyByExitingWithZero) {
    struct Case {
        const char* program;
        bool expected;
    };
    FakeClock clock;
    for (const Case& c : {Case{"/bin/true", true}, Case{"/bin/false", false}, Case{"/nonexistent/probe", false}}) {
        std::unique_ptr<ProbeProcessLauncher> launcher = makeProgramLauncher(c.program);
        // The fake clock stays: only the child's own end decides.
        StartedTask<bool> task(probeDesktopCaptureSupport(launcher.get(), &clock));
        ASSERT_TRUE(spinUntil([&] { return task.done(); })) << c.program;
        EXPECT_EQ(task.result(), c.expected) << c.program;
    }
}

}  // namespace
}  // namespace nurv::testing

// The signed-rule runtime's start: nothing without a keyring, the
// controller kept and started or stopped by the shadow evaluation, dropped
// when the shell went away meanwhile or anything failed.

#include "shell/state/rule_runtime_start.h"

#include "core/base/errors.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/net/api_client.h"
#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Writes each lifecycle call by name into a list the test owns, so a test can compare both which
// calls were made and their order. The list is held by plain pointer and must outlive the
// controller; the tests declare it before the runtime, so it is destroyed after it.
struct RecordingController : RuleSidecarController {
    explicit RecordingController(std::vector<std::string>* calls)
        : RuleSidecarController(RuleSidecarParts{}), calls(calls) {}
    void start() override {
        // Recorded before the throw, so a failed start still leaves its "start" entry ahead of the
        // "dispose" that follows.
        calls->push_back("start");
        if (failStart) throw StateError("timer");
    }
    void stop() override { calls->push_back("stop"); }
    void dispose() override {
        calls->push_back("dispose");
        isDisposed = true;
    }
    bool disposed() const override { return isDisposed; }
    void restartRefresh() override { calls->push_back("restart"); }
    std::vector<std::string>* calls;
    bool isDisposed = false;
    bool failStart = false;
};

TEST(ShellRuleRuntimeTest, StartsOnlyWithAKeyringAndByTheShadowEvaluation) {
    struct Case {
        const char* name;
        bool keyring;
        bool shadow;
        bool disposeWhileOpening;
        bool failOpen;
        bool failStart;
        std::vector<std::string> calls;
        bool kept;
    };
    // Each row differs from "shadow on" in one flag. With the shadow evaluation off the opened
    // controller is told to stop, not merely left unstarted, and it is kept.
    const Case cases[] = {
        {"no keyring", false, true, false, false, false, {}, false},
        {"shadow on", true, true, false, false, false, {"open", "start"}, true},
        {"shadow off", true, false, false, false, false, {"open", "stop"}, true},
        {"shell disposed meanwhile", true, true, true, false, false, {"open", "dispose"}, false},
        {"open fails", true, true, false, true, false, {"open"}, false},
        {"start fails", true, true, false, false, true, {"open", "start", "dispose"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        ShellRuleRuntime runtime;
        RuleRuntimePlatform platform;
        // The lambdas hold references to the row, the list and the runtime of this pass, which
        // works because runTask finishes the start before the pass ends.
        platform.loadSettingsSigningKeyring = [&]() -> std::optional<PinnedRuleKeyring> {
            if (!c.keyring) return std::nullopt;
            return pinnedRuleKeyringFromKey("key-1", std::vector<int>(32, 7));
        };
        platform.openRuleSidecar = [&](PinnedRuleKeyring keyring,
                                       RuleSidecarServices) -> QCoro::Task<std::unique_ptr<RuleSidecarController>> {
            // Comes first in the coroutine so that an opening that fails or is overtaken by a
            // dispose is still in the list.
            calls.push_back("open");
            // The keyring that reaches the opener must be the one the loader returned, found by
            // the same key id.
            EXPECT_NE(keyring.find("key-1"), nullptr);
            if (c.failOpen) throw StateError("no sidecar");
            // The runtime is disposed while it still has no controller. The start has to notice
            // this once the opening returns and dispose the new controller itself, hence "open",
            // "dispose" and no "start".
            if (c.disposeWhileOpening) runtime.dispose();
            auto controller = std::make_unique<RecordingController>(&calls);
            // Set before the controller is handed over, because the runtime may call start as soon
            // as it has it.
            controller->failStart = c.failStart;
            co_return controller;
        };
        testing::runTask(runtime.start(platform, {}, [&] { return c.shadow; }));
        // Compared while the runtime is still alive, so nothing that its destruction might record
        // can enter the list.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(runtime.controller() != nullptr, c.kept);
    }
}

TEST(ShellRuleRuntimeTest, SignInRestartsTheRefreshUntilTheShellIsDisposed) {
    std::vector<std::string> calls;
    ShellRuleRuntime runtime;
    runtime.restartRefresh();  // no controller yet: nothing to restart
    RuleRuntimePlatform platform;
    platform.loadSettingsSigningKeyring = [] {
        return std::optional<PinnedRuleKeyring>(pinnedRuleKeyringFromKey("key-1", std::vector<int>(32, 7)));
    };
    platform.openRuleSidecar = [&](PinnedRuleKeyring,
                                   RuleSidecarServices) -> QCoro::Task<std::unique_ptr<RuleSidecarController>> {
        co_return std::make_unique<RecordingController>(&calls);
    };
    // The shadow evaluation is off, so the start itself contributes the "stop" at the head of the
    // expected list.
    testing::runTask(runtime.start(platform, {}, [] { return false; }));
    runtime.restartRefresh();
    runtime.dispose();
    runtime.restartRefresh();
    // Three restarts were asked for but one is recorded: the first came before there was a
    // controller, the last after the dispose.
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "restart", "dispose"}));
}

class ShellRulePlatformTest : public testing::TempDirTest {};

TEST_F(ShellRulePlatformTest, WithoutAKeyringSettingNothingIsOpened) {
    // This test needs the real loader to find no keyring. In a build that has one the condition
    // cannot be met, so the test is skipped instead of failing.
    if (loadSettingsSigningKeyring()) GTEST_SKIP() << "this build has a settings-signing keyring";
    ShellRuleRuntime runtime;
    int folderAsked = 0;
    const std::filesystem::path folder = tempDir();
    // Counts the requests for the data folder: without a keyring the start must end before it even
    // asks where to store anything.
    RuleRuntimePlatform platform = shellRuleRuntimePlatform([&] {
        ++folderAsked;
        return folder;
    });
    testing::runTask(runtime.start(platform, {}, [] { return true; }));
    EXPECT_EQ(runtime.controller(), nullptr);
    EXPECT_EQ(folderAsked, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "nurv_rule_sidecar_v1"));
}

TEST_F(ShellRulePlatformTest, WithAKeyringTheRuleStorageOpensUnderTheDataFolder) {
    testing::FakeHttpServer server;
    testing::FakeClock clock;
    ApiClient api(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
    const std::filesystem::path folder = tempDir();
    RuleRuntimePlatform platform = shellRuleRuntimePlatform([folder] { return folder; });
    // Replaces just the keyring loader; the opener stays the platform's own, so real storage is
    // created under the temporary folder.
    platform.loadSettingsSigningKeyring = [] {
        return std::optional<PinnedRuleKeyring>(pinnedRuleKeyringFromKey("key-1", std::vector<int>(32, 7)));
    };
    ShellRuleRuntime runtime;
    testing::runTask(runtime.start(platform, RuleSidecarServices{&api, nullptr}, [] { return false; }));
    ASSERT_NE(runtime.controller(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "nurv_rule_sidecar_v1" / "verified_snapshots"));
    // file_size throws when the file is missing, so this checks that the state file exists as well
    // as its exact length.
    EXPECT_EQ(std::filesystem::file_size(folder / "nurv_rule_sidecar_v1" / "distribution_state" /
                                         ".nurv_rule_distribution_state_root.v1"),
              37u);
    // Not started (no shadow evaluation): no timer, nothing asked.
    EXPECT_FALSE(runtime.controller()->timerActive());
    EXPECT_EQ(server.requestCount(), 0u);
    runtime.dispose();
    // A controller that was already kept stays reachable after the dispose and reports itself
    // disposed, unlike one whose opening was overtaken by the dispose, which is never kept.
    EXPECT_TRUE(runtime.controller()->disposed());

    // Without the server client the set-up fails and the shell keeps none.
    ShellRuleRuntime withoutServer;
    testing::runTask(withoutServer.start(platform, {}, [] { return true; }));
    EXPECT_EQ(withoutServer.controller(), nullptr);
}

}  // namespace
}  // namespace nurv

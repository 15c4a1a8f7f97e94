// The signed-rule runtime's start: nothing without a keyring, the
// controller kept and started or stopped by the shadow evaluation, dropped
// when the shell went away meanwhile or anything failed.

#include "shell/state/rule_runtime_start.h"

#include "core/base/errors.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

struct RecordingController : RuleSidecarController {
    explicit RecordingController(std::vector<std::string>* calls) : RuleSidecarController(RuleSidecarParts{}), calls(calls) {}
    void start() override {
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
        platform.loadSettingsSigningKeyring = [&]() -> std::optional<PinnedRuleKeyring> {
            if (!c.keyring) return std::nullopt;
            return pinnedRuleKeyringFromKey("key-1", std::vector<int>(32, 7));
        };
        platform.openRuleSidecar =
            [&](PinnedRuleKeyring keyring, RuleSidecarServices) -> QCoro::Task<std::unique_ptr<RuleSidecarController>> {
            calls.push_back("open");
            EXPECT_NE(keyring.find("key-1"), nullptr);
            if (c.failOpen) throw StateError("no sidecar");
            if (c.disposeWhileOpening) runtime.dispose();
            auto controller = std::make_unique<RecordingController>(&calls);
            controller->failStart = c.failStart;
            co_return controller;
        };
        testing::runTask(runtime.start(platform, {}, [&] { return c.shadow; }));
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
    platform.openRuleSidecar = [&](PinnedRuleKeyring, RuleSidecarServices) -> QCoro::Task<std::unique_ptr<RuleSidecarController>> {
        co_return std::make_unique<RecordingController>(&calls);
    };
    testing::runTask(runtime.start(platform, {}, [] { return false; }));
    runtime.restartRefresh();
    runtime.dispose();
    runtime.restartRefresh();
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "restart", "dispose"}));
}

}  // namespace
}  // namespace nurv

// The shell's lifecycle hook: leaving the foreground cancels the rule
// refresh timer, coming back reads the client shadow again and restarts the
// rule refresh only for a signed-in user with the rule shadow on; and the
// shell state hears the application's state changes from construction until
// its disposal.

#include "shell/state/shell_lifecycle.h"

#include "core/crypto/settings_signing_keyring.h"
#include "session/scope/client_shadow_refresh.h"
#include "shell/state/app_shell_initialization.h"
#include "shell/state/app_shell_state.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

using LifeState = AppLifecycleState;

TEST(ShellLifecycleHookTest, EachStateRunsItsSteps) {
    struct Case {
        const char* name;
        LifeState state;
        bool rule;
        bool shadow;
        bool signedIn;
        bool switches;
        int share;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        // Away from the foreground only the rule timer is cancelled, and only
        // with a rule runtime; nothing else is asked of the session.
        {"inactive", LifeState::inactive, true, true, true, true, 1, {"cancel"}},
        {"hidden", LifeState::hidden, true, true, true, true, 1, {"cancel"}},
        {"suspended", LifeState::suspended, true, true, true, true, 1, {"cancel"}},
        {"inactive, signed out, switches off", LifeState::inactive, true, false, false, false, 0, {"cancel"}},
        {"inactive without a rule runtime", LifeState::inactive, false, true, true, true, 1, {}},
        {"hidden without a rule runtime", LifeState::hidden, false, true, true, true, 1, {}},
        {"suspended without a rule runtime", LifeState::suspended, false, false, false, false, 0, {}},
        // Back in the foreground: the shadow read, then the rule restart.
        {"resumed, all on", LifeState::resumed, true, true, true, true, 1, {"shadow", "restart"}},
        {"resumed, share 100", LifeState::resumed, true, false, true, true, 100, {"restart"}},
        {"resumed, share 0", LifeState::resumed, true, true, true, true, 0, {"shadow"}},
        {"resumed, switches off", LifeState::resumed, true, true, true, false, 1, {"shadow"}},
        {"resumed, signed out", LifeState::resumed, true, true, false, true, 1, {"shadow"}},
        {"resumed without a rule runtime", LifeState::resumed, false, true, true, true, 1, {"shadow"}},
        {"resumed without a shadow controller", LifeState::resumed, true, false, true, true, 1, {"restart"}},
        {"resumed, nothing present", LifeState::resumed, false, false, true, true, 1, {}},
        {"resumed, signed out, no shadow", LifeState::resumed, true, false, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppLifecycleInputs inputs;
        inputs.state = c.state;
        inputs.ruleRuntimePresent = c.rule;
        inputs.clientShadowPresent = c.shadow;
        inputs.signedIn = c.signedIn;
        inputs.ruleSwitchesOn = c.switches;
        inputs.ruleSamplingShare = c.share;
        std::vector<std::string> ran;
        AppLifecycleSteps steps;
        steps.cancelRuleRefreshTimer = [&] { ran.push_back("cancel"); };
        steps.refreshClientShadowReadModel = [&] { ran.push_back("shadow"); };
        steps.restartRuleSidecarRefresh = [&] { ran.push_back("restart"); };
        handleAppLifecycleChange(inputs, steps);
        EXPECT_EQ(ran, c.steps);
    }
}

// Every combination: away from the foreground nothing but the cancel runs;
// on resume the restart needs all four of its conditions.
TEST(ShellLifecycleHookTest, EveryCombinationOfStateAndShellFacts) {
    for (const LifeState state : {LifeState::resumed, LifeState::inactive, LifeState::hidden, LifeState::suspended})
        for (int bits = 0; bits < 32; ++bits) {
            AppLifecycleInputs inputs;
            inputs.state = state;
            inputs.ruleRuntimePresent = (bits & 1) != 0;
            inputs.clientShadowPresent = (bits & 2) != 0;
            inputs.signedIn = (bits & 4) != 0;
            inputs.ruleSwitchesOn = (bits & 8) != 0;
            inputs.ruleSamplingShare = (bits & 16) != 0 ? 1 : 0;
            SCOPED_TRACE(std::to_string(static_cast<int>(state)) + "/" + std::to_string(bits));
            int cancels = 0;
            int shadows = 0;
            int restarts = 0;
            AppLifecycleSteps steps;
            steps.cancelRuleRefreshTimer = [&] { ++cancels; };
            steps.refreshClientShadowReadModel = [&] { ++shadows; };
            steps.restartRuleSidecarRefresh = [&] { ++restarts; };
            handleAppLifecycleChange(inputs, steps);
            const bool resumed = state == LifeState::resumed;
            EXPECT_EQ(cancels, !resumed && inputs.ruleRuntimePresent ? 1 : 0);
            EXPECT_EQ(shadows, resumed && inputs.clientShadowPresent ? 1 : 0);
            EXPECT_EQ(restarts, resumed && bits == (bits | 1 | 4 | 8 | 16) ? 1 : 0);
        }
}

TEST(ShellLifecycleHookTest, OnlyAnActiveApplicationCountsAsResumed) {
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationActive), LifeState::resumed);
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationInactive), LifeState::inactive);
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationHidden), LifeState::hidden);
    EXPECT_EQ(appLifecycleStateOf(Qt::ApplicationSuspended), LifeState::suspended);
}

// A shadow refresher that only counts its refreshes.
struct CountingShadowRefresher : ClientShadowRefresher {
    const ClientShadowRefreshKey& key() const override { return bound; }
    void refresh() override { ++refreshes; }
    void dispose() override { isDisposed = true; }
    bool disposed() const override { return isDisposed; }
    ClientShadowRefreshKey bound;
    int refreshes = 0;
    bool isDisposed = false;
};

QCoro::Task<RuleSetLoad> freshRuleLoad() {
    RuleSetLoad load;
    load.readiness = RuleSetReadiness::exactFresh;
    load.snapshot = LoadedRuleSnapshot{};
    co_return load;
}

// The shell state as constructed, holding a rule runtime whose syncs
// answer at once on the fake clock, a signed-in user with the rule shadow
// on, and a shadow refresher.
class ShellLifecycleSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
        RuleRuntimePlatform platform;
        platform.loadSettingsSigningKeyring = [] {
            return std::optional<PinnedRuleKeyring>(pinnedRuleKeyringFromKey("key-1", std::vector<int>(32, 7)));
        };
        int* steps = &syncSteps;
        testing::FakeClock* fake = &clock;
        platform.openRuleSidecar = [steps, fake](
                                       PinnedRuleKeyring,
                                       RuleSidecarServices) -> QCoro::Task<std::unique_ptr<RuleSidecarController>> {
            RuleSidecarParts parts;
            parts.clock = fake;
            parts.syncStep = [steps]() -> QCoro::Task<RuleDistributionStepResult> {
                ++*steps;
                co_return RuleDistributionStepResult{RuleDistributionOutcome::onlineAtHeadFresh};
            };
            parts.loadForEvaluation = [] { return freshRuleLoad(); };
            co_return std::make_unique<RuleSidecarController>(std::move(parts));
        };
        testing::runTask(shell.ruleRuntime.start(platform, {}, [] { return true; }));
        ASSERT_NE(controller(), nullptr);
        testing::spinPending();
        ASSERT_EQ(syncSteps, 1);
        LoginRecord login;
        login.login = "admin";
        login.role = "admin";
        shell.session.loginRecord = login;
        shell.shadowSampling = ShadowSamplingSettings{true, true, 1};
        shell.session.clientShadowScheduler = refresher;
    }
    RuleSidecarController* controller() const { return shell.ruleRuntime.controller(); }
    void emitState(Qt::ApplicationState state) {
        emit qobject_cast<QGuiApplication*>(QCoreApplication::instance())->applicationStateChanged(state);
        testing::spinPending();
    }

    testing::FakeClock clock;
    AppShellState shell{clock};
    std::shared_ptr<CountingShadowRefresher> refresher = std::make_shared<CountingShadowRefresher>();
    int syncSteps = 0;
};

TEST_F(ShellLifecycleSignalTest, TheApplicationsStateChangesReachTheShellUntilItIsDisposed) {
    EXPECT_TRUE(shell.lifecycle.observing());
    EXPECT_TRUE(controller()->timerActive());
    EXPECT_NE(controller()->heldRuleSnapshot(), nullptr);

    // Leaving the foreground: the timer is gone and the snapshot dropped.
    emitState(Qt::ApplicationInactive);
    EXPECT_FALSE(controller()->timerActive());
    EXPECT_EQ(controller()->heldRuleSnapshot(), nullptr);
    clock.advance(std::chrono::seconds(1800));
    testing::spinPending();
    EXPECT_EQ(syncSteps, 1);
    EXPECT_EQ(refresher->refreshes, 0);

    // Back: the shadow read again, a rule sync now and one 900 s later.
    emitState(Qt::ApplicationActive);
    EXPECT_EQ(refresher->refreshes, 1);
    EXPECT_EQ(syncSteps, 2);
    EXPECT_NE(controller()->heldRuleSnapshot(), nullptr);
    EXPECT_TRUE(controller()->timerActive());
    clock.advance(std::chrono::seconds(900));
    testing::spinPending();
    EXPECT_EQ(syncSteps, 3);

    // With the rule shadow off a resume reads only the shadow again.
    shell.shadowSampling.shadowSamplePercent = 0;
    emitState(Qt::ApplicationHidden);
    emitState(Qt::ApplicationActive);
    EXPECT_EQ(refresher->refreshes, 2);
    EXPECT_EQ(syncSteps, 3);
    EXPECT_FALSE(controller()->timerActive());

    shell.shadowSampling.shadowSamplePercent = 1;
    disposeAppShellState(shell);
    EXPECT_FALSE(shell.lifecycle.observing());
    emitState(Qt::ApplicationInactive);
    emitState(Qt::ApplicationActive);
    EXPECT_EQ(refresher->refreshes, 2);
    EXPECT_EQ(syncSteps, 3);
}

}  // namespace
}  // namespace nurv

// The signed common settings refresh over the shell state, a real
// preference store on a temporary main database and scripted settings: the
// 40 s throttle, the older result that changes nothing, the personal layout
// re-based or replaced, and when the rule runtime is stopped or restarted.

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/shell_signed_settings.h"

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/settle_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class ScriptedSettings final : public SignedWorkspaceSettings {
public:
    QCoro::Task<std::optional<SignedCommonSettingsDelivery>> loadCommonSettings(bool force) override {
        onlineCalls += force ? 1 : 0;
        if (duringLoad) duringLoad();
        if (fail) throw std::runtime_error("settings store down");
        co_return common;
    }
    QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> loadWindowsWorkflowSettings(bool) override {
        co_return windows;
    }
    std::optional<SignedCommonSettingsDelivery> common;
    std::optional<SignedWorkflowSettingsDelivery> windows;
    std::function<void()> duringLoad;
    bool fail = false;
    int onlineCalls = 0;
};

UiLayoutProfile layoutHiding(const std::string& section) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.hiddenSections = {section};
    return UiLayoutProfile(parts);
}

SignedCommonSettingsDelivery deliveryOf(std::int64_t revision, const UiLayoutProfile& layout, bool enabled = true,
                                        int percent = 100) {
    SignedCommonSettingsDelivery delivery;
    delivery.revision = revision;
    delivery.layoutBundle.profiles = {layout};
    delivery.ruleShadowEnabled = enabled;
    delivery.ruleShadowSamplingPercent = percent;
    return delivery;
}

class SignedSettingsRefreshTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        preferences = std::make_unique<UiPreferenceStore>(*database);
        bindPreferenceUser(*preferences, std::string("17"));
        shell.setMounted(true);
        shell.session.loginRecord = LoginRecord{};
        shell.session.loginGeneration = 1;
        shell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        settings.common = deliveryOf(5, layoutHiding("cash"));
    }
    void TearDown() override {
        preferences.reset();
        database.reset();
        TempDirTest::TearDown();
    }

    void refresh(bool force = false) {
        SignedSettingsRefreshHooks hooks;
        hooks.settings = &settings;
        hooks.preferences = preferences.get();
        hooks.comparer = &comparer;
        hooks.ruleRuntimeRunning = [this] { return runtimeRunning; };
        hooks.stopRuleRuntime = [this] {
            ++stops;
            runtimeRunning = false;
        };
        hooks.restartRuleRuntime = [this] {
            ++restarts;
            runtimeRunning = true;
        };
        settleOnClock(clock, refreshSignedCommonSettings(&shell, &marks, std::move(hooks), 1, force));
    }
    std::optional<std::string> storedKey(const char* name) {
        UiPreferenceStore fresh(*database);
        fresh.bindPreferenceUser(std::string("17"));
        fresh.loadUserViewPreferences({name});
        return fresh.readUserViewPreference(name);
    }
    void givePersonalLayout(std::int64_t baseRevision, const std::string& fingerprint) {
        const UiLayoutProfile own = layoutHiding("reports");
        ASSERT_TRUE(savePersonalLayoutKeys(*preferences, own, baseRevision, fingerprint));
        shell.workspace.personalLayout = own;
        shell.workspace.personalBaseRevision = baseRevision;
        shell.workspace.personalBaseFingerprint = fingerprint;
        shell.workspace.activeLayout = own;
    }

    FakeClock clock;
    AppShellState shell{clock};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> preferences;
    ScriptedSettings settings;
    TariffShadowPricing comparer;
    SignedSettingsRefreshMarks marks;
    bool runtimeRunning = false;
    int stops = 0;
    int restarts = 0;
    std::vector<std::string> log;
};

TEST_F(SignedSettingsRefreshTest, TheThrottleCountsFromTheLastStart) {
    const struct {
        Duration after;
        bool force;
        int onlineCalls;
    } steps[] = {
        {Duration::zero(), false, 1}, {std::chrono::seconds(45), false, 2}, {std::chrono::seconds(10), false, 2},
        {Duration::zero(), true, 3},  {std::chrono::seconds(39), false, 3}, {std::chrono::seconds(1), false, 4},
    };
    for (const auto& step : steps) {
        clock.advance(step.after);
        refresh(step.force);
        EXPECT_EQ(settings.onlineCalls, step.onlineCalls);
        EXPECT_FALSE(marks.running);
    }
    EXPECT_EQ(shell.workspace.commonRevision, std::optional<std::int64_t>(5));
}

TEST_F(SignedSettingsRefreshTest, NoRefreshWithoutAUserOrOnTheLegacyBackend) {
    shell.session.loginRecord.reset();
    refresh(true);
    shell.session.loginRecord = LoginRecord{};
    shell.backend = BackendKind::legacy;
    refresh(true);
    EXPECT_EQ(settings.onlineCalls, 0);
}

TEST_F(SignedSettingsRefreshTest, AnOlderResultChangesNothing) {
    refresh(true);
    settings.common = deliveryOf(8, layoutHiding("cash"));
    refresh(true);
    ASSERT_EQ(shell.workspace.commonRevision, std::optional<std::int64_t>(8));
    givePersonalLayout(3, "f");
    const int restartsBefore = restarts;
    const int stopsBefore = stops;
    settings.common = deliveryOf(7, layoutHiding("clients"), false, 0);
    refresh(true);
    EXPECT_EQ(shell.workspace.commonRevision, std::optional<std::int64_t>(8));
    EXPECT_EQ(shell.workspace.publishedCommonLayout.hiddenSections(), layoutHiding("cash").hiddenSections());
    EXPECT_EQ(storedKey(kPersonalLayoutBaseRevisionKey), std::optional<std::string>("3"));
    EXPECT_TRUE(shell.shadowSampling.shadowEnabled);
    EXPECT_EQ(restarts, restartsBefore);
    EXPECT_EQ(stops, stopsBefore);
}

TEST_F(SignedSettingsRefreshTest, TheSameFingerprintRebasesAnotherReplaces) {
    const std::string published = layoutDocumentFingerprint(layoutHiding("cash"));
    givePersonalLayout(3, published);
    refresh(true);
    EXPECT_TRUE(shell.workspace.personalLayout.has_value());
    EXPECT_EQ(shell.workspace.personalBaseRevision, std::optional<std::int64_t>(5));
    EXPECT_EQ(storedKey(kPersonalLayoutBaseRevisionKey), std::optional<std::string>("5"));
    EXPECT_EQ(storedKey(kPersonalLayoutBaseFingerprintKey), std::optional<std::string>(published));
    EXPECT_EQ(shell.workspace.activeLayout.hiddenSections(), layoutHiding("reports").hiddenSections());

    settings.common = deliveryOf(6, layoutHiding("clients"));
    refresh(true);
    EXPECT_FALSE(shell.workspace.personalLayout.has_value());
    EXPECT_FALSE(shell.workspace.personalBaseRevision.has_value());
    for (const char* key : {kPersonalLayoutKey, kPersonalLayoutBaseRevisionKey, kPersonalLayoutBaseFingerprintKey})
        EXPECT_EQ(storedKey(key), std::optional<std::string>("")) << key;
    EXPECT_EQ(shell.workspace.activeLayout.hiddenSections(), layoutHiding("clients").hiddenSections());
}

TEST_F(SignedSettingsRefreshTest, TheRuleRuntimeFollowsTheShadowSwitch) {
    const struct {
        const char* name;
        std::optional<SignedCommonSettingsDelivery> common;
        bool running;
        int restarts;
        int stops;
    } steps[] = {
        {"first settings start it", deliveryOf(5, layoutHiding("cash")), true, 1, 0},
        {"an unchanged result does not restart it", deliveryOf(5, layoutHiding("cash")), true, 1, 0},
        {"a new percent restarts it", deliveryOf(5, layoutHiding("cash"), true, 40), true, 2, 0},
        {"a new revision restarts it", deliveryOf(6, layoutHiding("cash"), true, 40), true, 3, 0},
        {"percent 0 stops it", deliveryOf(6, layoutHiding("cash"), true, 0), false, 3, 1},
        {"the same result again restarts it", deliveryOf(6, layoutHiding("cash"), true, 40), true, 4, 1},
        {"switched off stops it", deliveryOf(7, layoutHiding("cash"), false, 40), false, 4, 2},
        {"no settings stop it", std::nullopt, false, 4, 3},
    };
    for (const auto& step : steps) {
        settings.common = step.common;
        refresh(true);
        EXPECT_EQ(runtimeRunning, step.running) << step.name;
        EXPECT_EQ(restarts, step.restarts) << step.name;
        EXPECT_EQ(stops, step.stops) << step.name;
    }
    // A runtime stopped elsewhere is started again by the same result.
    settings.common = deliveryOf(8, layoutHiding("cash"));
    refresh(true);
    runtimeRunning = false;
    refresh(true);
    EXPECT_TRUE(runtimeRunning);
    EXPECT_EQ(restarts, 6);
}

TEST_F(SignedSettingsRefreshTest, TheShadowValuesAndTariffComparisonFollowTheSettings) {
    settings.common->rentalTariffs = {};
    refresh(true);
    EXPECT_TRUE(shell.shadowSampling.shadowSettingsPresent);
    EXPECT_EQ(shell.shadowSampling.shadowSamplePercent, 100);
    EXPECT_EQ(comparer.samplingPercent, 100);
    EXPECT_TRUE(comparer.catalogue.has_value());
    settings.common.reset();
    refresh(true);
    EXPECT_FALSE(shell.shadowSampling.shadowSettingsPresent);
    EXPECT_FALSE(comparer.catalogue.has_value());
    EXPECT_EQ(comparer.samplingPercent, 0);
    // Without a result the applied revision stays.
    EXPECT_EQ(shell.workspace.commonRevision, std::optional<std::int64_t>(5));
}

TEST_F(SignedSettingsRefreshTest, WorkflowsOfALowerRevisionAreIgnored) {
    WindowsWorkflowSettings required;
    required.passportScanRequired = true;
    settings.windows = SignedWorkflowSettingsDelivery{4, required};
    refresh(true);
    EXPECT_EQ(shell.workspace.workflowSettings, required);
    settings.windows = SignedWorkflowSettingsDelivery{3, WindowsWorkflowSettings{}};
    refresh(true);
    EXPECT_EQ(shell.workspace.workflowSettings, required);
    EXPECT_EQ(shell.workspace.workflowRevision, 4);
}

TEST_F(SignedSettingsRefreshTest, AResultAfterASignOutIsDropped) {
    settings.duringLoad = [this] { ++shell.session.loginGeneration; };
    refresh(true);
    EXPECT_FALSE(shell.workspace.commonRevision.has_value());
    EXPECT_EQ(restarts + stops, 0);
    EXPECT_FALSE(marks.running);
}

TEST_F(SignedSettingsRefreshTest, AFailureIsLoggedAndEndsTheRun) {
    settings.fail = true;
    refresh(true);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "signed common settings refresh skipped: settings store down\n");
    EXPECT_FALSE(marks.running);
    // The throttle counts from the failed start.
    settings.fail = false;
    clock.advance(std::chrono::seconds(20));
    refresh();
    EXPECT_EQ(settings.onlineCalls, 1);
}

TEST(ConfigureTariffShadow, KeepsTheCatalogueOnlyWhileSampling) {
    const struct {
        bool enabled;
        int percent;
        bool kept;
        int comparerPercent;
    } cases[] = {{true, 40, true, 40}, {true, 0, false, 0}, {false, 40, false, 0}, {true, 100, true, 100}};
    for (const auto& c : cases) {
        TariffShadowPricing comparer;
        configureTariffShadow(comparer, TariffCatalogue{}, c.enabled, c.percent);
        EXPECT_EQ(comparer.catalogue.has_value(), c.kept) << c.enabled << " " << c.percent;
        EXPECT_EQ(comparer.samplingPercent, c.comparerPercent);
    }
    TariffShadowPricing comparer;
    EXPECT_THROW(configureTariffShadow(comparer, std::nullopt, true, 101), ArgumentError);
    EXPECT_THROW(configureTariffShadow(comparer, std::nullopt, true, -1), ArgumentError);
}

}  // namespace
}  // namespace nurv::testing

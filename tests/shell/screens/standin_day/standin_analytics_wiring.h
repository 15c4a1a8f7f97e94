#pragma once
// The analytics section's loading bound to the shell as the application
// binds it: loaded on a section open and on a point switch; with the bank
// accounts' refresh timer where the test runs the desk's timers.

#include "analytics/screens/analytics_section_wiring.h"
#include "shell/state/app_shell_runtime.h"

#include <memory>

namespace nurv::testing {

inline std::shared_ptr<AnalyticsSectionWiring> installStandinAnalytics(AppShellRuntime& runtime,
                                                                       UiPreferenceStore* preferences,
                                                                       bool bankAccountsTimer) {
    AnalyticsSectionPlatform platform;
    platform.openExternalUrl = [](const std::string&) { return false; };
    platform.copyToClipboard = [](const std::string&) {};
    platform.preferences = [preferences] { return preferences; };
    std::shared_ptr<AnalyticsSectionWiring> analytics = installAnalyticsSectionLoading(runtime, std::move(platform));
    std::weak_ptr<AnalyticsSectionWiring> weak = analytics;
    runtime.state.sectionHooks.loadAnalyticsSection = [weak] {
        if (const std::shared_ptr<AnalyticsSectionWiring> held = weak.lock()) held->loadAnalyticsSection();
    };
    runtime.state.pointSwitch.loadAnalyticsSection = [weak]() -> QCoro::Task<void> {
        if (const std::shared_ptr<AnalyticsSectionWiring> held = weak.lock())
            co_await held->loadAnalyticsSectionAwaited();
    };
    if (bankAccountsTimer) analytics->startBankAccountsRefreshTimer();
    return analytics;
}

}  // namespace nurv::testing

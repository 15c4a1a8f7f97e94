#pragma once
// The shell's signed settings: the one SignedSettingsClient of the window
// (created at its first use over the main server client, the stored device
// session, the main database and the build's settings-signing keyring), the
// workspace's view of it, the tariff shadow configuration, and the periodic
// refresh that brings the common and windows settings up to date and
// starts or stops the rule runtime by the rule shadow switch.

#include "core/crypto/pinned_rule_keyring.h"
#include "navigation/settings/signed_settings_client.h"
#include "navigation/workspace/signed_workspace_settings.h"
#include "rentals/operations/pricing/tariff_shadow_pricing.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

class AppShellServices;
class AppShellState;
class UiPreferenceStore;

inline constexpr Duration kSignedSettingsRefreshSpacing = std::chrono::seconds(40);
inline constexpr const char* kSignedSettingsRefreshSkipped = "signed common settings refresh skipped: ";

// The comparer keeps the catalogue only while enabled at 1 percent or more;
// its percent is 0 while disabled. ArgumentError "samplingPercent: ..."
// outside 0..100.
void configureTariffShadow(TariffShadowPricing& comparer, const std::optional<TariffCatalogue>& catalogue, bool enabled,
                           int percent);

class ShellSignedSettings final : public SignedWorkspaceSettings {
public:
    using KeyringLoader = std::function<std::optional<PinnedRuleKeyring>()>;
    ShellSignedSettings(AppShellServices& services, Clock& clock, KeyringLoader keyring);

    QCoro::Task<std::optional<SignedCommonSettingsDelivery>> loadCommonSettings(bool force) override;
    QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> loadWindowsWorkflowSettings(bool force) override;

    // Created at the first call, once the services are initialised.
    SignedSettingsClient& client();

private:
    AppShellServices& services_;
    Clock& clock_;
    KeyringLoader keyring_;
    std::unique_ptr<SignedSettingsClient> client_;
};

// The shell's part of applying common settings (none: nothing in force):
// whether signed settings are in force, the shadow switch and share the
// rule sampling reads, and the tariff shadow comparison.
void applySignedSettingsValues(AppShellState& shell, const std::optional<SignedCommonSettingsDelivery>& delivery,
                               TariffShadowPricing& comparer);

// The refresh's own marks.
struct SignedSettingsRefreshMarks {
    bool running = false;
    std::optional<Instant> lastStartedAt;
    // The applied revision, switch and percent the rule runtime last
    // restarted for.
    struct RuntimeBasis {
        std::int64_t revision = 0;
        bool enabled = false;
        int percent = 0;
        friend bool operator==(const RuntimeBasis&, const RuntimeBasis&) = default;
    };
    std::optional<RuntimeBasis> runtimeBasis;
};

// What the refresh needs of the shell besides its state.
struct SignedSettingsRefreshHooks {
    SignedWorkspaceSettings* settings = nullptr;
    UiPreferenceStore* preferences = nullptr;
    TariffShadowPricing* comparer = nullptr;
    // Moves the shell off a section the user may not open.
    std::function<void()> ensureCurrentSectionAccessible;
    // The rule runtime: whether its periodic sync runs, stop, restart.
    std::function<bool()> ruleRuntimeRunning;
    std::function<void()> stopRuleRuntime;
    std::function<void()> restartRuleRuntime;
};

// The common and windows settings online, applied to the shell; a call
// while one runs, or unforced within 40 s of the last start, is skipped.
// Never fails to its caller; failures go to the debug log. The shell and
// the hooks' targets must outlive the task.
QCoro::Task<void> refreshSignedCommonSettings(AppShellState* shell, SignedSettingsRefreshMarks* marks,
                                              SignedSettingsRefreshHooks hooks, std::int64_t loginGeneration,
                                              bool force);

}  // namespace nurv

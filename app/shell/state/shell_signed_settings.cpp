/*
 * Loads the signed common and windows settings and brings the shell, the tariff comparison and the
 * rule runtime in line with them. refreshSignedCommonSettings guards the run and hands it to
 * refreshAndApply, which loads both deliveries, settles what happens to the user's personal
 * layout, changes the workspace in one applyChange and finally starts or stops the runtime. The
 * login generation is checked after the loads and again before the change, so an ended login's
 * results are dropped. SignedSettingsRefreshMarks carries state from one refresh to the next.
 */
#include "shell/state/shell_signed_settings.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/database/ui_preference_store.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/settings/signed_settings_loaders.h"
#include "navigation/workspace/layout_publication.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "session/store/auth_session_store.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

const UiLayoutProfile* windowsLayoutOf(const UiLayoutBundle& bundle) {
    // The first windows profile wins. The pointer leads into the bundle and is valid only as long
    // as the bundle is.
    for (const UiLayoutProfile& layout : bundle.profiles)
        if (layout.target() == NurvLayoutTarget::windows) return &layout;
    return nullptr;
}

bool stale(const AppShellState& shell, std::int64_t loginGeneration) {
    return !loginStillCurrent(shell.session, loginGeneration);
}

// Steps 4 to 11 of the refresh; failures reach the caller.
QCoro::Task<void> refreshAndApply(AppShellState* shell, SignedSettingsRefreshMarks* marks,
                                  SignedSettingsRefreshHooks hooks, std::int64_t loginGeneration) {
    std::optional<SignedCommonSettingsDelivery> common = co_await hooks.settings->loadCommonSettings(true);
    const std::optional<SignedWorkflowSettingsDelivery> windows =
        co_await hooks.settings->loadWindowsWorkflowSettings(true);
    // The login can change while the two loads are suspended; results fetched for the old one must
    // not reach the new one's preferences or workspace.
    if (stale(*shell, loginGeneration)) co_return;

    WorkspaceState& workspace = shell->workspace;
    // A result older than the one applied (a server rolled back) changes
    // nothing, the rule runtime included.
    const bool older = common && common->revision < workspace.commonRevision.value_or(0);
    // With revision 12 applied, a delivery of 11 is dropped here, which also rules out replace and
    // rebase below; a repeated 12 is applied again. The windows settings are still judged by their
    // own revision.
    if (older) common.reset();

    bool replace = false;
    bool rebase = false;
    std::string fingerprint;
    if (common) {
        if (const UiLayoutProfile* layout = windowsLayoutOf(common->layoutBundle)) {
            fingerprint = layoutDocumentFingerprint(*layout);
            replace =
                publishedLayoutSupersedesPersonal(fingerprint, common->revision, workspace.personalLayout.has_value(),
                                                  workspace.personalBaseFingerprint, workspace.personalBaseRevision);
            // The personal layout survives but is now measured against the newer publication. With
            // base 5 and delivery 8 the base becomes 8, so the next refresh at 8 rebases nothing.
            // A missing base counts as 0.
            rebase =
                !replace && workspace.personalLayout && workspace.personalBaseRevision.value_or(0) < common->revision;
        }
    }
    // Stored before the workspace changes: if saving throws, the layout in memory stays as it was.
    if (hooks.preferences) {
        if (replace) {
            savePersonalLayoutKeys(*hooks.preferences, std::nullopt, std::nullopt, std::nullopt);
        } else if (rebase) {
            savePersonalLayoutKeys(*hooks.preferences, workspace.personalLayout, common->revision, fingerprint);
        }
    }
    if (stale(*shell, loginGeneration)) co_return;

    shell->applyChange([&] {
        if (replace) {
            workspace.personalLayout.reset();
            workspace.personalBaseRevision.reset();
            workspace.personalBaseFingerprint.reset();
        } else if (rebase) {
            workspace.personalBaseRevision = common->revision;
            workspace.personalBaseFingerprint = fingerprint;
        }
        // An empty common means two things here: no delivery, which is applied and switches the
        // signed values off, or an older one, which must leave them alone.
        if (!older) {
            applySignedCommonSettings(workspace, common, hooks.ensureCurrentSectionAccessible);
            if (hooks.comparer) applySignedSettingsValues(*shell, common, *hooks.comparer);
        }
        if (windows && windows->revision >= workspace.workflowRevision) {
            workspace.workflowSettings = windows->settings;
            workspace.workflowRevision = windows->revision;
        }
    });

    if (older) co_return;
    const ShadowSamplingSettings& sampling = shell->shadowSampling;
    // The sampling values are those applySignedSettingsValues wrote in the change above when a
    // comparer is hooked in.
    if (!common || !sampling.shadowSettingsPresent || !sampling.shadowEnabled || sampling.shadowSamplePercent < 1) {
        if (hooks.stopRuleRuntime) hooks.stopRuleRuntime();
        // Forgetting the basis makes a later switch-on count as a change, even at the same
        // revision and percent.
        marks->runtimeBasis.reset();
        co_return;
    }
    // Restarting on every unchanged result would resync every tick and its
    // own 900 s timer would never fire: only a stopped runtime or a change
    // of revision, switch or percent restarts it.
    const SignedSettingsRefreshMarks::RuntimeBasis basis{common->revision, sampling.shadowEnabled,
                                                         sampling.shadowSamplePercent};
    // Without the ruleRuntimeRunning hook the runtime counts as stopped, so each refresh that gets
    // here restarts it.
    const bool running = hooks.ruleRuntimeRunning && hooks.ruleRuntimeRunning();
    if (!running || marks->runtimeBasis != std::optional(basis)) {
        if (hooks.restartRuleRuntime) hooks.restartRuleRuntime();
    }
    marks->runtimeBasis = basis;
}

}  // namespace

void configureTariffShadow(TariffShadowPricing& comparer, const std::optional<TariffCatalogue>& catalogue, bool enabled,
                           int percent) {
    // Checked before the comparer is touched, and also while disabled.
    if (percent < 0 || percent > 100)
        throw ArgumentError("samplingPercent: must lie in 0..100, got " + std::to_string(percent));
    if (enabled && percent >= 1 && catalogue) {
        comparer.catalogue = *catalogue;
    } else {
        comparer.catalogue.reset();
    }
    comparer.samplingPercent = enabled ? percent : 0;
}

ShellSignedSettings::ShellSignedSettings(AppShellServices& services, Clock& clock, KeyringLoader keyring)
    : services_(services), clock_(clock), keyring_(std::move(keyring)) {}

SignedSettingsClient& ShellSignedSettings::client() {
    // The client is stored only once fully built, so if the keyring loader throws, the next call
    // tries again.
    if (!client_) {
        SignedSettingsClient::Parts parts;
        parts.api = &services_.mainApi.get();
        AuthSessionStore* sessions = &services_.authSessions.get();
        parts.deviceSession = [sessions] { return sessions->loadDeviceSession(); };
        parts.database = &services_.syncTransport.get().database();
        if (keyring_) parts.keyring = keyring_();
        parts.clock = &clock_;
        client_ = std::make_unique<SignedSettingsClient>(std::move(parts));
    }
    return *client_;
}

QCoro::Task<std::optional<SignedCommonSettingsDelivery>> ShellSignedSettings::loadCommonSettings(bool force) {
    // The nurv:: qualifier is needed: inside the class the plain name finds this method, not the
    // free function.
    const std::optional<CommonSettingsResult> result = co_await nurv::loadCommonSettings(&client(), force);
    if (!result) co_return std::nullopt;
    co_return commonSettingsDelivery(*result);
}

QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> ShellSignedSettings::loadWindowsWorkflowSettings(
    bool force) {
    co_return co_await loadWindowsSettings(&client(), force);
}

void applySignedSettingsValues(AppShellState& shell, const std::optional<SignedCommonSettingsDelivery>& delivery,
                               TariffShadowPricing& comparer) {
    shell.shadowSampling.shadowSettingsPresent = delivery.has_value();
    // The switch and percent keep their former values here, so readers must check
    // shadowSettingsPresent first.
    if (!delivery) {
        configureTariffShadow(comparer, std::nullopt, false, 0);
        return;
    }
    shell.shadowSampling.shadowEnabled = delivery->ruleShadowEnabled;
    shell.shadowSampling.shadowSamplePercent = delivery->ruleShadowSamplingPercent;
    configureTariffShadow(comparer, delivery->rentalTariffs, delivery->ruleShadowEnabled,
                          delivery->ruleShadowSamplingPercent);
}

QCoro::Task<void> refreshSignedCommonSettings(AppShellState* shell, SignedSettingsRefreshMarks* marks,
                                              SignedSettingsRefreshHooks hooks, std::int64_t loginGeneration,
                                              bool force) {
    // Force does not override a running refresh. Nothing suspends between this test and setting
    // the flag.
    if (marks->running || shell->backend != BackendKind::next || !shell->loginRecord() || !hooks.settings) co_return;
    const Instant now = shell->clock().now().toUtc();
    // After a start at 12:00:00, a call at 12:00:39 is skipped and one at 12:00:40 runs. If the
    // clock was set back before the last start, the call runs instead of waiting for the clock to
    // catch up.
    if (!force && marks->lastStartedAt && now >= *marks->lastStartedAt &&
        now - *marks->lastStartedAt < kSignedSettingsRefreshSpacing)
        co_return;
    marks->running = true;
    // Marked at the start, so a failed refresh also holds off the next unforced one.
    marks->lastStartedAt = now;
    std::exception_ptr failure;
    try {
        co_await refreshAndApply(shell, marks, std::move(hooks), loginGeneration);
    } catch (...) {
        // Keeping the exception lets success and failure both reach the line that clears the
        // running mark.
        failure = std::current_exception();
    }
    if (failure) shell->appendDebugLog(std::string(kSignedSettingsRefreshSkipped) + exceptionText(failure) + "\n");
    marks->running = false;
}

}  // namespace nurv

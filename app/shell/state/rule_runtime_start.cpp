#include "shell/state/rule_runtime_start.h"

#include "core/crypto/settings_signing_keyring.h"
#include "core/net/api_client.h"
#include "rules/clock/secure_rule_high_water.h"
#include "rules/runtime/rule_sidecar_setup.h"
#include "session/store/auth_session_store.h"

#include <exception>
#include <utility>

namespace nurv {

RuleRuntimePlatform shellRuleRuntimePlatform(std::function<std::filesystem::path()> dataFolder) {
    RuleRuntimePlatform platform;
    platform.loadSettingsSigningKeyring = [] { return loadSettingsSigningKeyring(); };
    platform.openRuleSidecar = [dataFolder](PinnedRuleKeyring keyring, RuleSidecarServices services) {
        RuleSidecarOptions options;
        options.dataFolder = dataFolder();
        options.api = services.api;
        // The application knows no organisation before a pilot binding: the
        // mark is kept per server.
        if (services.api != nullptr)
            options.highWaterScope = secureRuleHighWaterScope(services.api->config().baseUrl(), "");
        AuthSessionStore* sessions = services.sessions;
        options.deviceSession = [sessions]() -> std::optional<RuleDistributionCredentials> {
            if (sessions == nullptr) return std::nullopt;
            const std::optional<DeviceSession> device = sessions->loadDeviceSession();
            if (!device || !isUsableDeviceSession(*device)) return std::nullopt;
            return RuleDistributionCredentials{device->deviceId, device->deviceKey};
        };
        // One keyring verifies heads, pages and packages.
        options.headKeyring = keyring;
        options.packageKeyring = keyring;
        options.pageKeyring = std::move(keyring);
        return openRuleSidecar(std::move(options));
    };
    return platform;
}

QCoro::Task<void> ShellRuleRuntime::start(RuleRuntimePlatform platform, RuleSidecarServices services,
                                          std::function<bool()> shadowEnabled) {
    if (!platform.loadSettingsSigningKeyring || !platform.openRuleSidecar) co_return;
    std::unique_ptr<RuleSidecarController> opened;
    try {
        std::optional<PinnedRuleKeyring> keyring = platform.loadSettingsSigningKeyring();
        if (!keyring) co_return;
        opened = co_await platform.openRuleSidecar(std::move(*keyring), services);
        if (!opened) co_return;
        if (shellDisposed_) {
            opened->dispose();
            co_return;
        }
        RuleSidecarController* controller = opened.get();
        controller_ = std::move(opened);
        if (shadowEnabled && shadowEnabled() && !controller->disposed()) {
            controller->start();
        } else {
            controller->stop();
        }
    } catch (const std::exception&) {
        // Any failure leaves the shell without a rule runtime.
        if (opened) opened->dispose();
        if (controller_) controller_->dispose();
        controller_.reset();
    }
}

void ShellRuleRuntime::restartRefresh() {
    if (controller_ && !controller_->disposed()) controller_->restartRefresh();
}

void ShellRuleRuntime::stopRefresh() {
    if (controller_ && !controller_->disposed()) controller_->stop();
}

bool ShellRuleRuntime::refreshRunning() const { return controller_ && controller_->refreshRunning(); }

void ShellRuleRuntime::dispose() {
    shellDisposed_ = true;
    if (controller_) controller_->dispose();
}

}  // namespace nurv

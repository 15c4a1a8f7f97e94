#include "shell/state/rule_runtime_start.h"

#include <exception>
#include <utility>

namespace nurv {

QCoro::Task<void> ShellRuleRuntime::start(RuleRuntimePlatform platform, std::function<bool()> shadowEnabled) {
    if (!platform.loadSettingsSigningKeyring || !platform.openRuleSidecar) co_return;
    std::unique_ptr<RuleSidecarController> opened;
    try {
        std::optional<PinnedRuleKeyring> keyring = platform.loadSettingsSigningKeyring();
        if (!keyring) co_return;
        opened = co_await platform.openRuleSidecar(std::move(*keyring));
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

void ShellRuleRuntime::dispose() {
    shellDisposed_ = true;
    if (controller_) controller_->dispose();
}

}  // namespace nurv

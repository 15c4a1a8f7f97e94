#pragma once
// The start of the signed-rule runtime of a workspace: with the pinned
// settings-signing keyring the shell opens the rule sidecar and keeps its
// controller, which runs only while a signed-in user has the shadow
// evaluation of rules enabled. Without a keyring there is no rule runtime.

#include "core/crypto/pinned_rule_keyring.h"
#include "rules/runtime/rule_sidecar_controller.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class AuthSessionStore;

// The shell's services the rule storage opens with.
struct RuleSidecarServices {
    ApiClient* api = nullptr;
    AuthSessionStore* sessions = nullptr;
};

struct RuleRuntimePlatform {
    // The pinned keyring, or none (loadSettingsSigningKeyring of
    // core/crypto/settings_signing_keyring.h).
    std::function<std::optional<PinnedRuleKeyring>()> loadSettingsSigningKeyring;
    std::function<QCoro::Task<std::unique_ptr<RuleSidecarController>>(PinnedRuleKeyring, RuleSidecarServices)>
        openRuleSidecar;
};

// The application's platform: the build's keyring, and the rule storage
// under the data folder `dataFolder` names, with the server client and the
// device session of the services.
RuleRuntimePlatform shellRuleRuntimePlatform(std::function<std::filesystem::path()> dataFolder);

// The shell's rule controller, between a successful start and the shell's
// disposal.
class ShellRuleRuntime {
public:
    // The start; begun without waiting. `shadowEnabled` tells whether a user
    // is signed in with the shadow evaluation enabled (sampling of at least
    // 1 %) at the moment the controller is ready.
    QCoro::Task<void> start(RuleRuntimePlatform platform, RuleSidecarServices services,
                            std::function<bool()> shadowEnabled);
    // Sign-in: restarts the controller's refresh while it is not disposed.
    void restartRefresh();
    // Stops the controller's periodic sync and drops its held snapshot.
    void stopRefresh();
    // A controller runs with its periodic sync armed.
    bool refreshRunning() const;
    // Disposes the controller with the shell; a start still running drops
    // the controller it gets.
    void dispose();
    RuleSidecarController* controller() const { return controller_.get(); }

private:
    std::unique_ptr<RuleSidecarController> controller_;
    bool shellDisposed_ = false;
};

}  // namespace nurv

#pragma once
// The start of the signed-rule runtime of a workspace: with the pinned
// settings-signing keyring the shell opens the rule sidecar and keeps its
// controller, which runs only while a signed-in user has the shadow
// evaluation of rules enabled. Without a keyring there is no rule runtime.
// The runtime itself lies behind these interfaces.

#include "core/crypto/pinned_rule_keyring.h"
#include "rules/shadow/candidate_rules.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RuleSidecarController {
public:
    virtual ~RuleSidecarController() = default;
    // Starts the periodic timer and runs a sync at once.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Marks the controller disposed and stops its timer.
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;
    // Drops the cached result, restarts the 900 s timer and syncs now.
    virtual void restartRefresh() = 0;
    // The snapshot the runtime holds for the candidate evaluation; none
    // while the runtime keeps no snapshot.
    virtual HeldRuleSnapshotSource* heldRuleSnapshots() { return nullptr; }
};

struct RuleRuntimePlatform {
    // The pinned keyring, or none (loadSettingsSigningKeyring of
    // core/crypto/settings_signing_keyring.h).
    std::function<std::optional<PinnedRuleKeyring>()> loadSettingsSigningKeyring;
    std::function<QCoro::Task<std::unique_ptr<RuleSidecarController>>(PinnedRuleKeyring)> openRuleSidecar;
};

// The shell's rule controller, between a successful start and the shell's
// disposal.
class ShellRuleRuntime {
public:
    // The start; begun without waiting. `shadowEnabled` tells whether a user
    // is signed in with the shadow evaluation enabled (sampling of at least
    // 1 %) at the moment the controller is ready.
    QCoro::Task<void> start(RuleRuntimePlatform platform, std::function<bool()> shadowEnabled);
    // Sign-in: restarts the controller's refresh while it is not disposed.
    void restartRefresh();
    // Disposes the controller with the shell; a start still running drops
    // the controller it gets.
    void dispose();
    RuleSidecarController* controller() const { return controller_.get(); }

private:
    std::unique_ptr<RuleSidecarController> controller_;
    bool shellDisposed_ = false;
};

}  // namespace nurv

#pragma once
// Opening the rule storage once per start: the folders
// nurv_rule_sidecar_v1/verified_snapshots and distribution_state under the
// application data folder, the state root marker that claims the
// distribution folder, the two stores, the trusted clock, the high-water
// mark, the distribution client and syncer, the snapshot loader and the
// rule runtime itself; and the two providers the runtime calls at every
// step (the trusted now and the device credentials).

#include "core/base/clock.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/platform/credential_store.h"
#include "rules/clock/trusted_rule_clock.h"
#include "rules/distribution/distribution_delivery.h"
#include "rules/runtime/rule_sidecar_controller.h"
#include "rules/store/verified_rule_store.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;

inline constexpr const char* kRuleStorageRootFolderName = "nurv_rule_sidecar_v1";

struct RuleSidecarOptions {
    std::filesystem::path dataFolder;  // the application data folder
    ApiClient* api = nullptr;
    // The installation's device id and key, or none without a device
    // session.
    std::function<std::optional<RuleDistributionCredentials>()> deviceSession;
    PinnedRuleKeyring headKeyring;
    PinnedRuleKeyring packageKeyring;
    PinnedRuleKeyring pageKeyring;
    std::shared_ptr<CredentialStore> credentials = systemCredentialStore();
    // The server and organisation the high-water mark belongs to
    // (secureRuleHighWaterScope); empty: the bare targets.
    std::string highWaterScope;
    Clock* clock = &Clock::system();
    RuleStoreFreeSpaceProbe freeSpaceProbe;   // none: the file system's answer
    std::function<std::string()> requestIds;  // none: random UUID version 4
};

// StateError "Unsafe NURV rule storage root." when something other than a
// folder is there; creates a missing folder (its parent must exist).
QCoro::Task<void> ensureRuleStorageFolder(std::filesystem::path folder);
// Writes the 37 marker bytes into an empty folder (a temporary file, flush,
// rename); StateError "Unmarked NURV rule state root." for a folder with
// other entries and no marker, "Unsafe NURV rule state marker." for a
// marker that is not a regular file of exactly those bytes.
QCoro::Task<void> ensureRuleStateRootMarker(std::filesystem::path folder);

// ArgumentError "Invalid signed rule distribution credentials." unless the
// device id has the UUID form and the key is 1..4096 characters without
// surrounding white space.
void checkRuleDistributionCredentials(const std::string& deviceId, const std::string& deviceKey);
// StateError "NURV rule device is unavailable." without a device session.
QCoro::Task<RuleDistributionCredentials> loadRuleDistributionCredentials(
    std::function<std::optional<RuleDistributionCredentials>()> deviceSession);

// Raises the folder and marker StateErrors above; nothing else is checked
// before a step or a load needs it.
QCoro::Task<std::unique_ptr<RuleSidecarController>> openRuleSidecar(RuleSidecarOptions options);

}  // namespace nurv

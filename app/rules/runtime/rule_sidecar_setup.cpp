/*
 * Claims the rule storage on disk and wires one set of stores, clock, high-water guard and syncer
 * into a runtime controller. The folders are made parent first and the distribution folder is
 * marked before the stores are built on it. The sync side and the evaluation side share one clock
 * and one high-water guard, so both work on the same objects. The controller gets two plain
 * functions plus an owner pointer that keeps everything behind them alive.
 */
#include "rules/runtime/rule_sidecar_setup.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/files/atomic_file.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/clock/secure_rule_high_water.h"
#include "rules/distribution/distribution_head_store.h"
#include "rules/distribution/rule_distribution_sync.h"
#include "rules/runtime/rule_snapshot_loader.h"
#include "rules/store/verified_rule_store.h"

#include <system_error>
#include <utility>
#include <vector>

namespace nurv {

namespace {

namespace fs = std::filesystem;

// Looks at the path itself and does not follow a symbolic link, so a link to a folder counts
// neither as a folder nor as a regular file. A failed query does not throw: it gives a status for
// which fs::exists is false, so callers check the type again before they rely on the path.
fs::file_status ruleSetupStatus(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error);
}

// Everything the runtime's two functions use, kept alive with it.
struct RuleSidecarOwned {
    std::shared_ptr<TrustedRuleClock> clock;
    std::shared_ptr<SecureRuleHighWaterGuard> highWater;
    std::shared_ptr<RuleDistributionSyncer> syncer;
    // Handed by value to each load, so a running load works on its own copy.
    RuleSnapshotLoader loader;
};

// The evaluation side's reader, holding the clock while it reads.
QCoro::Task<std::optional<Instant>> trustedRuleNowOrNothing(std::shared_ptr<TrustedRuleClock> clock) {
    // The clock is passed as a shared pointer by value, so the coroutine frame owns a share and
    // the reference stays valid while the read is suspended.
    co_return co_await trustedRuleNowForEvaluation(*clock);
}

// Temporary files of an interrupted marker write ("<marker>.tmp-<hex>", the
// atomic write's own names) are removed, so they never make the folder
// look adopted.
void removeMarkerLeftovers(const fs::path& folder) {
    const std::string prefix = std::string(kRuleStateRootMarkerName) + ".tmp-";
    // Names are collected first and removed afterwards, because it is unspecified whether a
    // running directory iterator notices entries that are deleted meanwhile.
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Only regular files qualify. A folder or link with such a name stays, and the caller then
        // finds the folder not empty and refuses it.
        if (entry.path().filename().string().starts_with(prefix) &&
            fs::is_regular_file(ruleSetupStatus(entry.path()))) {
            leftovers.push_back(entry.path());
        }
    }
    for (const fs::path& path : leftovers) fs::remove(path);
}

}  // namespace

QCoro::Task<void> ensureRuleStorageFolder(fs::path folder) {
    const char* const unsafe = "Unsafe NURV rule storage root.";
    fs::file_status status = ruleSetupStatus(folder);
    if (!fs::exists(status)) {
        std::error_code error;
        // Creates one level only. The error is dropped on purpose of the check below: if another
        // process made the folder in between, the second status accepts it, and if creation
        // failed, the second status is no folder and the StateError follows.
        fs::create_directory(folder, error);
        status = ruleSetupStatus(folder);
    } else if (!fs::is_directory(status)) {
        throw StateError(unsafe);
    }
    if (!fs::is_directory(status)) throw StateError(unsafe);
    co_return;
}

QCoro::Task<void> ensureRuleStateRootMarker(fs::path folder) {
    const char* const unsafe = "Unsafe NURV rule state marker.";
    const fs::path marker = folder / kRuleStateRootMarkerName;
    if (!fs::exists(ruleSetupStatus(marker))) {
        // Must run before the emptiness test, or a start that was interrupted while writing the
        // marker would block the next one as an unmarked folder.
        removeMarkerLeftovers(folder);
        if (!fs::is_empty(folder)) throw StateError("Unmarked NURV rule state root.");
        // Written whole or not at all: a torn marker would refuse every
        // later start.
        createFileAtomically(marker, kRuleStateRootMarkerBytes);
    }
    // Checked for a marker just written as well as for one found. The type comes before the
    // content, so a link to a file with the right bytes is still refused.
    if (!fs::is_regular_file(ruleSetupStatus(marker))) throw StateError(unsafe);
    if (!hasRuleStateRootMarker(folder)) throw StateError(unsafe);
    co_return;
}

void checkRuleDistributionCredentials(const std::string& deviceId, const std::string& deviceKey) {
    // The length counts UTF-16 units, not bytes: "é" is 1 although it takes two bytes in UTF-8,
    // and a character outside the basic plane is 2.
    const std::size_t keyLength = utf16Length(deviceKey);
    if (!isRuleUuidText(deviceId) || keyLength < 1 || keyLength > 4096 || trimText(deviceKey) != deviceKey) {
        throw ArgumentError("Invalid signed rule distribution credentials.");
    }
}

QCoro::Task<RuleDistributionCredentials> loadRuleDistributionCredentials(
    std::function<std::optional<RuleDistributionCredentials>()> deviceSession) {
    // The session is asked for on every call, so a device that signs in or out later is noticed
    // without reopening the runtime. An empty function counts as no session.
    const std::optional<RuleDistributionCredentials> session =
        deviceSession ? deviceSession() : std::optional<RuleDistributionCredentials>();
    if (!session) throw StateError("NURV rule device is unavailable.");
    checkRuleDistributionCredentials(session->deviceId, session->deviceKey);
    co_return *session;
}

QCoro::Task<std::unique_ptr<RuleSidecarController>> openRuleSidecar(RuleSidecarOptions options) {
    if (options.api == nullptr) throw ArgumentError("openRuleSidecar needs the server client.");
    const fs::path root = options.dataFolder / kRuleStorageRootFolderName;
    const fs::path verifiedFolder = root / kVerifiedSnapshotsFolderName;
    const fs::path distributionFolder = root / kDistributionStateFolderName;
    // The root comes first because each call creates a single level. The marker comes last because
    // its folder must exist by then.
    co_await ensureRuleStorageFolder(root);
    co_await ensureRuleStorageFolder(verifiedFolder);
    co_await ensureRuleStorageFolder(distributionFolder);
    co_await ensureRuleStateRootMarker(distributionFolder);

    VerifiedRuleStore verified{verifiedFolder, options.packageKeyring, options.freeSpaceProbe, options.clock};
    RuleDistributionHeadStore heads{distributionFolder, verifiedFolder, options.headKeyring, options.freeSpaceProbe,
                                    options.clock};
    // The binding uses the verified store while it is still whole; the same variable is moved into
    // the loader further down, so this order must stay.
    RuleDistributionStores stores = bindRuleDistributionStores(verified, std::move(heads), options.pageKeyring);

    auto owned = std::make_shared<RuleSidecarOwned>();
    owned->clock = std::make_shared<TrustedRuleClock>(options.credentials, *options.clock);
    owned->highWater = std::make_shared<SecureRuleHighWaterGuard>(options.credentials, options.highWaterScope);
    auto deviceSession = options.deviceSession;
    RuleDistributionCredentialsProvider credentials = [deviceSession] {
        return loadRuleDistributionCredentials(deviceSession);
    };
    std::function<std::string()> requestIds = options.requestIds ? options.requestIds : [] { return generateUuidV4(); };
    owned->syncer = std::make_shared<RuleDistributionSyncer>(std::move(stores), RuleDistributionClient(*options.api),
                                                             std::move(credentials), std::move(requestIds),
                                                             owned->clock, owned->highWater);
    // The loader's callbacks capture their own shares of the guard and the clock instead of the
    // owner object, which itself contains the loader; capturing the owner would form a cycle that
    // never frees.
    std::shared_ptr<SecureRuleHighWaterGuard> highWater = owned->highWater;
    std::shared_ptr<TrustedRuleClock> clock = owned->clock;
    owned->loader = RuleSnapshotLoader{std::move(verified),
                                       [highWater](HighWaterCandidate candidate) {
                                           return highWater->checkSecureRuleHighWater(std::move(candidate), false);
                                       },
                                       [clock] { return trustedRuleNowOrNothing(clock); }};

    RuleSidecarParts parts;
    // A plain pointer is enough for the two functions because parts.owned travels with them.
    // Moving the shared pointer below does not move the object, so the address stays valid as long
    // as that owner lives.
    RuleSidecarOwned* state = owned.get();
    parts.syncStep = [state] { return state->syncer->runRuleDistributionStep(); };
    parts.loadForEvaluation = [state] { return loadRuleSetForEvaluation(state->loader); };
    parts.clock = options.clock;
    parts.owned = std::move(owned);
    co_return std::make_unique<RuleSidecarController>(std::move(parts));
}

}  // namespace nurv

#pragma once
// The distribution head store: every distribution head this client has
// accepted, each in its own file beside a head commit file, in the folder
// `distribution_state` next to `verified_snapshots`. It answers which head
// is observed now and whether a delivered head may become the observed
// head. Heads are never deleted. Writes go head file first, then commit
// file, so an interruption leaves the old status or a pending head that the
// next delivery of the same head completes. Operations on one folder run
// one at a time in the process and under ".rule_distribution_head.lock"
// across processes; every read parses and verifies every stored head.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/enums/enums_rules.h"
#include "core/errors/errors_rules.h"
#include "rules/distribution/distribution_head.h"
#include "rules/store/verified_rule_store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

using RuleHeadStoreState = RuleDistributionHeadStoreStatus;
using RuleHeadStorageFailureKind = RuleDistributionHeadStoreFailureCode;
using RuleHeadStorageFailure = RuleHeadStoreRejectedError;

inline constexpr const char* kDistributionStateFolderName = "distribution_state";
inline constexpr const char* kRuleStateRootMarkerName = ".nurv_rule_distribution_state_root.v1";
inline constexpr std::string_view kRuleStateRootMarkerBytes = "nurv.rule_distribution_state_root.v1\n";
inline constexpr const char* kHeadStoreLockFileName = ".rule_distribution_head.lock";
inline constexpr std::size_t kHeadStoreMaxEntries = 8224;
inline constexpr std::size_t kHeadStoreMaxListedEntries = 16448;
inline constexpr std::uintmax_t kHeadStoreMaxTotalBytes = 67108864;
inline constexpr std::size_t kHeadStoreMaxHeadFiles = 4096;
inline constexpr std::size_t kHeadStoreMaxCommitFiles = 4096;
inline constexpr std::size_t kHeadStoreCommitMaxBytes = 2048;

struct RuleDistributionHeadStore {
    std::filesystem::path folder;         // distribution_state
    std::filesystem::path siblingFolder;  // verified_snapshots, for the root check only
    PinnedRuleKeyring headKeyring;
    RuleStoreFreeSpaceProbe freeSpaceProbe;  // none: the file system's answer
    // The source of the microseconds in temporary file names.
    const Clock* clock = &Clock::system();
};

struct RuleHeadStoreStatus {
    RuleHeadStoreState state = RuleHeadStoreState::empty;
    std::int64_t committedRevision = 0;
    std::optional<VerifiedDistributionHead> head;
};

// Both raise RuleHeadStorageFailure, ArgumentError for a time that is not
// UTC, or the free-space probe's error; a file-system error is integrity.
RuleHeadStoreStatus loadDistributionHeadStatus(const RuleDistributionHeadStore& store, Instant trustedNow);
RuleHeadStoreStatus acceptDistributionHead(const RuleDistributionHeadStore& store, std::string_view headBytes,
                                           Instant trustedNow);

// The file names of a head at a revision.
std::string distributionHeadFileName(std::int64_t revision, std::string_view headEnvelopeSha256);
std::string distributionHeadCommitFileName(std::int64_t revision, std::string_view headEnvelopeSha256);
bool matchHeadTempFileName(std::string_view lowerCaseName);

// The marker check of the head store folder: a regular file of exactly the
// 37 marker bytes, compared without stopping at the first difference.
bool hasRuleStateRootMarker(const std::filesystem::path& folder);

}  // namespace nurv

#pragma once
// The verified rule package store: one folder holding every accepted signed
// rule package, one file per revision, and one commit marker per revision.
// Nothing stays in memory between operations: every operation reads the
// folder again in a locked pass and re-verifies every package.

#include "core/base/clock.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/enums/enums_rules.h"
#include "core/errors/errors_rules.h"
#include "rules/package/signed_rule_package.h"
#include "rules/store/rule_folder_files.h"
#include "rules/store/verified_rule_commit.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

using RuleStorageFailureKind = VerifiedRuleStoreFailureCode;
using RuleStorageFailure = VerifiedRuleStoreRejectedError;

inline constexpr std::size_t kRuleStoreMaxEntries = 8224;
inline constexpr std::size_t kRuleStoreMaxListedEntries = 16448;
inline constexpr std::size_t kRuleStoreMaxPackageFiles = 4096;
inline constexpr std::size_t kRuleStoreMaxCommitFiles = 4096;
inline constexpr std::uintmax_t kRuleStoreMaxTotalBytes = 167772160;
inline constexpr std::size_t kRuleStoreCommitMarkerMaxBytes = 2048;
inline constexpr std::size_t kRuleStoreChildPathMaxLength = 280;
inline constexpr const char* kRuleStoreLockFileName = ".verified_rules.lock";
inline constexpr const char* kVerifiedSnapshotsFolderName = "verified_snapshots";

// The bytes available to this user on the volume of a folder.
using RuleStoreFreeSpaceProbe = std::function<std::uintmax_t(const std::filesystem::path&)>;

struct VerifiedRuleStore {
    std::filesystem::path folder;
    PinnedRuleKeyring packageKeyring;
    RuleStoreFreeSpaceProbe freeSpaceProbe;
    // The source of the microseconds in temporary file names.
    const Clock* clock = &Clock::system();
};

struct PackageFileEntry {
    std::filesystem::path file;
    std::int64_t revision = 0;
    std::string hashPrefix;
};
using CommitFileEntry = PackageFileEntry;

struct RuleStoreListing {
    std::vector<PackageFileEntry> packages;
    std::vector<CommitFileEntry> commits;
    std::size_t entries = 0;
    std::uintmax_t totalBytes = 0;
};

struct RuleStoreContents {
    std::vector<VerifiedRulePackage> accepted;
    std::vector<VerifiedRulePackage> verifiedPackages;
    std::vector<VerifiedRuleCommit> verifiedCommits;
    std::optional<VerifiedRulePackage> pending;
    std::int64_t highestCommittedName = 0;
    std::int64_t highestRevision = 0;
    bool complete = true;
};

// Raises unsafeRoot unless the folder passes the root check.
void verifyRuleStoreRoot(const VerifiedRuleStore& store);
// The folder joined with a file name; unsafeRoot when the result is longer
// than 280 characters or does not lie directly in the folder.
std::filesystem::path ruleStoreChildPath(const VerifiedRuleStore& store, std::string_view name);

std::string verifiedRulePackageFileName(std::int64_t revision, std::string_view contentSha256);
std::string verifiedRuleCommitFileName(std::int64_t revision, std::string_view contentSha256);
// "." + final name + "." + process id + "." + microseconds + ".tmp" in the
// store folder.
std::filesystem::path ruleStoreTempPath(const VerifiedRuleStore& store, std::string_view finalName);

// The name patterns, on a lower-cased name; the revision of a match.
std::optional<std::int64_t> matchPackageFileName(std::string_view name, std::string* hashPrefix = nullptr);
std::optional<std::int64_t> matchCommitFileName(std::string_view name, std::string* hashPrefix = nullptr);
bool matchRuleTempFileName(std::string_view name);

// The exclusive cross-process lock on ".verified_rules.lock", taken without
// waiting; released and closed when it goes away.
class RuleStoreLock {
public:
    explicit RuleStoreLock(const VerifiedRuleStore& store);

private:
    RuleFolderLock lock_;
};

// The store's root check and refusals for the shared file steps.
RuleFolderGuard verifiedRuleStoreGuard(const VerifiedRuleStore& store);

void removeStaleRuleTempFiles(const VerifiedRuleStore& store);
RuleStoreListing scanVerifiedRuleFolder(const VerifiedRuleStore& store);
// The chain rules a package must keep to follow the accepted packages: no
// previous revision or envelope after none, else the last one's revision
// and exact envelope hash; a new snapshot id; a rollback restates the rules
// of exactly one earlier revision.
bool continuesRuleChain(const std::vector<VerifiedRulePackage>& accepted, const VerifiedRulePackage& candidate);
RuleStoreContents loadVerifiedRuleStore(const VerifiedRuleStore& store, const RuleStoreListing& listing);

// The file's bytes when it is a regular file of 1 to `limit` bytes that
// read back at the length it had; otherwise nothing.
std::optional<std::string> readBoundedFile(const std::filesystem::path& file, std::size_t limit);
std::optional<VerifiedRulePackage> readVerifiedPackageFile(const VerifiedRuleStore& store,
                                                           const std::filesystem::path& file);
std::optional<VerifiedRuleCommit> readCommitMarkerFile(const std::filesystem::path& file);

// What a locked pass hands to the operation run inside it.
struct RuleStorePass {
    RuleStoreListing listing;
    RuleStoreContents contents;
};

// Runs `work` in the folder's in-process queue, inside the cross-process
// lock, after the root check, the stale temporary files clean-up, the scan
// and the load. A file-system error becomes integrity; RuleStorageFailure
// and argument errors pass unchanged.
void runLockedRulePass(const VerifiedRuleStore& store, Instant trustedNow,
                       const std::function<void(RuleStorePass&)>& work);

// Runs `operation` in the folder's in-process queue (keyed by the folder's
// normalised path) with the failure mapping of the store.
void runUnderRootLock(const VerifiedRuleStore& store, const std::function<void()>& operation);

}  // namespace nurv

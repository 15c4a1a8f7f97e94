/*
 * Appends one signed rule package to the verified store and can tell beforehand whether a
 * half-finished append may be resumed. The bytes are parsed and verified before the locked pass
 * starts; inside it the freshly loaded contents decide between an idempotent success, finishing a
 * pending package, a new append and a refusal. The package file goes first and the marker second,
 * so an interruption between them leaves a package without a marker, which a later call with the
 * same text can complete. The result comes from a new scan and load of the folder, not from what
 * was meant to be written.
 */
#include "rules/store/verified_rule_store_commit.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/store/rule_folder_files.h"
#include "rules/store/rule_storage_paths.h"

#include <utility>

namespace nurv {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ruleCommitRefuse(RuleStorageFailureKind kind) { throw RuleStorageFailure(kind); }

void ruleCommitRequireUtc(Instant trustedNow) {
    if (!trustedNow.isUtc()) throw ArgumentError("trustedNow must be UTC.");
}

// Counts file names, not verified contents, so a second file claiming the same revision is noticed
// even when it does not verify.
std::size_t ruleCommitCount(const std::vector<PackageFileEntry>& entries, std::int64_t revision) {
    std::size_t count = 0;
    for (const PackageFileEntry& entry : entries) count += entry.revision == revision ? 1 : 0;
    return count;
}

// The temporary files a commit created and has not moved into place yet.
class RuleCommitTempFiles : public RuleFolderTempFiles {
public:
    explicit RuleCommitTempFiles(const VerifiedRuleStore& store) : RuleFolderTempFiles(verifiedRuleStoreGuard(store)) {}
};

std::optional<VerifiedRulePackage> ruleCommitReadBack(const VerifiedRuleStore& store, const fs::path& path) {
    return readVerifiedPackageFile(store, path);
}

// Writes, reads back, moves and reads back again. Each read-back runs the full parse and signature
// check on what is on disk and then compares text and revision with the new package, so a mismatch
// ends in integrity.
void ruleCommitWritePackage(const VerifiedRuleStore& store, RuleCommitTempFiles& temps, std::string_view bytes,
                            const VerifiedRulePackage& verified) {
    const std::string name = verifiedRulePackageFileName(verified.revision(), verified.package.contentSha256);
    const fs::path finalPath = ruleStoreChildPath(store, name);
    const fs::path tempPath = ruleStoreTempPath(store, name);
    writeRuleStoreTempFile(
        store, bytes, [&] { temps.add(tempPath); }, finalPath, tempPath);
    verifyRuleStoreRoot(store);
    const auto sameAsNew = [&](const std::optional<VerifiedRulePackage>& back) {
        return back && back->package.text == verified.package.text && back->revision() == verified.revision();
    };
    if (!sameAsNew(ruleCommitReadBack(store, tempPath))) ruleCommitRefuse(RuleStorageFailureKind::integrity);
    moveRuleStoreFileIntoPlace(store, finalPath, tempPath);
    // From here the file is a final one, so it must leave the list of temporary files. Before the
    // move it stays registered, which also covers a failed read-back.
    temps.drop(tempPath);
    if (!sameAsNew(ruleCommitReadBack(store, finalPath))) ruleCommitRefuse(RuleStorageFailureKind::integrity);
}

void ruleCommitWriteMarker(const VerifiedRuleStore& store, RuleCommitTempFiles& temps, const VerifiedRuleCommit& record,
                           const std::string& text) {
    const std::string name = verifiedRuleCommitFileName(record.revision, record.contentSha256);
    const fs::path finalPath = ruleStoreChildPath(store, name);
    const fs::path tempPath = ruleStoreTempPath(store, name);
    writeRuleStoreTempFile(
        store, text, [&] { temps.add(tempPath); }, finalPath, tempPath);
    verifyRuleStoreRoot(store);
    // An unreadable or malformed marker reads as an empty optional, which is unequal to the
    // record, so it is refused just like a marker with other values.
    if (readCommitMarkerFile(tempPath) != record) ruleCommitRefuse(RuleStorageFailureKind::integrity);
    moveRuleStoreFileIntoPlace(store, finalPath, tempPath);
    temps.drop(tempPath);
    const std::optional<VerifiedRuleCommit> back = readCommitMarkerFile(finalPath);
    verifyRuleStoreRoot(store);
    if (back != record) ruleCommitRefuse(RuleStorageFailureKind::integrity);
}

// Steps 5 to 13 inside the locked pass.
RuleStoreAvailability ruleCommitInPass(const VerifiedRuleStore& store, RuleStorePass& pass, std::string_view bytes,
                                       const VerifiedRulePackage& verified, Instant trustedNow,
                                       RuleCommitTempFiles& temps) {
    const RuleStoreContents& contents = pass.contents;
    const std::int64_t r = verified.revision();
    // The revision is at or below the highest committed name, so nothing may be written. With 5
    // committed, repeating revision 3 with identical text reports the current availability, while
    // different text for revision 3 is a conflict.
    if (contents.highestCommittedName >= r) {
        std::size_t packages = 0;
        std::size_t commits = 0;
        const VerifiedRulePackage* stored = nullptr;
        const VerifiedRuleCommit* commit = nullptr;
        for (const VerifiedRulePackage& package : contents.verifiedPackages) {
            if (package.revision() == r) {
                ++packages;
                stored = &package;
            }
        }
        for (const VerifiedRuleCommit& record : contents.verifiedCommits) {
            if (record.revision == r) {
                ++commits;
                commit = &record;
            }
        }
        // The counts come first because stored and commit are null unless a match was found.
        // Requiring exactly one file name, one verified package and one marker refuses ambiguous
        // duplicates.
        if (ruleCommitCount(pass.listing.packages, r) == 1 && packages == 1 && commits == 1 &&
            stored->package.text == verified.package.text && commitMatchesPackage(*commit, *stored)) {
            return describeRuleStoreAvailability(contents, trustedNow);
        }
        ruleCommitRefuse(RuleStorageFailureKind::conflict);
    }
    bool writePackage = true;
    // An incomplete store accepts just one continuation: the pending package itself, with the same
    // revision and text. Its file is already in place, so the marker alone is written.
    if (!contents.complete) {
        if (!contents.pending || contents.pending->revision() != r ||
            contents.pending->package.text != verified.package.text) {
            ruleCommitRefuse(RuleStorageFailureKind::degraded);
        }
        writePackage = false;
    }
    const VerifiedRuleCommit record = verifiedRuleCommitForPackage(verified);
    const std::string recordText = encodeSignedRuleCanonicalJson(verifiedRuleCommitToJson(record));
    const std::uintmax_t m = recordText.size();
    const std::uintmax_t p = writePackage ? bytes.size() : 0;
    const std::size_t newFiles = writePackage ? 2 : 1;
    // The limits are tested against the state after the commit. With 8223 entries a new package
    // would reach 8225 and is refused, while resuming a pending one reaches 8224 and still fits.
    if (pass.listing.entries + newFiles > kRuleStoreMaxEntries ||
        pass.listing.totalBytes + p + m > kRuleStoreMaxTotalBytes ||
        (writePackage && pass.listing.packages.size() >= kRuleStoreMaxPackageFiles) ||
        pass.listing.commits.size() >= kRuleStoreMaxCommitFiles) {
        ruleCommitRefuse(RuleStorageFailureKind::capacity);
    }
    std::uintmax_t freeBytes = 0;
    try {
        freeBytes = store.freeSpaceProbe ? store.freeSpaceProbe(store.folder) : probeRuleStoreFreeSpace(store.folder);
    } catch (...) {
        // An unsafe root takes precedence over the probe's own error, which is passed on unchanged
        // if the root still holds.
        verifyRuleStoreRoot(store);
        throw;
    }
    verifyRuleStoreRoot(store);
    // The new bytes must fit while 268435456 bytes stay free on the volume. A resumed package
    // counts as zero bytes here because it is already stored.
    if (freeBytes < p + m + kRuleStoreFreeSpaceReserve) ruleCommitRefuse(RuleStorageFailureKind::capacity);
    // The last check before the first write: a package that does not continue the chain must leave
    // no file behind.
    checkPackageAppend(verified, contents.accepted);

    if (writePackage) ruleCommitWritePackage(store, temps, bytes, verified);
    ruleCommitWriteMarker(store, temps, record, recordText);
    flushRuleFolder(store.folder);

    // The folder is read and verified again, so success means that the stored files themselves now
    // show this revision as committed.
    const RuleStoreListing listing = scanVerifiedRuleFolder(store);
    const RuleStoreAvailability after =
        describeRuleStoreAvailability(loadVerifiedRuleStore(store, listing), trustedNow);
    if (after.highestCommittedName < r) ruleCommitRefuse(RuleStorageFailureKind::integrity);
    return after;
}

}  // namespace

// Only package rejections are translated; other exceptions pass through. The root is checked on
// both paths, so a folder that became unsafe meanwhile is reported as unsafeRoot before any other
// result.
VerifiedRulePackage verifyPackageForCommit(const VerifiedRuleStore& store, std::string_view bytes) {
    std::optional<VerifiedRulePackage> verified;
    try {
        verified = verifySignedRulePackage(parseSignedRulePackage(bytes), store.packageKeyring);
    } catch (const RulePackageRejectedError& rejected) {
        verifyRuleStoreRoot(store);
        ruleCommitRefuse(rejected.code() == RulePackageRejection::oversized ? RuleStorageFailureKind::capacity
                                                                            : RuleStorageFailureKind::integrity);
    }
    verifyRuleStoreRoot(store);
    return std::move(*verified);
}

void checkPackageAppend(const VerifiedRulePackage& verified, const std::vector<VerifiedRulePackage>& accepted) {
    // Accepted revisions are counted from 1 without gaps, so after four accepted packages only
    // revision 5 passes. The chain rules are checked once the number fits.
    if (verified.revision() != static_cast<std::int64_t>(accepted.size()) + 1 ||
        !continuesRuleChain(accepted, verified)) {
        ruleCommitRefuse(RuleStorageFailureKind::conflict);
    }
}

void writeRuleStoreTempFile(const VerifiedRuleStore& store, std::string_view bytes,
                            const std::function<void()>& registerTemp, const fs::path& finalPath,
                            const fs::path& tempPath) {
    writeRuleFolderTempFile(verifiedRuleStoreGuard(store), bytes, registerTemp, finalPath, tempPath);
}

void moveRuleStoreFileIntoPlace(const VerifiedRuleStore& store, const fs::path& finalPath, const fs::path& tempPath) {
    moveRuleFolderFileIntoPlace(verifiedRuleStoreGuard(store), finalPath, tempPath);
}

void deleteRuleStoreTempFile(const VerifiedRuleStore& store, const fs::path& tempPath) {
    deleteRuleFolderTempFile(verifiedRuleStoreGuard(store), tempPath);
}

std::uintmax_t probeRuleStoreFreeSpace(const fs::path& folder) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    // The standard library reports an unknown amount as the largest value, which would otherwise
    // look like unlimited space.
    if (error || space.available == static_cast<std::uintmax_t>(-1)) {
        throw StateError("NURV rule free-space probe failed.");
    }
    return space.available;
}

RuleStoreAvailability commitRulePackage(const VerifiedRuleStore& store, std::string_view bytes, Instant trustedNow) {
    ruleCommitRequireUtc(trustedNow);
    verifyRuleStoreRoot(store);
    if (bytes.size() > kSignedRulePackageMaxBytes) ruleCommitRefuse(RuleStorageFailureKind::capacity);
    // Verification and writing both use this private copy, so the bytes that reach the disk are
    // the ones that were verified.
    const std::string copy(bytes);
    const VerifiedRulePackage verified = verifyPackageForCommit(store, copy);
    RuleStoreAvailability availability;
    {
        // Declared outside the pass, so the list of temporary files lives until runLockedRulePass
        // has returned or thrown.
        RuleCommitTempFiles temps(store);
        runLockedRulePass(store, trustedNow, [&](RuleStorePass& pass) {
            availability = ruleCommitInPass(store, pass, copy, verified, trustedNow, temps);
        });
    }
    return availability;
}

bool canResumePendingPackage(const VerifiedRuleStore& store, std::string_view bytes, Instant trustedNow) {
    ruleCommitRequireUtc(trustedNow);
    verifyRuleStoreRoot(store);
    if (bytes.empty() || bytes.size() > kSignedRulePackageMaxBytes) return false;
    // This stands outside the try block: a package that fails verification raises, whereas a store
    // refusal during the pass below gives false.
    const VerifiedRulePackage verified = verifyPackageForCommit(store, bytes);
    bool resumable = false;
    try {
        runLockedRulePass(store, trustedNow, [&](RuleStorePass& pass) {
            const RuleStoreContents& contents = pass.contents;
            const auto accepted = static_cast<std::int64_t>(contents.accepted.size());
            // The pending package must be the single step beyond a gapless chain. With four
            // accepted packages, the highest committed name must be 4 and both the pending and the
            // highest revision 5.
            if (contents.complete || !contents.pending || contents.pending->package.text != verified.package.text ||
                contents.pending->revision() != accepted + 1 || accepted != contents.highestCommittedName ||
                contents.highestRevision != accepted + 1) {
                return;
            }
            checkPackageAppend(verified, contents.accepted);
            resumable = true;
        });
    } catch (const RuleStorageFailure&) {
        return false;
    }
    return resumable;
}

}  // namespace nurv

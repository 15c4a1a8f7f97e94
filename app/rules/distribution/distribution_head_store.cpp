/*
 * Keeps verified distribution heads in a folder as pairs of files, a head and the commit that says
 * it was written completely, and reports how far the unbroken run of pairs reaches. Both public
 * operations go through runHeadStoreOperation, take the folder lock, remove stale temporary files,
 * list the folder and then check each listed file's content against its name. An acceptance
 * compares the delivered revision with the highest committed one, writes the head before its
 * commit, and reads the folder again before it reports success. Nothing is cached between calls:
 * the folder is the only record. The roots are checked again at several points because the folder
 * can change between steps.
 */
#include "rules/distribution/distribution_head_store.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/store/rule_folder_files.h"
#include "rules/store/rule_storage_paths.h"
#include "rules/store/verified_rule_store_commit.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <system_error>
#include <utility>

namespace nurv {

namespace {

namespace fs = std::filesystem;

constexpr auto kHeadPublishedAllowance = std::chrono::seconds(300);

[[noreturn]] void headStoreRefuse(RuleHeadStorageFailureKind kind) { throw RuleHeadStorageFailure(kind); }

// Group 1 is the revision without leading zeros, group 2 the first 12 hex digits of the head's
// envelope hash. A commit file can't match, since a digit must follow "distribution_head_".
const std::regex& headFilePattern() {
    static const std::regex pattern("^distribution_head_([1-9][0-9]{0,9})_([0-9a-f]{12})\\.json$");
    return pattern;
}
const std::regex& commitFilePattern() {
    static const std::regex pattern("^distribution_head_commit_([1-9][0-9]{0,9})_([0-9a-f]{12})\\.json$");
    return pattern;
}

// The revision and prefix are what the file name claims. They prove nothing until the content has
// been read and compared with them.
struct HeadStoreEntry {
    fs::path file;
    std::int64_t revision = 0;
    std::string hashPrefix;
};

// The entry count and the byte total include the marker and lock files; the two lists don't.
struct HeadStoreListing {
    std::vector<HeadStoreEntry> heads;
    std::vector<HeadStoreEntry> commits;
    std::size_t entries = 0;
    std::uintmax_t totalBytes = 0;
};

// Heads and commits are the files that were readable and agree with their names. Confirmed is the
// run of matching pairs from the lowest revision up to the first problem, and pending is a head at
// the top that still lacks its commit.
struct HeadStoreContents {
    std::vector<VerifiedDistributionHead> heads;  // kept heads
    std::vector<DistributionHeadCommit> commits;  // kept commits
    std::vector<VerifiedDistributionHead> confirmed;
    std::optional<VerifiedDistributionHead> pending;
    std::int64_t highestCommitted = 0;
    bool consistent = false;
};

std::string headStoreEntryName(const fs::path& path) { return toLowerText(path.filename().string()); }

// Looks at the entry itself without following links, so a symbolic link to a regular file answers
// false, as does a missing entry.
bool headStoreIsRegular(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
}

std::string headStoreAbsolute(const fs::path& path) {
    return normalizeRulePathHere(fs::absolute(path).lexically_normal().string());
}

// The head folder needs the marker, and its sibling must be a different folder under the same
// parent. "/data/heads" with "/data/packages" passes this last test; "/data/heads" with
// "/other/packages" doesn't.
void verifyHeadStoreRoots(const RuleDistributionHeadStore& store) {
    const bool roots = isSafeRuleStorageRoot(store.folder) && hasRuleStateRootMarker(store.folder) &&
                       isSafeRuleStorageRoot(store.siblingFolder);
    if (!roots) headStoreRefuse(RuleHeadStorageFailureKind::unsafeRoot);
    const fs::path folder = fs::absolute(store.folder).lexically_normal();
    const fs::path sibling = fs::absolute(store.siblingFolder).lexically_normal();
    if (headStoreAbsolute(folder) == headStoreAbsolute(sibling) ||
        headStoreAbsolute(folder.parent_path()) != headStoreAbsolute(sibling.parent_path())) {
        headStoreRefuse(RuleHeadStorageFailureKind::unsafeRoot);
    }
}

// Builds the path as text so that its length in bytes can be tested. A name with a slash is
// refused, and the parent is compared with the folder again, so the result stays a direct child.
fs::path headStoreChildPath(const RuleDistributionHeadStore& store, std::string_view name) {
    std::string text = store.folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    text += name;
    const fs::path child(text);
    if (text.size() > kRuleStoreChildPathMaxLength || name.find('/') != std::string_view::npos ||
        headStoreAbsolute(child.parent_path()) != headStoreAbsolute(store.folder)) {
        headStoreRefuse(RuleHeadStorageFailureKind::unsafeRoot);
    }
    return child;
}

// The process id and the time keep the names of different attempts apart. The time is raised to 1
// if it is zero or negative, because matchHeadTempFileName wants a number without a leading zero
// or a sign; a name it didn't match would count as damage and not as a leftover.
fs::path headStoreTempPath(const RuleDistributionHeadStore& store, std::string_view finalName) {
    const std::int64_t micros = store.clock->now().microsSinceEpoch();
    return headStoreChildPath(store, "." + std::string(finalName) + "." + std::to_string(::getpid()) + "." +
                                         std::to_string(micros > 0 ? micros : 1) + ".tmp");
}

// The guard holds the store by reference, so the store must outlive it. Its callbacks give the
// shared folder helpers this store's root check, error type and temporary name test.
RuleFolderGuard headStoreGuard(const RuleDistributionHeadStore& store) {
    return RuleFolderGuard{store.folder, [&store] { verifyHeadStoreRoots(store); },
                           [](RuleFolderRefusal refusal) {
                               return std::make_exception_ptr(RuleHeadStorageFailure(
                                   refusal == RuleFolderRefusal::conflict ? RuleHeadStorageFailureKind::conflict
                                                                          : RuleHeadStorageFailureKind::unsafeRoot));
                           },
                           [](std::string_view name) { return matchHeadTempFileName(name); }};
}

// Must run under the folder lock, or it could delete a file that another acceptance is still
// writing. The names are collected first and removed afterwards, so the folder isn't changed while
// it is being listed.
void removeStaleHeadTempFiles(const RuleDistributionHeadStore& store) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(store.folder)) {
        entries.push_back(entry.path());
        if (entries.size() > kHeadStoreMaxListedEntries) headStoreRefuse(RuleHeadStorageFailureKind::capacity);
    }
    for (const fs::path& path : entries) {
        const std::string name = headStoreEntryName(path);
        if (matchHeadTempFileName(name)) {
            if (!headStoreIsRegular(path)) headStoreRefuse(RuleHeadStorageFailureKind::unsafeRoot);
            // Reached for a regular file whose name matches in full. A name that merely starts and
            // ends like a temporary file is refused below as degraded and left in place.
            fs::remove(path);
        } else if (name.starts_with(".distribution_head_") && name.ends_with(".tmp")) {
            headStoreRefuse(RuleHeadStorageFailureKind::degraded);
        }
    }
}

std::optional<HeadStoreEntry> headStoreEntryOf(const std::regex& pattern, const fs::path& path,
                                               const std::string& name) {
    std::smatch match;
    if (!std::regex_match(name, match, pattern)) return std::nullopt;
    // The pattern allows at most ten digits, so the number fits in 64 bits and the conversion
    // can't overflow.
    return HeadStoreEntry{path, std::stoll(match[1].str()), match[2].str()};
}

// Stale temporary files must be gone before this runs: their names match neither pattern, and a
// leftover would make the scan refuse the whole folder as degraded.
HeadStoreListing scanDistributionHeadFolder(const RuleDistributionHeadStore& store) {
    HeadStoreListing listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(store.folder)) {
        if (++listing.entries > kHeadStoreMaxEntries) headStoreRefuse(RuleHeadStorageFailureKind::capacity);
        // The link test is needed beside the other one because is_regular_file follows links.
        if (entry.is_symlink() || !entry.is_regular_file()) headStoreRefuse(RuleHeadStorageFailureKind::unsafeRoot);
        listing.totalBytes += entry.file_size();
        if (listing.totalBytes > kHeadStoreMaxTotalBytes) headStoreRefuse(RuleHeadStorageFailureKind::capacity);
        const std::string name = headStoreEntryName(entry.path());
        // These two are skipped after they have been counted, so they use up part of the entry and
        // byte limits.
        if (name == kRuleStateRootMarkerName || name == kHeadStoreLockFileName) continue;
        if (auto head = headStoreEntryOf(headFilePattern(), entry.path(), name)) {
            listing.heads.push_back(std::move(*head));
        } else if (auto commit = headStoreEntryOf(commitFilePattern(), entry.path(), name)) {
            listing.commits.push_back(std::move(*commit));
        } else {
            headStoreRefuse(RuleHeadStorageFailureKind::degraded);
        }
        if (listing.heads.size() > kHeadStoreMaxHeadFiles || listing.commits.size() > kHeadStoreMaxCommitFiles) {
            headStoreRefuse(RuleHeadStorageFailureKind::capacity);
        }
    }
    return listing;
}

// Gives nothing for a file that can't be used as a head and leaves it to the caller whether that
// matters. The signature is verified on each read, so a file changed on disk doesn't pass as the
// head once accepted.
std::optional<VerifiedDistributionHead> readDistributionHeadFile(const RuleDistributionHeadStore& store,
                                                                 const fs::path& file) {
    const std::optional<std::string> bytes = readBoundedFile(file, kDistributionHeadMaxBytes);
    if (!bytes) return std::nullopt;
    try {
        return verifyDistributionHead(parseDistributionHead(*bytes), store.headKeyring);
    } catch (const RuleHeadRejectedError&) {
        // A rejected head may be the sign of an exchanged folder. If the roots no longer pass,
        // that failure is raised instead of a mere missing head.
        verifyHeadStoreRoots(store);
        return std::nullopt;
    }
}

std::optional<DistributionHeadCommit> readDistributionHeadCommitFile(const fs::path& file) {
    const std::optional<std::string> bytes = readBoundedFile(file, kHeadStoreCommitMaxBytes);
    if (!bytes || !isValidUtf8(*bytes)) return std::nullopt;
    try {
        const std::optional<Json> value = tryParseJson(*bytes);
        // A record with the same values but extra spaces or another member order isn't accepted,
        // because encoding it again gives different bytes.
        if (!value || !value->is_object() || encodeSignedRuleCanonicalJson(*value) != *bytes) return std::nullopt;
        return parseDistributionHeadCommit(*value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::size_t headStoreCountAt(const std::vector<HeadStoreEntry>& entries, std::int64_t revision) {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const HeadStoreEntry& e) { return e.revision == revision; }));
}

// Reads the listed files, then walks the revisions upwards while each has exactly one valid head
// and one matching commit. With heads 1, 2, 3 and commits 1, 2, it confirms 1 and 2, makes 3
// pending, sets the highest committed to 2 and isn't consistent. Revisions needn't follow each
// other without gaps: the walk goes over the numbers present.
HeadStoreContents loadDistributionHeadFiles(const RuleDistributionHeadStore& store, const HeadStoreListing& listing) {
    HeadStoreContents contents;
    std::multimap<std::int64_t, VerifiedDistributionHead> heads;
    std::multimap<std::int64_t, DistributionHeadCommit> commits;
    std::set<std::int64_t> revisions;
    for (const HeadStoreEntry& entry : listing.heads) {
        revisions.insert(entry.revision);
        std::optional<VerifiedDistributionHead> head;
        try {
            head = readDistributionHeadFile(store, entry.file);
        } catch (const std::exception&) {
            continue;  // a failing read, root check included, skips the entry
        }
        // The content must bear out the name, so a valid head stored under another revision or
        // hash prefix is dropped here and later stops the walk.
        if (head && head->head.revision == entry.revision && head->envelopeSha256.starts_with(entry.hashPrefix)) {
            heads.emplace(entry.revision, *head);
        }
    }
    for (const HeadStoreEntry& entry : listing.commits) {
        revisions.insert(entry.revision);
        // Taken from the file name before the content is read, so a damaged commit still counts
        // and an older head can't be accepted in its place.
        contents.highestCommitted = std::max(contents.highestCommitted, entry.revision);
        const std::optional<DistributionHeadCommit> commit = readDistributionHeadCommitFile(entry.file);
        if (commit && commit->revision == entry.revision && commit->headEnvelopeSha256.starts_with(entry.hashPrefix)) {
            commits.emplace(entry.revision, *commit);
        }
    }
    const std::int64_t highest = revisions.empty() ? 0 : *revisions.rbegin();
    bool stopped = false;
    for (const std::int64_t revision : revisions) {
        // The listing counts files and the map counts valid heads. Both must be one: two files for
        // one revision stop the walk even if just one of them is valid, and so does a single file
        // that can't be read.
        if (headStoreCountAt(listing.heads, revision) != 1 || heads.count(revision) != 1) {
            stopped = true;
            break;
        }
        const VerifiedDistributionHead& head = heads.find(revision)->second;
        const std::size_t commitEntries = headStoreCountAt(listing.commits, revision);
        if (commitEntries == 0 && commits.count(revision) == 0) {
            // A head without a commit is what an interrupted acceptance leaves at the top. Lower
            // down it is a gap in the record, so it stops the walk without becoming pending.
            if (revision == highest) contents.pending = head;
            stopped = true;
            break;
        }
        if (commitEntries == 1 && commits.count(revision) == 1 &&
            commitMatchesHead(commits.find(revision)->second, head)) {
            contents.confirmed.push_back(head);
            continue;
        }
        stopped = true;
        break;
    }
    for (auto& [revision, head] : heads) contents.heads.push_back(head);
    for (auto& [revision, commit] : commits) contents.commits.push_back(commit);
    // An empty folder is consistent too, with three counts of 0, which is what lets the first head
    // be accepted.
    contents.consistent = !stopped && contents.confirmed.size() == listing.heads.size() &&
                          contents.confirmed.size() == listing.commits.size();
    return contents;
}

// An empty folder gives the default status. Otherwise the last confirmed head is reported even
// when the state is degraded, and the committed revision may then be higher than that head's own,
// as it also counts commits that couldn't be confirmed.
RuleHeadStoreStatus summariseDistributionHeadFiles(const HeadStoreListing& listing, const HeadStoreContents& contents) {
    RuleHeadStoreStatus status;
    if (listing.heads.empty() && listing.commits.empty()) return status;
    status.committedRevision = contents.highestCommitted;
    if (!contents.confirmed.empty()) status.head = contents.confirmed.back();
    status.state =
        contents.consistent && !contents.confirmed.empty() ? RuleHeadStoreState::exact : RuleHeadStoreState::degraded;
    return status;
}

struct HeadStorePass {
    HeadStoreListing listing;
    HeadStoreContents contents;
};

HeadStorePass readHeadStorePass(const RuleDistributionHeadStore& store) {
    HeadStorePass pass;
    pass.listing = scanDistributionHeadFolder(store);
    pass.contents = loadDistributionHeadFiles(store, pass.listing);
    return pass;
}

// The folder's queue, the failure filter, the UTC and root checks and the
// lock around `work`, which runs after the stale temporary files are gone.
template <typename Work>
RuleHeadStoreStatus runHeadStoreOperation(const RuleDistributionHeadStore& store, Instant trustedNow, Work work) {
    // This mutex orders the threads of this process; the folder lock is taken later, inside the
    // work. The shared pointer is declared first so the mutex still exists when the guard unlocks
    // it.
    const std::shared_ptr<std::mutex> queue = ruleFolderQueueFor(store.folder);
    const std::lock_guard<std::mutex> turn(*queue);
    try {
        if (!trustedNow.isUtc()) throw ArgumentError("trustedNow must be UTC.");
        verifyHeadStoreRoots(store);
        return work();
    } catch (const RuleHeadStorageFailure&) {
        throw;
    } catch (const ArgumentError&) {
        throw;
    } catch (const fs::filesystem_error&) {
        // System errors from the file calls become one integrity failure, while the store's own
        // failures and bad arguments pass through unchanged. Exceptions of other types aren't
        // caught here.
        throw RuleHeadStorageFailure(RuleHeadStorageFailureKind::integrity);
    } catch (const std::system_error&) {
        throw RuleHeadStorageFailure(RuleHeadStorageFailureKind::integrity);
    }
}

// The roots are checked again because the folder may have changed while the caller waited for the
// lock. Removing leftovers comes before reading, as the scan refuses them.
HeadStorePass lockedHeadStorePass(const RuleDistributionHeadStore& store) {
    verifyHeadStoreRoots(store);
    removeStaleHeadTempFiles(store);
    return readHeadStorePass(store);
}

// The temporary files an acceptance created and has not promoted.
class HeadStoreTempFiles : public RuleFolderTempFiles {
public:
    explicit HeadStoreTempFiles(const RuleDistributionHeadStore& store) : RuleFolderTempFiles(headStoreGuard(store)) {}
};

// Writes, reads back, promotes and reads back again one file.
template <typename Same>
void writeHeadStoreFile(const RuleDistributionHeadStore& store, HeadStoreTempFiles& temps, const std::string& name,
                        std::string_view bytes, Same same) {
    const RuleFolderGuard guard = headStoreGuard(store);
    const fs::path finalPath = headStoreChildPath(store, name);
    const fs::path tempPath = headStoreTempPath(store, name);
    // The callback records the temporary path with the acceptance, so that a failure in a later
    // step leaves it known for cleanup.
    writeRuleFolderTempFile(
        guard, bytes, [&] { temps.add(tempPath); }, finalPath, tempPath);
    // Checked before the move, so content that can't be read back correctly doesn't get the final
    // name.
    if (!same(tempPath)) headStoreRefuse(RuleHeadStorageFailureKind::integrity);
    moveRuleFolderFileIntoPlace(guard, finalPath, tempPath);
    // The file now has its final name, so its old path is taken off the cleanup list. The check
    // that follows reads the promoted file itself.
    temps.drop(tempPath);
    if (!same(finalPath)) headStoreRefuse(RuleHeadStorageFailureKind::integrity);
}

// Maps the rejection to the store's own failures: an oversized head is a capacity failure, any
// other rejection an integrity failure. A root failure takes precedence over both.
VerifiedDistributionHead verifyDeliveredHead(const RuleDistributionHeadStore& store, std::string_view bytes) {
    std::optional<VerifiedDistributionHead> verified;
    try {
        verified = verifyDistributionHead(parseDistributionHead(bytes), store.headKeyring);
    } catch (const RuleHeadRejectedError& rejected) {
        verifyHeadStoreRoots(store);
        headStoreRefuse(rejected.code() == RuleHeadRejection::oversized ? RuleHeadStorageFailureKind::capacity
                                                                        : RuleHeadStorageFailureKind::integrity);
    }
    verifyHeadStoreRoots(store);
    return std::move(*verified);
}

// With 5 as the highest committed revision, head 4 is a replay, head 5 is either a repeat or a
// conflict, and head 6 is written if the folder is consistent or already holds that same head
// without its commit. The caller must hold the folder lock from the read to the final check.
RuleHeadStoreStatus acceptUnderLock(const RuleDistributionHeadStore& store, const VerifiedDistributionHead& delivered,
                                    HeadStoreTempFiles& temps) {
    const HeadStorePass pass = lockedHeadStorePass(store);
    const HeadStoreContents& contents = pass.contents;
    const std::int64_t e = delivered.head.revision;
    const std::int64_t c = contents.highestCommitted;
    if (e < c) headStoreRefuse(RuleHeadStorageFailureKind::replay);
    // A verified head has a revision of at least 1, so an equal number means that a commit file
    // with this revision exists.
    if (e == c) {
        const auto headAt = [&](const VerifiedDistributionHead& h) { return h.head.revision == e; };
        const auto commitAt = [&](const DistributionHeadCommit& r) { return r.revision == e; };
        const auto head = std::find_if(contents.heads.begin(), contents.heads.end(), headAt);
        const auto commit = std::find_if(contents.commits.begin(), contents.commits.end(), commitAt);
        // The counts come first because they prove that both iterators point at an element.
        // Comparing the full text means that a head with the same fields but another signature is
        // a conflict, not a repeat.
        if (std::count_if(contents.heads.begin(), contents.heads.end(), headAt) == 1 &&
            std::count_if(contents.commits.begin(), contents.commits.end(), commitAt) == 1 &&
            head->head.text == delivered.head.text && commitMatchesHead(*commit, *head)) {
            // Nothing is written for a repeat. The status describes the folder as it is and can be
            // degraded if another revision is damaged.
            return summariseDistributionHeadFiles(pass.listing, contents);
        }
        headStoreRefuse(RuleHeadStorageFailureKind::conflict);
    }
    bool writeHead = true;
    if (!contents.consistent) {
        // The one inconsistent state that can be continued is a pending head of the delivered
        // revision. Anything else is refused, so damage isn't built upon.
        if (!contents.pending || contents.pending->head.revision != e) {
            headStoreRefuse(RuleHeadStorageFailureKind::degraded);
        }
        if (contents.pending->head.text != delivered.head.text) headStoreRefuse(RuleHeadStorageFailureKind::conflict);
        // The head file is already in place with the same text, so just the missing commit is
        // written.
        writeHead = false;
    }
    const DistributionHeadCommit commit = commitForHead(delivered);
    const std::string commitText = encodeDistributionHeadCommit(commit);
    // Counts what is about to be added. With a head of 1500 bytes and a commit of 400, a new
    // acceptance adds 2 files and 1900 bytes, a continued one 1 file and 400 bytes.
    const std::size_t files = writeHead ? 2 : 1;
    const std::uintmax_t bytes = (writeHead ? delivered.head.text.size() : 0) + commitText.size();
    // Tested before anything is written, so an acceptance that would exceed a limit leaves the
    // head and commit files as they were. The per-kind tests use "at least" because one more file
    // of that kind is coming.
    if (pass.listing.entries + files > kHeadStoreMaxEntries ||
        pass.listing.totalBytes + bytes > kHeadStoreMaxTotalBytes ||
        (writeHead && pass.listing.heads.size() >= kHeadStoreMaxHeadFiles) ||
        pass.listing.commits.size() >= kHeadStoreMaxCommitFiles) {
        headStoreRefuse(RuleHeadStorageFailureKind::capacity);
    }
    std::uintmax_t freeBytes = 0;
    try {
        // A probe set in the store replaces the default one. If the probe throws, the roots are
        // checked before its error is passed on, so a bad folder is reported as such.
        freeBytes = store.freeSpaceProbe ? store.freeSpaceProbe(store.folder) : probeRuleStoreFreeSpace(store.folder);
    } catch (...) {
        verifyHeadStoreRoots(store);
        throw;
    }
    if (freeBytes < bytes + kRuleStoreFreeSpaceReserve) headStoreRefuse(RuleHeadStorageFailureKind::capacity);

    // The head goes first. If the work stops before the commit, the head is pending and the same
    // delivery can finish it; a commit without its head would count as committed and turn that
    // delivery into a conflict.
    if (writeHead) {
        writeHeadStoreFile(store, temps, distributionHeadFileName(e, delivered.envelopeSha256), delivered.head.text,
                           [&](const fs::path& path) {
                               // Reading back repeats the parsing and the signature check on what
                               // is on disk, besides comparing the text.
                               const std::optional<VerifiedDistributionHead> back =
                                   readDistributionHeadFile(store, path);
                               return back && back->head.text == delivered.head.text;
                           });
    }
    writeHeadStoreFile(store, temps, distributionHeadCommitFileName(e, delivered.envelopeSha256), commitText,
                       [&](const fs::path& path) { return readDistributionHeadCommitFile(path) == commit; });
    flushRuleFolder(store.folder);

    // Success is judged by a new reading of the whole folder and not by the steps above: the run
    // must be exact and end at the delivered revision.
    const HeadStorePass after = readHeadStorePass(store);
    RuleHeadStoreStatus status = summariseDistributionHeadFiles(after.listing, after.contents);
    if (status.state != RuleHeadStoreState::exact || status.committedRevision != e) {
        headStoreRefuse(RuleHeadStorageFailureKind::integrity);
    }
    return status;
}

}  // namespace

// A marker that is missing or fails to read answers false instead of throwing, and the root check
// turns that into its own refusal. The content must match in full; the name alone isn't enough.
bool hasRuleStateRootMarker(const fs::path& folder) {
    std::optional<std::string> bytes;
    try {
        bytes = readBoundedFile(folder / kRuleStateRootMarkerName, kRuleStateRootMarkerBytes.size());
    } catch (const std::exception&) {
        return false;
    }
    return bytes && sameTextFixedTime(*bytes, kRuleStateRootMarkerBytes);
}

// Revision 7 with a hash starting "ab12cd34ef56" gives "distribution_head_7_ab12cd34ef56.json".
// The form must match headFilePattern, or the next scan would refuse the folder.
std::string distributionHeadFileName(std::int64_t revision, std::string_view headEnvelopeSha256) {
    return "distribution_head_" + std::to_string(revision) + "_" + std::string(headEnvelopeSha256.substr(0, 12)) +
           ".json";
}

// Uses the head's envelope hash, not the package's, so a head and its commit share the same
// revision and prefix in their names.
std::string distributionHeadCommitFileName(std::int64_t revision, std::string_view headEnvelopeSha256) {
    return "distribution_head_commit_" + std::to_string(revision) + "_" +
           std::string(headEnvelopeSha256.substr(0, 12)) + ".json";
}

// Covers the temporary names of both heads and commits and must be kept in step with
// headStoreTempPath. It decides which leftovers may be deleted, so it matches the entire name.
bool matchHeadTempFileName(std::string_view name) {
    static const std::regex pattern(
        "^\\.distribution_head_(?:commit_)?[1-9][0-9]{0,9}_[0-9a-f]{12}\\.json\\.[1-9][0-9]*\\.[1-9][0-9]*\\.tmp$");
    return std::regex_match(name.begin(), name.end(), pattern);
}

// Not a pure read: it takes the lock and deletes stale temporary files. The trusted time is only
// tested for being UTC and doesn't affect the status.
RuleHeadStoreStatus loadDistributionHeadStatus(const RuleDistributionHeadStore& store, Instant trustedNow) {
    return runHeadStoreOperation(store, trustedNow, [&] {
        const RuleFolderLock lock(headStoreGuard(store), headStoreChildPath(store, kHeadStoreLockFileName));
        const HeadStorePass pass = lockedHeadStorePass(store);
        return summariseDistributionHeadFiles(pass.listing, pass.contents);
    });
}

RuleHeadStoreStatus acceptDistributionHead(const RuleDistributionHeadStore& store, std::string_view headBytes,
                                           Instant trustedNow) {
    return runHeadStoreOperation(store, trustedNow, [&] {
        // The size is tested before parsing, so an empty or oversized delivery is a capacity
        // failure.
        if (headBytes.empty() || headBytes.size() > kDistributionHeadMaxBytes) {
            headStoreRefuse(RuleHeadStorageFailureKind::capacity);
        }
        // The signature is verified before the lock is taken, so a bad delivery doesn't hold the
        // folder.
        const VerifiedDistributionHead delivered = verifyDeliveredHead(store, headBytes);
        // With a trusted time of 12:00:00, a head published at 12:05:00 passes and one at
        // 12:05:00.001 is refused. There is no lower limit, as the newest head may be old.
        if (delivered.head.publishedAt > trustedNow + Duration(kHeadPublishedAllowance)) {
            headStoreRefuse(RuleHeadStorageFailureKind::integrity);
        }
        // The temporary files go after the lock is released (declared first,
        // destroyed last).
        HeadStoreTempFiles temps(store);
        const RuleFolderLock lock(headStoreGuard(store), headStoreChildPath(store, kHeadStoreLockFileName));
        return acceptUnderLock(store, delivered, temps);
    });
}

}  // namespace nurv

// The files of the verified rule store: root check, safe join, names, the
// lock file, the stale temporary files, the scan and the bounded reads.

#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/store/rule_folder_files.h"
#include "rules/store/rule_storage_paths.h"
#include "rules/store/verified_rule_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace nurv {

namespace {

namespace fs = std::filesystem;

// The one way this code reports a store refusal; the kind tells callers whether the folder is
// unsafe, over a limit or holds names that cannot be interpreted.
[[noreturn]] void ruleStoreFilesRefuse(RuleStorageFailureKind kind) { throw RuleStorageFailure(kind); }

[[noreturn]] void ruleStoreFilesSystemError(const char* what, const fs::path& path) {
    // An errno of 0 would make an error code that means success, so EIO takes its place.
    throw fs::filesystem_error(what, path, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

// Upper-case digits do not match, which is why names from the folder are lower-cased before they
// reach the patterns.
bool ruleStoreFilesHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "<revision>_<12 hex>" + suffix at `pos`: the revision, or nothing.
std::optional<std::int64_t> ruleStoreFilesRevisionAndHash(std::string_view name, std::size_t pos,
                                                          std::string_view suffix, std::string* hashPrefix) {
    std::size_t digits = 0;
    while (pos + digits < name.size() && name[pos + digits] >= '0' && name[pos + digits] <= '9') ++digits;
    // Testing for zero digits first keeps name[pos] within the text. Ten digits at most, so
    // 9999999999 still fits the 64-bit sum below, and no leading zero, so a revision has one
    // spelling: 7 matches, 07 does not.
    if (digits == 0 || digits > 10 || name[pos] == '0') return std::nullopt;
    std::int64_t revision = 0;
    for (std::size_t i = 0; i < digits; ++i) revision = revision * 10 + (name[pos + i] - '0');
    pos += digits;
    if (pos >= name.size() || name[pos] != '_') return std::nullopt;
    ++pos;
    if (name.size() < pos + 12) return std::nullopt;
    for (std::size_t i = 0; i < 12; ++i) {
        if (!ruleStoreFilesHex(name[pos + i])) return std::nullopt;
    }
    // The rest of the name must equal the suffix exactly, so a longer hash or trailing text is no
    // match. The hash prefix is handed out only after this last test, leaving the caller's string
    // untouched on failure.
    if (name.substr(pos + 12) != suffix) return std::nullopt;
    if (hashPrefix != nullptr) *hashPrefix = std::string(name.substr(pos, 12));
    return revision;
}

bool ruleStoreFilesPositiveDecimal(std::string_view text) {
    if (text.empty() || text[0] < '1' || text[0] > '9') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Lower-casing is for matching only; listings keep the entry's path in its original spelling.
std::string ruleStoreFilesEntryName(const fs::path& path) { return toLowerText(path.filename().string()); }

// Looks at the entry itself without following a link, so a symbolic link to a regular file gives
// false, as does a missing file or a failed lookup.
bool ruleStoreFilesIsRegular(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_regular_file(status);
}

}  // namespace

void verifyRuleStoreRoot(const VerifiedRuleStore& store) {
    if (!isSafeRuleStorageRoot(store.folder)) ruleStoreFilesRefuse(RuleStorageFailureKind::unsafeRoot);
}

fs::path ruleStoreChildPath(const VerifiedRuleStore& store, std::string_view name) {
    std::string text = store.folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    text += name;
    const fs::path child(text);
    // The length covers folder, slash and name together, in bytes of the path text. Temporary
    // names are longer than final ones, so a folder can have room for a final name and still be
    // refused for its temporary one.
    if (text.size() > kRuleStoreChildPathMaxLength || name.find('/') != std::string_view::npos ||
        normalizeRulePathHere(child.parent_path().string()) != normalizeRulePathHere(store.folder.string())) {
        ruleStoreFilesRefuse(RuleStorageFailureKind::unsafeRoot);
    }
    return child;
}

std::string verifiedRulePackageFileName(std::int64_t revision, std::string_view contentSha256) {
    // The name carries just the first 12 characters of the digest, so it identifies a file but
    // does not prove its content. matchPackageFileName has to accept what is built here.
    return "verified_rule_" + std::to_string(revision) + "_" + std::string(contentSha256.substr(0, 12)) + ".json";
}

std::string verifiedRuleCommitFileName(std::int64_t revision, std::string_view contentSha256) {
    return "verified_rule_commit_" + std::to_string(revision) + "_" + std::string(contentSha256.substr(0, 12)) +
           ".json";
}

fs::path ruleStoreTempPath(const VerifiedRuleStore& store, std::string_view finalName) {
    const std::int64_t micros = store.clock->now().microsSinceEpoch();
    // Clock values of zero or below become 1, because matchRuleTempFileName accepts positive
    // decimals alone; a name with 0 or a minus sign would not be recognised for clean-up.
    return ruleStoreChildPath(store, "." + std::string(finalName) + "." + std::to_string(::getpid()) + "." +
                                         std::to_string(micros > 0 ? micros : 1) + ".tmp");
}

std::optional<std::int64_t> matchPackageFileName(std::string_view name, std::string* hashPrefix) {
    constexpr std::string_view kPrefix = "verified_rule_";
    // A marker name also starts with this prefix, but it continues with "commit_" where a digit is
    // required. It therefore gives nothing here and is left to matchCommitFileName.
    if (!name.starts_with(kPrefix)) return std::nullopt;
    return ruleStoreFilesRevisionAndHash(name, kPrefix.size(), ".json", hashPrefix);
}

std::optional<std::int64_t> matchCommitFileName(std::string_view name, std::string* hashPrefix) {
    constexpr std::string_view kPrefix = "verified_rule_commit_";
    if (!name.starts_with(kPrefix)) return std::nullopt;
    return ruleStoreFilesRevisionAndHash(name, kPrefix.size(), ".json", hashPrefix);
}

bool matchRuleTempFileName(std::string_view name) {
    // "." + a package or marker name + ".json." + pid + "." + micros + ".tmp"
    if (!name.starts_with(".") || !name.ends_with(".tmp")) return false;
    // Five characters go: the leading dot and ".tmp". For
    // ".verified_rule_7_0123456789ab.json.42.1000.tmp" this leaves the final name, 42 and 1000,
    // which are then split off from the right because the final name contains a dot itself.
    const std::string_view inner = name.substr(1, name.size() - 5);
    const std::size_t microsDot = inner.rfind('.');
    // A dot at position 0 is refused as well, since the search below starts one place before it
    // and would wrap around.
    if (microsDot == std::string_view::npos || microsDot == 0) return false;
    const std::size_t pidDot = inner.rfind('.', microsDot - 1);
    if (pidDot == std::string_view::npos) return false;
    if (!ruleStoreFilesPositiveDecimal(inner.substr(microsDot + 1)) ||
        !ruleStoreFilesPositiveDecimal(inner.substr(pidDot + 1, microsDot - pidDot - 1))) {
        return false;
    }
    const std::string_view finalName = inner.substr(0, pidDot);
    return matchCommitFileName(finalName).has_value() || matchPackageFileName(finalName).has_value();
}

RuleFolderGuard verifiedRuleStoreGuard(const VerifiedRuleStore& store) {
    // The guard keeps a reference to the store, so the store must outlive it. Refusals other than
    // a conflict are reported as unsafeRoot.
    return RuleFolderGuard{store.folder, [&store] { verifyRuleStoreRoot(store); },
                           [](RuleFolderRefusal refusal) {
                               return std::make_exception_ptr(RuleStorageFailure(
                                   refusal == RuleFolderRefusal::conflict ? RuleStorageFailureKind::conflict
                                                                          : RuleStorageFailureKind::unsafeRoot));
                           },
                           [](std::string_view name) { return matchRuleTempFileName(name); }};
}

RuleStoreLock::RuleStoreLock(const VerifiedRuleStore& store)
    : lock_(verifiedRuleStoreGuard(store), ruleStoreChildPath(store, kRuleStoreLockFileName)) {}

void removeStaleRuleTempFiles(const VerifiedRuleStore& store) {
    std::vector<fs::path> entries;
    // Paths are collected before anything is deleted, because removing entries during a directory
    // iteration leaves it unspecified whether they still appear. The limit bounds the list for an
    // overfull folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(store.folder)) {
        entries.push_back(entry.path());
        if (entries.size() > kRuleStoreMaxListedEntries) ruleStoreFilesRefuse(RuleStorageFailureKind::capacity);
    }
    for (const fs::path& path : entries) {
        const std::string name = ruleStoreFilesEntryName(path);
        if (matchRuleTempFileName(name)) {
            // A directory or link under a temporary name is refused, not removed.
            if (!ruleStoreFilesIsRegular(path)) ruleStoreFilesRefuse(RuleStorageFailureKind::unsafeRoot);
            // Deletion looks at the name alone, not at the process id in it, so this belongs
            // inside the store lock, where no other writer's temporary file can be in use.
            fs::remove(path);
        } else if (name.starts_with(".verified_rule_") && name.ends_with(".tmp")) {
            // The name resembles a temporary file but does not fit the pattern, so it is neither
            // deleted nor passed over. The lock file has "s" instead of "_" after ".verified_rule"
            // and does not come here.
            ruleStoreFilesRefuse(RuleStorageFailureKind::degraded);
        }
    }
}

RuleStoreListing scanVerifiedRuleFolder(const VerifiedRuleStore& store) {
    RuleStoreListing listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(store.folder)) {
        // Unrelated files and the lock file count towards the entry and byte limits too. Entries
        // arrive in no particular order, so the lists are not sorted by revision.
        if (++listing.entries > kRuleStoreMaxEntries) ruleStoreFilesRefuse(RuleStorageFailureKind::capacity);
        // is_regular_file follows links, hence the separate link test.
        if (!entry.is_regular_file() || entry.is_symlink()) ruleStoreFilesRefuse(RuleStorageFailureKind::unsafeRoot);
        listing.totalBytes += entry.file_size();
        if (listing.totalBytes > kRuleStoreMaxTotalBytes) ruleStoreFilesRefuse(RuleStorageFailureKind::capacity);
        const std::string name = ruleStoreFilesEntryName(entry.path());
        std::string prefix;
        if (const auto revision = matchPackageFileName(name, &prefix)) {
            if (listing.packages.size() >= kRuleStoreMaxPackageFiles) {
                ruleStoreFilesRefuse(RuleStorageFailureKind::capacity);
            }
            listing.packages.push_back({entry.path(), *revision, prefix});
        } else if (const auto commitRevision = matchCommitFileName(name, &prefix)) {
            if (listing.commits.size() >= kRuleStoreMaxCommitFiles) {
                ruleStoreFilesRefuse(RuleStorageFailureKind::capacity);
            }
            listing.commits.push_back({entry.path(), *commitRevision, prefix});
        } else if (name.starts_with("verified_rule_") && name.ends_with(".json")) {
            ruleStoreFilesRefuse(RuleStorageFailureKind::degraded);
        }
    }
    return listing;
}

std::optional<std::string> readBoundedFile(const fs::path& file, std::size_t limit) {
    if (!ruleStoreFilesIsRegular(file)) return std::nullopt;
    // O_NOFOLLOW makes the open fail if the file was replaced by a link after the check above;
    // that raises an error instead of giving nothing.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) ruleStoreFilesSystemError("Cannot open a rule store file", file);
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        ::close(fd);
        ruleStoreFilesSystemError("Cannot read a rule store file", file);
    }
    const auto length = static_cast<std::uintmax_t>(before.st_size);
    if (before.st_size < 1 || length > limit) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the length shows a file that grew meanwhile.
    std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it repeats
    // until the buffer is full or the file ends.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ruleStoreFilesSystemError("Cannot read a rule store file", file);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    struct stat after {};
    const bool statAgain = ::fstat(fd, &after) == 0;
    ::close(fd);
    if (!statAgain) ruleStoreFilesSystemError("Cannot read a rule store file", file);
    // For a file of 100 bytes the buffer holds 101: growth gives 101 and truncation fewer than
    // 100, and both are refused. The second size also shows a change made after the last read.
    if (got != length || after.st_size != before.st_size) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

// Gives nothing for content that is absent, malformed or not verifiable, while file-system errors
// from the read pass through. After the signature check the root is tested again on success and
// failure, so an unsafe folder raises instead of looking like a bad file.
std::optional<VerifiedRulePackage> readVerifiedPackageFile(const VerifiedRuleStore& store, const fs::path& file) {
    const std::optional<std::string> bytes = readBoundedFile(file, kSignedRulePackageMaxBytes);
    if (!bytes) return std::nullopt;
    std::optional<SignedRulePackage> parsed;
    try {
        parsed = parseSignedRulePackage(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<VerifiedRulePackage> verified;
    try {
        verified = verifySignedRulePackage(*parsed, store.packageKeyring);
    } catch (const std::exception&) {
        verifyRuleStoreRoot(store);
        return std::nullopt;
    }
    verifyRuleStoreRoot(store);
    return verified;
}

std::optional<VerifiedRuleCommit> readCommitMarkerFile(const fs::path& file) {
    const std::optional<std::string> bytes = readBoundedFile(file, kRuleStoreCommitMarkerMaxBytes);
    if (!bytes || !isValidUtf8(*bytes)) return std::nullopt;
    try {
        const std::optional<Json> value = tryParseJson(*bytes);
        // The text must equal its own canonical encoding byte for byte, so a marker with the right
        // values but other spacing or member order is refused. One record thus has one accepted
        // text, the one the commit writes.
        if (!value || !value->is_object() || encodeSignedRuleCanonicalJson(*value) != *bytes) return std::nullopt;
        return parseVerifiedRuleCommit(*value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nurv

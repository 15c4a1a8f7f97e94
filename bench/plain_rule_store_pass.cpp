/*
 * Reads a folder of signed rule packages and their commit files and returns the longest unbroken
 * chain starting at revision 1. Under a file lock, the folder is listed, each package is checked
 * alone (canonical text, signature, digests) and parsed into structs, and the commit texts are
 * loaded. Then the revisions are walked in order, each one tied to its predecessor and its commit.
 * Parsing helpers throw on malformed input, and the pass catches that, so a bad file shortens the
 * result instead of failing the call. A separate digest covers only what the rules mean.
 */
#include "plain_rule_store_pass.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>

namespace nurv::bench {

namespace {

using PlainJson = nlohmann::json;  // keys held sorted, as the canonical form writes them

// Paths by revision, not contents. Two files with the same revision but different hashes share one
// slot, and the one listed last stays.
struct PlainRuleFiles {
    std::map<std::int64_t, std::string> packages;
    std::map<std::int64_t, std::string> commits;
};

std::string plainReadFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened reads as empty text, which then fails to parse and is refused
    // like any malformed file.
    if (fd < 0) return bytes;
    char buffer[16384];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// "<prefix><revision>_<12 hex>.json": the revision, or 0.
std::int64_t plainRevisionOf(const std::string& name, const std::string& prefix) {
    // The shortest possible tail is 19 characters: one digit, an underscore, 12 hex digits and
    // ".json".
    if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 19) return 0;
    long long revision = 0;
    char hash[13] = {};
    int end = 0;
    // The %n is not counted in the result, so 2 means the revision and the hash were read. If
    // ".json" does not follow, end stays 0 and the length test below refuses the name.
    if (std::sscanf(name.c_str() + prefix.size(), "%lld_%12[0-9a-f].json%n", &revision, hash, &end) != 2) return 0;
    // The match must reach the end of the name: "verified_rule_7_0123456789ab.json" has 14 + 19 =
    // 33 characters and passes, while the same name with ".tmp" after it does not.
    if (prefix.size() + static_cast<std::size_t>(end) != name.size()) return 0;
    return revision;
}

PlainRuleFiles plainListFolder(const std::filesystem::path& folder) {
    PlainRuleFiles files;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only entries listed as regular files count; subfolders and symbolic links are passed
        // over.
        if (entry->d_type != DT_REG) continue;
        // A commit's name also starts with the package prefix, but there the number scan would
        // meet "commit" and give 0, so no name can land in both maps. A revision of 0 counts as no
        // match.
        if (const std::int64_t revision = plainRevisionOf(name, "verified_rule_commit_")) {
            files.commits[revision] = (folder / name).string();
        } else if (const std::int64_t packageRevision = plainRevisionOf(name, "verified_rule_")) {
            files.packages[packageRevision] = (folder / name).string();
        }
    }
    ::closedir(dir);
    return files;
}

// The hex is lowercase, and digests are compared as strings, so a stored digest in uppercase would
// not match.
std::string plainSha256Hex(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// "yyyy-MM-ddTHH:mm:ss.zzzZ" as milliseconds since the epoch.
std::int64_t plainInstantMs(const PlainJson& value) {
    const std::string text = value.get<std::string>();
    std::tm parts{};
    int millis = 0;
    // All seven numbers must be read, otherwise this throws and the package or commit being read
    // is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis) != 7) {
        throw std::invalid_argument("timestamp");
    }
    // struct tm counts years from 1900 and months from 0. timegm takes the parts as UTC whatever
    // the machine's time zone: "1970-01-02T00:00:01.250Z" gives 86401 * 1000 + 250 = 86401250.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&parts)) * 1000 + millis;
}

// The inverse of plainInstantMs for instants from 1970 on: 86401250 splits into 86401 seconds and
// 250 milliseconds. An absent instant becomes JSON null, so its key stays in the encoded document.
PlainJson plainInstantJson(const std::optional<std::int64_t>& ms) {
    if (!ms) return nullptr;
    const std::time_t seconds = static_cast<std::time_t>(*ms / 1000);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(*ms % 1000));
    return text;
}

// Null means absent. A missing key is different: the callers fetch with at(), which throws, so the
// whole package is refused.
std::optional<std::int64_t> plainOptionalInt(const PlainJson& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<std::int64_t>();
}

std::optional<std::int64_t> plainOptionalInstantMs(const PlainJson& value) {
    if (value.is_null()) return std::nullopt;
    return plainInstantMs(value);
}

// Every field is required: at() throws on a missing key and get on a wrong type. The instants are
// only converted here, not compared with the clock.
PlainRuleSnapshot plainSnapshot(const PlainJson& payload) {
    PlainRuleSnapshot snapshot;
    snapshot.snapshotId = payload.at("snapshot_id").get<std::string>();
    snapshot.revision = payload.at("ruleset_revision").get<std::int64_t>();
    snapshot.schemaVersion = payload.at("schema_version").get<std::int64_t>();
    snapshot.evaluatorMinVersion = payload.at("evaluator_min_version").get<std::int64_t>();
    snapshot.evaluatorMaxVersion = payload.at("evaluator_max_version").get<std::int64_t>();
    snapshot.publishedAtMs = plainInstantMs(payload.at("published_at"));
    snapshot.effectiveAtMs = plainInstantMs(payload.at("effective_at"));
    snapshot.staleAtMs = plainInstantMs(payload.at("stale_at"));
    snapshot.expiresAtMs = plainInstantMs(payload.at("expires_at"));
    snapshot.previousRevision = plainOptionalInt(payload.at("previous_revision"));
    snapshot.rollbackOf = plainOptionalInt(payload.at("rollback_of"));
    snapshot.authorId = payload.at("author_id").get<std::string>();
    snapshot.reviewerId = payload.at("reviewer_id").get<std::string>();
    snapshot.reason = payload.at("reason").get<std::string>();
    for (const PlainJson& item : payload.at("rules")) {
        PlainRule rule;
        rule.id = item.at("id").get<std::string>();
        rule.title = item.at("title").get<std::string>();
        rule.description = item.at("description").get<std::string>();
        rule.domain = item.at("domain").get<std::string>();
        rule.action = item.at("action").get<std::string>();
        rule.priority = item.at("priority").get<std::int64_t>();
        rule.effect = item.at("effect").get<std::string>();
        const PlainJson& condition = item.at("condition");
        rule.condition.roles = condition.at("roles").get<std::vector<std::string>>();
        rule.condition.statuses = condition.at("statuses").get<std::vector<std::string>>();
        rule.condition.pointIds = condition.at("point_ids").get<std::vector<std::string>>();
        rule.condition.requiredPermissions = condition.at("required_permissions").get<std::vector<std::string>>();
        rule.enabled = item.at("enabled").get<bool>();
        rule.validFromMs = plainOptionalInstantMs(item.at("valid_from"));
        rule.validUntilMs = plainOptionalInstantMs(item.at("valid_until"));
        rule.knowledgeArticleIds = item.at("knowledge_article_ids").get<std::vector<std::string>>();
        snapshot.rules.push_back(std::move(rule));
    }
    return snapshot;
}

// The package of one file, or nothing when its text is not canonical, a
// digest or the signature does not hold.
std::optional<PlainRulePackage> plainPackage(const std::string& text, const unsigned char* publicKey) {
    const PlainJson envelope = PlainJson::parse(text);
    // The library writes keys sorted, without spaces and once each, so a text in any other form
    // fails to round-trip: {"b":1, "a":2} comes back as {"a":2,"b":1}. The byte cutting below
    // relies on this.
    if (envelope.dump() != text) return std::nullopt;
    const std::string& signatureHex = envelope.at("signature").get_ref<const std::string&>();
    // The signature covers the envelope without its signature member. Sorted keys put that member
    // last, so cutting the tail and closing the brace restores the signed text:
    // {"a":1,"signature":"ab"} becomes {"a":1}. A new top-level key that sorts after "signature"
    // would break this cut.
    const std::string tail = ",\"signature\":\"" + signatureHex + "\"}";
    const std::string message =
        "NURV_SIGNED_RULE_PACKAGE_SIGNATURE_V1\n" + text.substr(0, text.size() - tail.size()) + "}";
    unsigned char signature[crypto_sign_BYTES];
    if (sodium_hex2bin(signature, sizeof signature, signatureHex.data(), signatureHex.size(), nullptr, nullptr,
                       nullptr) != 0 ||
        crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                    publicKey) != 0) {
        return std::nullopt;
    }
    PlainRulePackage package;
    package.contentSha256 = envelope.at("content_sha256").get<std::string>();
    const PlainJson& payload = envelope.at("payload");
    // The content digest covers the payload alone. The envelope digest below covers the whole text
    // encoded once more as a JSON string, so its quotes and escapes are hashed too; hashing the
    // raw file bytes would give another value. Each digest has its own prefix line, which keeps
    // one kind from standing in for another.
    if (plainSha256Hex("NURV_RULE_SNAPSHOT_V1\n" + payload.dump()) != package.contentSha256) return std::nullopt;
    package.envelopeSha256 = plainSha256Hex("NURV_SIGNED_RULE_PACKAGE_EXACT_ENVELOPE_V1\n" + PlainJson(text).dump());
    // Null leaves this unset, which the chain walk requires of the first package and refuses in
    // later ones.
    if (!envelope.at("previous_envelope_sha256").is_null()) {
        package.previousEnvelopeSha256 = envelope.at("previous_envelope_sha256").get<std::string>();
    }
    package.keyId = envelope.at("key_id").get<std::string>();
    package.snapshot = plainSnapshot(payload);
    // The revision is written both in the envelope and in the payload, and the two must agree.
    if (envelope.at("ruleset_revision").get<std::int64_t>() != package.snapshot.revision) return std::nullopt;
    return package;
}

// The commit file's text is canonical and names exactly this package.
bool plainCommitMatches(const std::string& text, const PlainRulePackage& package) {
    const PlainJson commit = PlainJson::parse(text);
    if (commit.dump() != text) return false;
    const PlainJson& previous = commit.at("previous_envelope_sha256");
    const std::optional<std::string> previousEnvelope =
        previous.is_null() ? std::nullopt : std::optional<std::string>(previous.get<std::string>());
    const PlainRuleSnapshot& snapshot = package.snapshot;
    // A differing value or type gives false, while a missing key throws; the caller ends the chain
    // on both. The envelope digest ties the commit to one exact package text, not just to a
    // revision number.
    return commit.at("format") == "nurv.verified_rule_commit.v1" && commit.at("revision") == snapshot.revision &&
           commit.at("snapshot_id") == snapshot.snapshotId && commit.at("product") == "nurv_stable" &&
           commit.at("channel") == "stable" && commit.at("schema_version") == snapshot.schemaVersion &&
           commit.at("evaluator_min_version") == snapshot.evaluatorMinVersion &&
           commit.at("evaluator_max_version") == snapshot.evaluatorMaxVersion &&
           commit.at("content_sha256") == package.contentSha256 &&
           commit.at("envelope_sha256") == package.envelopeSha256 &&
           previousEnvelope == package.previousEnvelopeSha256 && commit.at("key_id") == package.keyId;
}

}  // namespace

// The public key must point to crypto_sign_PUBLICKEYBYTES bytes. An empty result can mean a lock
// that was not obtained as well as a folder without a valid first revision.
std::vector<PlainRulePackage> plainRuleStorePass(const std::filesystem::path& folder, const unsigned char* publicKey) {
    std::vector<PlainRulePackage> accepted;
    // The lock file is created when missing and left in place afterwards; the folder itself must
    // already exist.
    const int lock = ::open((folder / ".verified_rules.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return accepted;
    // Does not wait: if another holder has the lock, the pass returns empty at once. The lock is
    // held until the walk is done and binds only those that take it too.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return accepted;
    }
    const PlainRuleFiles files = plainListFolder(folder);
    std::map<std::int64_t, PlainRulePackage> packages;
    std::map<std::int64_t, std::string> commits;
    for (const auto& [revision, path] : files.packages) {
        // The try sits inside the loop so that one bad file costs its own revision, not the
        // reading of the others.
        try {
            if (std::optional<PlainRulePackage> package = plainPackage(plainReadFile(path), publicKey)) {
                // The revision in the file name must be the signed one, so a copy of revision 3
                // renamed to 5 is dropped.
                if (package->snapshot.revision == revision) packages.emplace(revision, std::move(*package));
            }
        } catch (const std::exception&) {
            // A file that does not read as a package is left out.
        }
    }
    for (const auto& [revision, path] : files.commits) commits.emplace(revision, plainReadFile(path));
    std::set<std::string> snapshotIds;
    // There is no upper bound; the first gap ends the walk. With packages 1, 2 and 4 and commits 1
    // to 4, revisions 1 and 2 are accepted and 4 is never reached.
    for (std::int64_t revision = 1;; ++revision) {
        const auto package = packages.find(revision);
        const auto commit = commits.find(revision);
        if (package == packages.end() || commit == commits.end()) break;
        const PlainRulePackage& candidate = package->second;
        const bool first = accepted.empty();
        // The first package must name no predecessor at all. Each later one must name both the
        // revision just before it and the envelope digest of the last accepted package; an unset
        // value compares unequal and ends the chain.
        if (first ? candidate.snapshot.previousRevision || candidate.previousEnvelopeSha256
                  : candidate.snapshot.previousRevision != revision - 1 ||
                        candidate.previousEnvelopeSha256 != accepted.back().envelopeSha256) {
            break;
        }
        // The insert reports false for a snapshot id already used earlier in the chain, which ends
        // it even under a new revision.
        if (!snapshotIds.insert(candidate.snapshot.snapshotId).second) break;
        try {
            if (!plainCommitMatches(commit->second, candidate)) break;
        } catch (const std::exception&) {
            break;
        }
        accepted.push_back(candidate);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return accepted;
}

// Revision, snapshot id, author, reason and the snapshot's own times are left out, so two
// revisions with the same rules and version bounds give the same digest.
std::string plainRuleSemanticSha256(const PlainRuleSnapshot& snapshot) {
    // Made an array explicitly so that a snapshot without rules encodes as [] and not as null.
    PlainJson rules = PlainJson::array();
    for (const PlainRule& rule : snapshot.rules) {
        // Lists of name and value pairs become objects, whose keys are sorted on encoding, so the
        // order written here does not matter. The order of the rules and of the strings in their
        // lists does: swapping two rules changes the digest.
        rules.push_back({{"action", rule.action},
                         {"condition",
                          {{"point_ids", rule.condition.pointIds},
                           {"required_permissions", rule.condition.requiredPermissions},
                           {"roles", rule.condition.roles},
                           {"statuses", rule.condition.statuses}}},
                         {"description", rule.description},
                         {"domain", rule.domain},
                         {"effect", rule.effect},
                         {"enabled", rule.enabled},
                         {"id", rule.id},
                         {"knowledge_article_ids", rule.knowledgeArticleIds},
                         {"priority", rule.priority},
                         {"title", rule.title},
                         {"valid_from", plainInstantJson(rule.validFromMs)},
                         {"valid_until", plainInstantJson(rule.validUntilMs)}});
    }
    const PlainJson document = {{"evaluator_max_version", snapshot.evaluatorMaxVersion},
                                {"evaluator_min_version", snapshot.evaluatorMinVersion},
                                {"rules", std::move(rules)},
                                {"schema_version", snapshot.schemaVersion}};
    return plainSha256Hex("NURV_RULE_SEMANTIC_V1\n" + document.dump());
}

}  // namespace nurv::bench

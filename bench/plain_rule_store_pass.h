#pragma once
// The plain peer of the verified rule store's pass: the folder locked and
// listed, every package and commit file read, each text's canonical form
// tested by encoding it again, the content and envelope digests, the
// signature, the chain of previous envelopes and each commit matched to its
// package, and the snapshot's fields read into plain structs, with the JSON
// library, libsodium and POSIX calls alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nurv::bench {

struct PlainRuleCondition {
    std::vector<std::string> roles;
    std::vector<std::string> statuses;
    std::vector<std::string> pointIds;
    std::vector<std::string> requiredPermissions;
};

struct PlainRule {
    std::string id;
    std::string title;
    std::string description;
    std::string domain;
    std::string action;
    std::int64_t priority = 0;
    std::string effect;
    PlainRuleCondition condition;
    bool enabled = false;
    std::optional<std::int64_t> validFromMs;
    std::optional<std::int64_t> validUntilMs;
    std::vector<std::string> knowledgeArticleIds;
};

struct PlainRuleSnapshot {
    std::string snapshotId;
    std::int64_t revision = 0;
    std::int64_t schemaVersion = 0;
    std::int64_t evaluatorMinVersion = 0;
    std::int64_t evaluatorMaxVersion = 0;
    std::int64_t publishedAtMs = 0;
    std::int64_t effectiveAtMs = 0;
    std::int64_t staleAtMs = 0;
    std::int64_t expiresAtMs = 0;
    std::optional<std::int64_t> previousRevision;
    std::optional<std::int64_t> rollbackOf;
    std::string authorId;
    std::string reviewerId;
    std::string reason;
    std::vector<PlainRule> rules;
};

struct PlainRulePackage {
    PlainRuleSnapshot snapshot;
    std::string contentSha256;
    std::string envelopeSha256;
    std::optional<std::string> previousEnvelopeSha256;
    std::string keyId;
};

// The packages accepted from revision 1 on, up to the first revision whose
// package or commit file is missing, refused or out of the chain.
std::vector<PlainRulePackage> plainRuleStorePass(const std::filesystem::path& folder, const unsigned char* publicKey);

// The digest of the version bounds and the rules, as the pass's
// description of its head gives it.
std::string plainRuleSemanticSha256(const PlainRuleSnapshot& snapshot);

}  // namespace nurv::bench

#pragma once
// The signed distribution head: the server's statement of where the signed
// rule chain ends (the newest package by revision and hashes), bound to the
// one product, channel, environment and rule set this client serves and
// signed with Ed25519; and the head commit record the head store writes
// beside each accepted head to say it was written completely.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/errors/errors_rules.h"
#include "rules/package/signed_rule_package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr std::size_t kDistributionHeadMaxBytes = 8192;
inline constexpr const char* kDistributionHeadFormat = "nurv.signed_rule_distribution_head.v1";
inline constexpr const char* kDistributionHeadSigningDomain = "NURV_SIGNED_RULE_DISTRIBUTION_HEAD_SIGNATURE_V1";
inline constexpr const char* kDistributionHeadCommitFormat = "nurv.rule_distribution_head_commit.v1";
inline constexpr const char* kExpectedRuleEnvironment = "production";
inline constexpr const char* kExpectedRuleSetKey = "rental_repair_availability";
inline constexpr std::int64_t kDistributionMaxRevision = 1000000000;

struct DistributionHead {
    std::int64_t revision = 0;
    std::string snapshotId;
    std::string product;
    std::string channel;
    std::string environment;
    std::string rulesetKey;
    std::int64_t schemaVersion = 0;
    std::int64_t evaluatorMinVersion = 0;
    std::int64_t evaluatorMaxVersion = 0;
    std::string contentSha256;
    std::string semanticSha256;
    std::string packageEnvelopeSha256;
    std::optional<std::string> previousPackageEnvelopeSha256;
    Instant publishedAt;
    std::string keyId;
    std::string signature;
    std::string text;      // the exact document text
    std::string envelope;  // canonical text without "signature"
};

// A head whose binding and signature passed, with its envelope hash.
struct VerifiedDistributionHead {
    DistributionHead head;
    std::string envelopeSha256;
};

// Raises RuleHeadRejectedError; the first failing check decides.
DistributionHead parseDistributionHead(std::string_view bytes);
// Raises RuleHeadRejectedError with binding or signature.
VerifiedDistributionHead verifyDistributionHead(const DistributionHead& head, const PinnedRuleKeyring& keyring);

std::string headSignatureInput(const DistributionHead& head);
// The document text taken as one JSON string under
// "NURV_SIGNED_RULE_DISTRIBUTION_HEAD_ENVELOPE_V1".
std::string headEnvelopeSha256(std::string_view headText);

bool sameDistributionHead(const VerifiedDistributionHead& a, const VerifiedDistributionHead& b);
// True when the committed package the summary describes is the head's
// newest package.
bool summaryMatchesHead(const PackageEnvelopeSummary& summary, const VerifiedDistributionHead& head);

struct DistributionHeadCommit {
    std::int64_t revision = 0;
    std::string snapshotId;
    std::string headEnvelopeSha256;
    std::string packageEnvelopeSha256;
    std::string semanticSha256;
    std::string keyId;

    bool operator==(const DistributionHeadCommit& other) const = default;
};

// FormatError "Invalid distribution head commit.".
DistributionHeadCommit parseDistributionHeadCommit(const Json& value);
std::string encodeDistributionHeadCommit(const DistributionHeadCommit& commit);
DistributionHeadCommit commitForHead(const VerifiedDistributionHead& head);
bool commitMatchesHead(const DistributionHeadCommit& commit, const VerifiedDistributionHead& head);

}  // namespace nurv

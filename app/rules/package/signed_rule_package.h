#pragma once
// The signed rule package: one revision of the rule set, a rule snapshot in
// an Ed25519-signed envelope. Parsing checks the text in a fixed order and
// refuses with one RulePackageRejection; verification binds the product and
// channel and checks the signature under the pinned keyring. Only a
// VerifiedRulePackage enters the verified store.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "rules/snapshot/rule_snapshot.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr std::size_t kSignedRulePackageMaxBytes = 2097152;
inline constexpr std::size_t kSignedRulePackageMaxDepth = 64;
inline constexpr std::size_t kSignedRulePackageMaxValues = 200000;
inline constexpr const char* kSignedRulePackageFormat = "nurv.signed_rule_package.v1";
inline constexpr const char* kSignedRulePackageSigningDomain = "NURV_SIGNED_RULE_PACKAGE_SIGNATURE_V1";
inline constexpr const char* kExpectedRuleProduct = "nurv_stable";
inline constexpr const char* kExpectedRuleChannel = "stable";

struct SignedRulePackage {
    RuleSnapshot snapshot;
    std::string product;
    std::string channel;
    std::optional<std::string> previousEnvelopeSha256;
    std::string contentSha256;
    std::string keyId;
    std::string signatureHex;
    std::string text;          // the whole package text
    std::string unsignedText;  // canonical text without "signature"

    std::int64_t revision() const { return snapshot.ruleset_revision; }
};

// A package whose product, channel and signature passed verification, with
// its exact envelope hash (computed once).
struct VerifiedRulePackage {
    SignedRulePackage package;
    std::string envelopeSha256;

    std::int64_t revision() const { return package.revision(); }
};

struct PackageEnvelopeSummary {
    std::int64_t revision = 0;
    std::string snapshotId;
    std::string product;
    std::string channel;
    std::int64_t schemaVersion = 0;
    std::int64_t evaluatorMinVersion = 0;
    std::int64_t evaluatorMaxVersion = 0;
    std::string contentSha256;
    std::string semanticSha256;
    std::string envelopeSha256;
    std::optional<std::string> previousEnvelopeSha256;
    Instant publishedAt;
};

// Raises RulePackageRejectedError; any other failure propagates unchanged.
SignedRulePackage parseSignedRulePackage(std::string_view bytes);

// Raises RulePackageRejectedError with binding or signature.
VerifiedRulePackage verifySignedRulePackage(const SignedRulePackage& package, const PinnedRuleKeyring& keyring);

// "NURV_SIGNED_RULE_PACKAGE_SIGNATURE_V1" + "\n" + the unsigned text.
std::string packageSigningInput(const SignedRulePackage& package);

// The package text taken as one JSON string under
// "NURV_SIGNED_RULE_PACKAGE_EXACT_ENVELOPE_V1".
std::string rulePackageExactEnvelopeSha256(std::string_view packageText);
// "NURV_RULE_SEMANTIC_V1" over the version bounds and the rules.
std::string ruleSemanticSha256(const RuleSnapshot& snapshot);

PackageEnvelopeSummary packageEnvelopeSummary(const VerifiedRulePackage& verified);

// The walk of the decoded document: more than 200000 values or a depth
// above 64 is oversized.
void checkJsonShapeBounds(const Json& document);

}  // namespace nurv

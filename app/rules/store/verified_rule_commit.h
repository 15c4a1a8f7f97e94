#pragma once
// The commit marker of a verified rule package: the record that says the
// package of one revision was completely written and verified.

#include "core/base/json.h"
#include "rules/package/signed_rule_package.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kVerifiedRuleCommitFormat = "nurv.verified_rule_commit.v1";

struct VerifiedRuleCommit {
    std::int64_t revision = 0;
    std::string snapshotId;
    std::string product;
    std::string channel;
    std::int64_t schemaVersion = 0;
    std::int64_t evaluatorMinVersion = 0;
    std::int64_t evaluatorMaxVersion = 0;
    std::string contentSha256;
    std::string envelopeSha256;
    std::optional<std::string> previousEnvelopeSha256;
    std::string keyId;

    // The eleven values other than the format.
    bool operator==(const VerifiedRuleCommit& other) const = default;
};

// The twelve members checked in their order; FormatError "Invalid verified
// rule commit marker." otherwise.
VerifiedRuleCommit parseVerifiedRuleCommit(const Json& object);
Json verifiedRuleCommitToJson(const VerifiedRuleCommit& commit);
VerifiedRuleCommit verifiedRuleCommitForPackage(const VerifiedRulePackage& verified);
bool commitMatchesPackage(const VerifiedRuleCommit& commit, const VerifiedRulePackage& verified);

}  // namespace nurv

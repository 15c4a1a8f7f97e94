#pragma once
// The signed distribution page: the packages of one answer (revision and
// hashes each, in chain order), the query it answers, the head it belongs
// to, whether it reaches that head, and a validity window of at most 900 s.

#include "core/base/instant.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "core/errors/errors_rules.h"
#include "rules/distribution/distribution_head.h"
#include "rules/distribution/distribution_query.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::size_t kDistributionPageMaxBytes = 65536;
inline constexpr std::size_t kDistributionPageMaxItems = 16;
inline constexpr const char* kDistributionPageFormat = "nurv.signed_rule_distribution_page.v1";
inline constexpr const char* kDistributionPageSigningDomain = "NURV_SIGNED_RULE_DISTRIBUTION_PAGE_SIGNATURE_V1";

struct DistributionPageItem {
    std::int64_t revision = 0;
    std::string contentSha256;
    std::string envelopeSha256;
};

struct DistributionPage {
    std::string product;
    std::string channel;
    std::string environment;
    std::string rulesetKey;
    std::string requestId;
    std::int64_t queryAfterRevision = 0;
    std::optional<std::string> queryAfterEnvelopeSha256;
    std::int64_t queryEvaluatorVersion = 0;
    std::int64_t queryLimit = 0;
    std::string headClaimSha256;
    std::vector<DistributionPageItem> items;
    bool isLastPage = false;
    Instant issuedAt;
    Instant expiresAt;
    std::string keyId;
    std::string signature;
    std::string envelope;  // canonical text without "signature"
};

struct VerifiedDistributionPage {
    DistributionPage page;
};

// ArgumentError "Invalid distribution page item." for an item that breaks
// its rules.
DistributionPageItem parseDistributionPageItem(const Json& value);

// Raises RulePageRejectedError; the first failing check decides.
DistributionPage parseDistributionPage(std::string_view bytes);
// Raises RulePageRejectedError with binding, notCurrent or signature, or
// ArgumentError naming trustedNow for a time that is not UTC.
VerifiedDistributionPage verifyDistributionPage(const VerifiedDistributionHead& head, const DistributionPage& page,
                                                const RuleDistributionQuery& query, Instant evaluationTime,
                                                const PinnedRuleKeyring& keyring);

std::string pageSignatureInput(const DistributionPage& page);

}  // namespace nurv

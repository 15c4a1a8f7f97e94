#pragma once
// The canonical JSON of signed rule documents and their domain-separated
// SHA-256 digests, with the text forms every signed document shares.

#include "core/base/json.h"

#include <string>
#include <string_view>

namespace nurv {

// Domain tags of the digests.
inline constexpr const char* kRuleSnapshotDomain = "NURV_RULE_SNAPSHOT_V1";
inline constexpr const char* kSignedRulePackageEnvelopeDomain = "NURV_SIGNED_RULE_PACKAGE_EXACT_ENVELOPE_V1";
inline constexpr const char* kVerifiedRuleEnvelopeLineageDomain = "NURV_VERIFIED_RULE_ENVELOPE_LINEAGE_V1";
inline constexpr const char* kRuleSemanticDomain = "NURV_RULE_SEMANTIC_V1";
inline constexpr const char* kSignedRuleDistributionHeadEnvelopeDomain =
    "NURV_SIGNED_RULE_DISTRIBUTION_HEAD_ENVELOPE_V1";
inline constexpr const char* kSettingsProfileDomain = "nurv.settings.profile.v1";
inline constexpr const char* kSettingsDeliveryDomain = "nurv.settings.delivery.v1";

// The canonical copy of a decoded value: keys sorted by UTF-16 code units,
// lists in order; NaN, the infinities and -0.0 refused (FormatError).
Json canonicalizeSignedRuleJsonValue(const Json& value);
// The canonical text of the value's canonical copy.
std::string encodeSignedRuleCanonicalJson(const Json& value);

// The lower-case hexadecimal SHA-256 of domain + "\n" + the canonical text of
// the value. A domain that is blank or holds CR or LF is refused with the
// FormatError "Hash domain must be one non-empty line." before anything is
// hashed.
std::string domainSeparatedSha256(std::string_view domain, const Json& value);

// The shared text forms, each matched against the whole text.
bool isDigestText(std::string_view text);          // 64 lower-case hex digits
bool isRuleIdentifierText(std::string_view text);  // [a-z][a-z0-9_.-]{2,63}
bool isRuleUuidText(std::string_view text);        // versions 1-5, variant 8-b
bool isSignatureText(std::string_view text);       // 128 lower-case hex digits
bool isStatusWordText(std::string_view text);      // [a-z][a-z0-9_]{0,63}

// Equal lengths and then every character, without stopping at the first
// difference: how identities that bind a signed document are compared.
bool sameTextFixedTime(std::string_view a, std::string_view b);

// A code unit below U+0020 or U+007F.
bool hasUnsafeRuleCharacter(std::string_view text);

}  // namespace nurv

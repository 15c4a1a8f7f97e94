/*
 * Parses, checks and compares signed distribution heads, and builds and reads the small commit
 * record that goes with each. A head takes two steps: parseDistributionHead checks form and values
 * and keeps both the exact text and the canonical text without the signature, then
 * verifyDistributionHead checks the binding and the signature and adds the envelope hash. A parsed
 * head is unproven until the second step has returned a VerifiedDistributionHead, the type that
 * the comparisons and commitForHead take. Failures in a head surface as RuleHeadRejectedError,
 * failures in a commit record as FormatError.
 */
#include "rules/distribution/distribution_head.h"

#include "rules/canonical/signed_rule_json.h"
#include "rules/distribution/signed_distribution_document.h"

#include <exception>
#include <vector>

namespace nurv {

namespace {

// The names a head document must have. The parent hash is among them even for revision 1, where
// its value is null, so an absent parent is stated and not merely left out.
const std::vector<std::string> kDistributionHeadMembers = {"algorithm",
                                                           "channel",
                                                           "content_sha256",
                                                           "environment",
                                                           "evaluator_max_version",
                                                           "evaluator_min_version",
                                                           "format",
                                                           "hash_algorithm",
                                                           "key_id",
                                                           "package_envelope_sha256",
                                                           "previous_package_envelope_sha256",
                                                           "product",
                                                           "published_at",
                                                           "revision",
                                                           "ruleset_key",
                                                           "schema_version",
                                                           "semantic_sha256",
                                                           "signature",
                                                           "snapshot_id"};

const std::vector<std::string> kDistributionHeadCommitMembers = {
    "format",   "head_envelope_sha256", "key_id",     "package_envelope_sha256",
    "revision", "semantic_sha256",      "snapshot_id"};

// The ArgumentError raised here stays inside: parseDistributionHead catches it and reports a
// binding rejection, so the message texts don't reach its callers.
[[noreturn]] void headValuesRefuse(const char* message) { throw ArgumentError(message); }

const char* const kHeadValuesMessage = "Invalid signed distribution head values.";

// The lookup with at() relies on the member name check done beforehand; the type test keeps a
// number or null from raising the JSON library's own error.
std::string headText(const Json& document, const char* name) {
    const Json& value = document.at(name);
    if (!value.is_string()) headValuesRefuse(kHeadValuesMessage);
    return value.get<std::string>();
}

std::int64_t headInteger(const Json& document, const char* name) {
    const std::optional<std::int64_t> value = jsonInteger(document.at(name));
    if (!value) headValuesRefuse(kHeadValuesMessage);
    return *value;
}

// Checks the values after they have been read, so types are settled and just ranges, text forms
// and the relations between fields remain. The schema version has a lower bound of 1, and the
// evaluator range may be a single version, such as 3 to 3, but not reversed.
void validateDistributionHeadValues(const DistributionHead& head) {
    const bool values = head.revision >= 1 && head.revision <= kDistributionMaxRevision &&
                        isRuleUuidText(head.snapshotId) && isRuleIdentifierText(head.product) &&
                        isRuleIdentifierText(head.channel) && isRuleIdentifierText(head.environment) &&
                        isRuleIdentifierText(head.rulesetKey) && head.schemaVersion >= 1 &&
                        head.evaluatorMinVersion >= 1 && head.evaluatorMaxVersion >= head.evaluatorMinVersion &&
                        isDigestText(head.contentSha256) && isDigestText(head.semanticSha256) &&
                        isDigestText(head.packageEnvelopeSha256) && isRuleIdentifierText(head.keyId) &&
                        isSignatureText(head.signature) && head.publishedAt.isUtc();
    if (!values) headValuesRefuse(kHeadValuesMessage);
    // The revision is at least 1 here, so this test and the next cover both cases: revision 1 must
    // have no parent and any later one must name its parent by digest. Revision 2 with a null
    // parent is refused, as is revision 1 with a digest.
    if (head.revision == 1 && head.previousPackageEnvelopeSha256) {
        headValuesRefuse("First distribution head has no parent.");
    }
    if (head.revision > 1 &&
        (!head.previousPackageEnvelopeSha256 || !isDigestText(*head.previousPackageEnvelopeSha256))) {
        headValuesRefuse("Distribution head parent is invalid.");
    }
}

// Fills the signed fields in turn and ends with the value checks, so a head that comes back from
// here has passed them. The text and envelope fields are still empty at that point;
// parseDistributionHead sets them.
DistributionHead readDistributionHeadValues(const Json& document) {
    DistributionHead head;
    head.revision = headInteger(document, "revision");
    head.snapshotId = headText(document, "snapshot_id");
    head.product = headText(document, "product");
    head.channel = headText(document, "channel");
    head.environment = headText(document, "environment");
    head.rulesetKey = headText(document, "ruleset_key");
    head.schemaVersion = headInteger(document, "schema_version");
    head.evaluatorMinVersion = headInteger(document, "evaluator_min_version");
    head.evaluatorMaxVersion = headInteger(document, "evaluator_max_version");
    head.contentSha256 = headText(document, "content_sha256");
    head.semanticSha256 = headText(document, "semantic_sha256");
    head.packageEnvelopeSha256 = headText(document, "package_envelope_sha256");
    const Json& previous = document.at("previous_package_envelope_sha256");
    // Null leaves the optional empty, which the checks below accept for revision 1 alone. A
    // number, object or other type is refused here instead of being taken for "no parent".
    if (previous.is_string()) {
        head.previousPackageEnvelopeSha256 = previous.get<std::string>();
    } else if (!previous.is_null()) {
        headValuesRefuse("Distribution head parent is invalid.");
    }
    head.keyId = headText(document, "key_id");
    head.signature = headText(document, "signature");
    head.publishedAt = parseExactUtcText(document.at("published_at"));
    validateDistributionHeadValues(head);
    return head;
}

[[noreturn]] void commitRefuse() { throw FormatError("Invalid distribution head commit."); }

// The type is tested first because get_ref throws on a value that isn't a string. The form test is
// passed in, so one function serves ids, digests and identifiers.
std::string commitText(const Json& object, const char* name, bool (*form)(std::string_view)) {
    const Json& value = object.at(name);
    if (!value.is_string() || !form(value.get_ref<const std::string&>())) commitRefuse();
    return value.get<std::string>();
}

}  // namespace

// The document parser applies the size limit, the member names and the format. A value that fails
// later is reported as a binding rejection, whatever field it was in.
DistributionHead parseDistributionHead(std::string_view bytes) {
    const Json document = parseSignedDistributionDocument<RuleHeadRejectedError, RuleHeadRejection>(
        bytes, {kDistributionHeadMaxBytes, 128, 8}, kDistributionHeadMembers, kDistributionHeadFormat);
    DistributionHead head;
    try {
        head = readDistributionHeadValues(document);
    } catch (const ArgumentError&) {
        throw RuleHeadRejectedError(RuleHeadRejection::binding);
    }
    // Both texts are kept because they serve different checks: the exact text is what the envelope
    // hash covers and what the store writes to disk, while the canonical text is what the
    // signature covers.
    head.text = std::string(bytes);
    head.envelope = unsignedCanonicalText(document);
    return head;
}

// The signing domain and a line feed come before the canonical text, so a signature made over
// another kind of document under another domain doesn't fit a head. The signature itself can't be
// part of what it signs, which is why the envelope leaves it out.
std::string headSignatureInput(const DistributionHead& head) {
    return std::string(kDistributionHeadSigningDomain) + "\n" + head.envelope;
}

// The hash covers the whole text, signature included, so two heads with equal fields but different
// signatures have different envelope hashes.
std::string headEnvelopeSha256(std::string_view headText) {
    return domainSeparatedSha256(kSignedRuleDistributionHeadEnvelopeDomain, Json(std::string(headText)));
}

// The binding is tested before the signature: a correctly signed head for another product,
// channel, environment or rule set is still refused, with the code binding.
VerifiedDistributionHead verifyDistributionHead(const DistributionHead& head, const PinnedRuleKeyring& keyring) {
    // Every comparison runs to its end, so none tells where a binding differs.
    const bool product = sameTextFixedTime(head.product, kExpectedRuleProduct);
    const bool channel = sameTextFixedTime(head.channel, kExpectedRuleChannel);
    const bool environment = sameTextFixedTime(head.environment, kExpectedRuleEnvironment);
    const bool rulesetKey = sameTextFixedTime(head.rulesetKey, kExpectedRuleSetKey);
    if (!product || !channel || !environment || !rulesetKey) throw RuleHeadRejectedError(RuleHeadRejection::binding);
    // Starts as false and goes back to false on any standard exception, so a failure inside the
    // verification counts as a bad signature and can't be taken for a pass.
    bool verified = false;
    try {
        verified = verifyEd25519Signature(keyring, head.keyId, headSignatureInput(head), head.signature);
    } catch (const std::exception&) {
        verified = false;
    }
    if (!verified) throw RuleHeadRejectedError(RuleHeadRejection::signature);
    // The hash is taken from the received text, not from a new encoding of the fields.
    return VerifiedDistributionHead{head, headEnvelopeSha256(head.text)};
}

// Signature and text aren't compared on their own, as the envelope hash at the end stands for
// them. Both times must be UTC before their texts are compared, so a head with another kind of
// time equals nothing, not even itself.
bool sameDistributionHead(const VerifiedDistributionHead& left, const VerifiedDistributionHead& right) {
    const DistributionHead& a = left.head;
    const DistributionHead& b = right.head;
    return a.revision == b.revision && a.snapshotId == b.snapshotId && a.product == b.product &&
           a.channel == b.channel && a.environment == b.environment && a.rulesetKey == b.rulesetKey &&
           a.schemaVersion == b.schemaVersion && a.evaluatorMinVersion == b.evaluatorMinVersion &&
           a.evaluatorMaxVersion == b.evaluatorMaxVersion && a.contentSha256 == b.contentSha256 &&
           a.semanticSha256 == b.semanticSha256 && a.packageEnvelopeSha256 == b.packageEnvelopeSha256 &&
           a.previousPackageEnvelopeSha256 == b.previousPackageEnvelopeSha256 && a.keyId == b.keyId &&
           a.publishedAt.isUtc() && b.publishedAt.isUtc() && a.publishedAt.toIso8601() == b.publishedAt.toIso8601() &&
           left.envelopeSha256 == right.envelopeSha256;
}

// Compares the fields that a package summary and a head have in common. The summary's own envelope
// hash must be the package hash the head names, and its parent hash must be the head's parent
// hash; for a first revision both are empty and count as equal.
bool summaryMatchesHead(const PackageEnvelopeSummary& summary, const VerifiedDistributionHead& verified) {
    const DistributionHead& head = verified.head;
    return summary.revision == head.revision && summary.snapshotId == head.snapshotId &&
           summary.product == head.product && summary.channel == head.channel &&
           summary.schemaVersion == head.schemaVersion && summary.evaluatorMinVersion == head.evaluatorMinVersion &&
           summary.evaluatorMaxVersion == head.evaluatorMaxVersion && summary.contentSha256 == head.contentSha256 &&
           summary.semanticSha256 == head.semanticSha256 && summary.envelopeSha256 == head.packageEnvelopeSha256 &&
           summary.previousEnvelopeSha256 == head.previousPackageEnvelopeSha256 &&
           summary.publishedAt == head.publishedAt;
}

// The names are checked before any lookup, then each value is checked against its own form. A
// revision of 0 or below is refused, so 0 stays free to mean "nothing committed" in the head
// store.
DistributionHeadCommit parseDistributionHeadCommit(const Json& value) {
    if (!hasExactMemberNames(value, kDistributionHeadCommitMembers)) commitRefuse();
    if (value.at("format") != kDistributionHeadCommitFormat) commitRefuse();
    DistributionHeadCommit commit;
    const std::optional<std::int64_t> revision = jsonInteger(value.at("revision"));
    if (!revision || *revision <= 0) commitRefuse();
    commit.revision = *revision;
    commit.snapshotId = commitText(value, "snapshot_id", isRuleUuidText);
    commit.headEnvelopeSha256 = commitText(value, "head_envelope_sha256", isDigestText);
    commit.packageEnvelopeSha256 = commitText(value, "package_envelope_sha256", isDigestText);
    commit.semanticSha256 = commitText(value, "semantic_sha256", isDigestText);
    commit.keyId = commitText(value, "key_id", isRuleIdentifierText);
    return commit;
}

// The encoding has to be canonical because the head store encodes a record again after reading it
// and refuses the file unless the bytes are identical.
std::string encodeDistributionHeadCommit(const DistributionHeadCommit& commit) {
    return encodeSignedRuleCanonicalJson(Json{{"format", kDistributionHeadCommitFormat},
                                              {"head_envelope_sha256", commit.headEnvelopeSha256},
                                              {"key_id", commit.keyId},
                                              {"package_envelope_sha256", commit.packageEnvelopeSha256},
                                              {"revision", commit.revision},
                                              {"semantic_sha256", commit.semanticSha256},
                                              {"snapshot_id", commit.snapshotId}});
}

// The values follow the order of the struct's declaration. Several are plain strings, so two
// swapped hashes would still compile; keep this list and the struct in step.
DistributionHeadCommit commitForHead(const VerifiedDistributionHead& verified) {
    const DistributionHead& head = verified.head;
    return DistributionHeadCommit{head.revision,           head.snapshotId,
                                  verified.envelopeSha256, head.packageEnvelopeSha256,
                                  head.semanticSha256,     head.keyId};
}

// Builds the commit the head should have and compares whole records, so a field added to the
// struct and to commitForHead is compared here too.
bool commitMatchesHead(const DistributionHeadCommit& commit, const VerifiedDistributionHead& head) {
    return commit == commitForHead(head);
}

}  // namespace nurv

/*
 * Turns envelope bytes into a SignedRulePackage and, after a signature check, into a
 * VerifiedRulePackage. Parsing goes through size, encoding, JSON, shape, member names, canonical
 * form and field forms before it hashes the payload, builds the snapshot and compares it with the
 * numbers repeated in the envelope. It does not check the signature, but it stores the unsigned
 * text that verification later signs off against the keyring. The semantic hash and the summary
 * are derived from the finished snapshot. No state is kept between calls.
 */
#include "rules/package/signed_rule_package.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_rules.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/snapshot/rule_snapshot_document.h"
#include "rules/snapshot/rule_snapshot_validation.h"

#include <exception>
#include <utility>
#include <vector>

namespace nurv {

namespace {

const std::vector<std::string> kSignedRulePackageMembers = {"algorithm",
                                                            "channel",
                                                            "content_sha256",
                                                            "evaluator_max_version",
                                                            "evaluator_min_version",
                                                            "format",
                                                            "hash_algorithm",
                                                            "key_id",
                                                            "payload",
                                                            "previous_envelope_sha256",
                                                            "product",
                                                            "ruleset_revision",
                                                            "schema_version",
                                                            "signature"};

[[noreturn]] void signedPackageRefuse(RulePackageRejection code) { throw RulePackageRejectedError(code); }

// Equal sizes plus every listed name present leave no room for an extra member, so 14 names in 14
// members is an exact match. The later at() calls rely on this having passed.
bool signedPackageHasExactMembers(const Json& object) {
    if (object.size() != kSignedRulePackageMembers.size()) return false;
    for (const std::string& name : kSignedRulePackageMembers) {
        if (!object.contains(name)) return false;
    }
    return true;
}

// The argument checks name the argument and the text's length, never the
// text.
void requireSignedRuleIdentifier(const std::string& value, const char* name) {
    if (!isRuleIdentifierText(value)) {
        throw ArgumentError(std::string(name) + " is not a signed rule identifier (length " +
                            std::to_string(value.size()) + ").");
    }
}

// Throws ArgumentError rather than a package rejection; parseSignedRulePackage translates it.
void requireKeyIdAndSignatureHex(const std::string& keyId, const std::string& signatureHex) {
    requireSignedRuleIdentifier(keyId, "keyId");
    if (!isSignatureText(signatureHex)) {
        throw ArgumentError("signatureHex is not 128 lower-case hex digits (length " +
                            std::to_string(signatureHex.size()) + ").");
    }
}

std::string signedPackageString(const Json& object, const char* name) {
    const Json& value = object.at(name);
    if (!value.is_string()) signedPackageRefuse(RulePackageRejection::incompatible);
    return value.get<std::string>();
}

std::int64_t signedPackageInteger(const Json& object, const char* name) {
    const Json& value = object.at(name);
    if (!value.is_number_integer()) signedPackageRefuse(RulePackageRejection::incompatible);
    // The JSON library stores non-negative numbers as unsigned, and its conversion to int64 does
    // not check the range: 9223372036854775808 would turn into a negative number. INT64_MAX itself
    // still passes.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        signedPackageRefuse(RulePackageRejection::incompatible);
    }
    return value.get<std::int64_t>();
}

Json signedPackageDecode(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error&) {
        signedPackageRefuse(RulePackageRejection::malformedJson);
    }
}

// Encodes the decoded document again and compares bytes. Extra whitespace fails here, and so does
// a repeated member name, because decoding keeps one of the two and the new text comes out
// shorter. A document the encoder refuses counts as not canonical.
bool signedPackageIsCanonical(const Json& object, std::string_view text) {
    try {
        return encodeSignedRuleCanonicalJson(object) == text;
    } catch (const std::exception&) {
        return false;
    }
}

// A failure to read the payload and a failed validation both become incompatible, so the caller
// cannot tell them apart.
RuleSnapshot signedPackageSnapshot(const Json& payload) {
    try {
        RuleSnapshot snapshot = parseRuleSnapshotPayload(payload);
        validateRuleSnapshot(snapshot);
        return snapshot;
    } catch (const std::exception&) {
        signedPackageRefuse(RulePackageRejection::incompatible);
    }
}

// The canonical text without "signature". That member sorts last, so in
// the canonical text it is the tail `,"signature":"<hex>"}`; cutting the
// tail gives the same text as encoding the document without it.
std::string signedPackageUnsignedText(const Json& document, const std::string& text, const std::string& signatureHex) {
    // With a 128-digit signature the tail is 144 characters. It includes the closing brace, which
    // is therefore put back after the cut: `{...,"schema_version":1,"signature":"ab..."}` becomes
    // `{...,"schema_version":1}`.
    const std::string tail = ",\"signature\":\"" + signatureHex + "\"}";
    if (document.rbegin().key() == "signature" && text.ends_with(tail)) {
        return text.substr(0, text.size() - tail.size()) + "}";
    }
    // Reached when the signature is not the last member or the text ends differently; a copy is
    // encoded without it, leaving the caller's document whole.
    Json unsignedDocument = document;
    unsignedDocument.erase("signature");
    return encodeSignedRuleCanonicalJson(unsignedDocument);
}

}  // namespace

void checkJsonShapeBounds(const Json& document) {
    // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack here.
    // The entries point into the document, which must not change during the walk.
    std::vector<std::pair<std::size_t, const Json*>> work{{0, &document}};
    std::size_t taken = 0;
    while (!work.empty()) {
        // The pair is copied out before pop_back, since a reference to the last entry would
        // dangle.
        const auto [depth, value] = work.back();
        work.pop_back();
        // Containers count as values too, member names do not. The root has depth 0, so
        // `{"a":[1,2]}` takes 4 values and reaches depth 2. Depth 64 and the 200000th value still
        // pass.
        if (++taken > kSignedRulePackageMaxValues || depth > kSignedRulePackageMaxDepth) {
            signedPackageRefuse(RulePackageRejection::oversized);
        }
        if (value->is_object() || value->is_array()) {
            for (const Json& child : *value) work.emplace_back(depth + 1, &child);
        } else if (value->is_binary() || value->is_discarded()) {
            signedPackageRefuse(RulePackageRejection::incompatible);
        }
    }
}

SignedRulePackage parseSignedRulePackage(std::string_view bytes) {
    if (bytes.size() > kSignedRulePackageMaxBytes) signedPackageRefuse(RulePackageRejection::oversized);
    if (!isValidUtf8(bytes)) signedPackageRefuse(RulePackageRejection::malformedUtf8);
    const Json document = signedPackageDecode(bytes);
    if (!document.is_object()) signedPackageRefuse(RulePackageRejection::incompatible);
    // The bounds are checked before the document is encoded for the canonical comparison, so an
    // oversized one is refused without that work.
    checkJsonShapeBounds(document);
    if (!signedPackageHasExactMembers(document)) signedPackageRefuse(RulePackageRejection::incompatible);
    if (!signedPackageIsCanonical(document, bytes)) signedPackageRefuse(RulePackageRejection::nonCanonical);

    // A member of another type simply compares unequal to the text, so these three need no type
    // check of their own.
    if (document.at("format") != kSignedRulePackageFormat || document.at("hash_algorithm") != "sha256" ||
        document.at("algorithm") != "ed25519") {
        signedPackageRefuse(RulePackageRejection::incompatible);
    }
    SignedRulePackage package;
    package.product = signedPackageString(document, "product");
    package.channel = signedPackageString(document, "channel");
    package.contentSha256 = signedPackageString(document, "content_sha256");
    package.keyId = signedPackageString(document, "key_id");
    package.signatureHex = signedPackageString(document, "signature");
    if (!isDigestText(package.contentSha256)) signedPackageRefuse(RulePackageRejection::incompatible);
    // The helpers report bad arguments, but here the values come from the package, so the error
    // becomes a rejection.
    try {
        requireSignedRuleIdentifier(package.product, "product");
        requireSignedRuleIdentifier(package.channel, "channel");
        requireKeyIdAndSignatureHex(package.keyId, package.signatureHex);
    } catch (const ArgumentError&) {
        signedPackageRefuse(RulePackageRejection::incompatible);
    }
    const Json& payload = document.at("payload");
    if (!payload.is_object()) signedPackageRefuse(RulePackageRejection::incompatible);
    // Null means no previous envelope and leaves the optional empty; any other value must be a
    // string.
    const Json& previous = document.at("previous_envelope_sha256");
    if (!previous.is_null() && !previous.is_string()) signedPackageRefuse(RulePackageRejection::incompatible);
    const std::int64_t schemaVersion = signedPackageInteger(document, "schema_version");
    const std::int64_t evaluatorMin = signedPackageInteger(document, "evaluator_min_version");
    const std::int64_t evaluatorMax = signedPackageInteger(document, "evaluator_max_version");
    const std::int64_t revision = signedPackageInteger(document, "ruleset_revision");

    // The payload's canonical text serves both the content digest and the
    // normal-form comparison; it is written once.
    const std::string payloadText = encodeSignedRuleCanonicalJson(payload);
    // The digest covers the domain, a newline and the payload text. Comparing it before the
    // snapshot is built makes an altered payload an integrity refusal, even if it would also fail
    // validation.
    if (!sameTextFixedTime(sha256HexOfText(std::string(kRuleSnapshotDomain) + "\n" + payloadText),
                           package.contentSha256)) {
        signedPackageRefuse(RulePackageRejection::integrity);
    }
    package.snapshot = signedPackageSnapshot(payload);
    // Writing the snapshot back must give the same text that was hashed. A payload value that the
    // snapshot lost or changed on the way would otherwise be covered by the digest yet missing
    // from what is evaluated.
    if (encodeSignedRuleCanonicalJson(ruleSnapshotToJson(package.snapshot)) != payloadText) {
        signedPackageRefuse(RulePackageRejection::binding);
    }
    // The envelope repeats these four numbers outside the payload. An envelope with revision 7
    // around a snapshot with revision 8 is refused, so either copy can be read afterwards.
    if (schemaVersion != package.snapshot.schema_version || evaluatorMin != package.snapshot.evaluator_min_version ||
        evaluatorMax != package.snapshot.evaluator_max_version || revision != package.snapshot.ruleset_revision) {
        signedPackageRefuse(RulePackageRejection::binding);
    }
    if (previous.is_string()) package.previousEnvelopeSha256 = previous.get<std::string>();
    // Just std::invalid_argument is read as a binding refusal; other exceptions pass through to
    // the caller.
    try {
        checkPreviousEnvelopeBinding(package.snapshot, package.previousEnvelopeSha256);
    } catch (const std::invalid_argument&) {
        signedPackageRefuse(RulePackageRejection::binding);
    }
    package.text = std::string(bytes);
    package.unsignedText = signedPackageUnsignedText(document, package.text, package.signatureHex);
    return package;
}

std::string packageSigningInput(const SignedRulePackage& package) {
    return std::string(kSignedRulePackageSigningDomain) + "\n" + package.unsignedText;
}

VerifiedRulePackage verifySignedRulePackage(const SignedRulePackage& package, const PinnedRuleKeyring& keyring) {
    // This concerns the program's own constants, not the package, hence ArgumentError instead of a
    // rejection.
    if (!isRuleIdentifierText(kExpectedRuleProduct) || !isRuleIdentifierText(kExpectedRuleChannel)) {
        throw ArgumentError("The expected rule product or channel is not a signed rule identifier.");
    }
    // Both comparisons finish before the branch, so a wrong product does not skip the channel
    // comparison.
    const bool productMatches = sameTextFixedTime(package.product, kExpectedRuleProduct);
    const bool channelMatches = sameTextFixedTime(package.channel, kExpectedRuleChannel);
    if (!productMatches || !channelMatches) signedPackageRefuse(RulePackageRejection::binding);
    // Starts as false and is set only by the verification's own result; an exception from it ends
    // in the same signature refusal as a plain mismatch.
    bool verified = false;
    try {
        verified = verifyEd25519Signature(keyring, package.keyId, packageSigningInput(package), package.signatureHex);
    } catch (const std::exception&) {
        verified = false;
    }
    if (!verified) signedPackageRefuse(RulePackageRejection::signature);
    return VerifiedRulePackage{package, rulePackageExactEnvelopeSha256(package.text)};
}

// The hash covers the whole text, signature included, so the same content under another signature
// has another envelope hash.
std::string rulePackageExactEnvelopeSha256(std::string_view packageText) {
    return domainSeparatedSha256(kSignedRulePackageEnvelopeDomain, Json(std::string(packageText)));
}

// Revision, snapshot id and publication time are left out, so revisions 7 and 8 with equal rules,
// version bounds and schema version share this hash. The rules enter in snapshot order, so
// reordering them changes it.
std::string ruleSemanticSha256(const RuleSnapshot& snapshot) {
    Json rules = Json::array();
    for (const RuleItem& rule : snapshot.rules) rules.push_back(ruleItemToJson(rule));
    return domainSeparatedSha256(kRuleSemanticDomain, Json{{"evaluator_max_version", snapshot.evaluator_max_version},
                                                           {"evaluator_min_version", snapshot.evaluator_min_version},
                                                           {"rules", std::move(rules)},
                                                           {"schema_version", snapshot.schema_version}});
}

PackageEnvelopeSummary packageEnvelopeSummary(const VerifiedRulePackage& verified) {
    const SignedRulePackage& package = verified.package;
    const RuleSnapshot& snapshot = package.snapshot;
    // The values are matched to the struct's members by position. Several neighbours are strings
    // or integers, so a swapped pair would still compile; keep this order in step with the
    // declaration.
    return PackageEnvelopeSummary{snapshot.ruleset_revision,
                                  snapshot.snapshot_id,
                                  package.product,
                                  package.channel,
                                  snapshot.schema_version,
                                  snapshot.evaluator_min_version,
                                  snapshot.evaluator_max_version,
                                  package.contentSha256,
                                  ruleSemanticSha256(snapshot),
                                  verified.envelopeSha256,
                                  package.previousEnvelopeSha256,
                                  snapshot.published_at};
}

}  // namespace nurv

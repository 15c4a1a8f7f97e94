/*
 * Reads consent documents and challenges in two styles that report failure differently. The
 * contract readers demand an exact set of keys and raise format errors, while the pilot readers
 * look members up leniently, normalise text and raise coded problems. The claim reader also keeps
 * the whole challenge as canonical JSON with its digest. Two time formatters close the file: one
 * converts to UTC first and the other refuses anything that is not UTC.
 */
#include "commands/consent/consent_records.h"

#include "commands/fields/contract_field_rules.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "commands/staging/pilot_coded_readers.h"
#include "commands/wire/wire_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <cstdio>
#include <set>

namespace nurv {

namespace {

// These limits count UTF-16 units, not bytes, so a character outside the basic plane counts as
// two.
constexpr std::size_t kConsentTokenMin = 40;
constexpr std::size_t kConsentTokenMax = 256;
constexpr std::size_t kConsentSigningKeyIdMax = 64;

// The set is matched exactly, and consentChallengeToJson writes the same thirteen names. A member
// added to one must be added to the other, or written challenges will no longer read back.
const std::vector<std::string_view>& consentChallengeMembers() {
    static const std::vector<std::string_view> members = {
        "challenge_id",        "token",           "signature_algorithm",    "signing_key_id",
        "organization_id",     "device_id",       "offline_actor_grant_id", "authorization_context_sha256",
        "consent_document_id", "consent_version", "consent_text_sha256",    "issued_at",
        "expires_at"};
    return members;
}

// A missing member and an explicit null look the same to callers, so both fail with the caller's
// own code. The result refers either to the static null or into `object`, so it must not outlive
// `object`.
const Json& consentMemberOrNull(const Json& object, std::string_view name) {
    static const Json null;
    const Json* member = findMember(object, name);
    return member != nullptr ? *member : null;
}

}  // namespace

// A value that is not a string is treated as empty and so fails the minimum of 1. Length is
// measured after trimming, and the trimmed text is returned: "  ab " gives "ab" with length 2.
// Callers should keep the result, not the raw member.
std::string requireBoundedIdentifier(const Json& value, std::string_view name, std::size_t maximum) {
    const std::string trimmed = value.is_string() ? trimText(value.get_ref<const std::string&>()) : std::string();
    const std::size_t length = utf16Length(trimmed);
    if (length < 1 || length > maximum) {
        raisePilotProblem("identifier_invalid",
                          std::string(name) + " length must be between 1 and " + std::to_string(maximum) + ".");
    }
    return trimmed;
}

// Surrounding space and upper case are accepted and normalised before the check, so "AB…" is
// returned as "ab…". The result can therefore be compared directly with a freshly computed digest.
// Missing or non-string members become empty text and are refused.
std::string requireLowercaseSha256(const Json& object, std::string_view name) {
    const Json& member = consentMemberOrNull(object, name);
    const std::string digest =
        member.is_string() ? toLowerText(trimText(member.get_ref<const std::string&>())) : std::string();
    if (!isLowerHexText(digest, 64))
        raisePilotProblem("sha256_invalid", std::string(name) + " is not a lowercase SHA-256 digest.");
    return digest;
}

// Identifiers are trimmed, but the text is taken exactly as it came because the digest covers
// every byte of it. Even one trimmed space would make the hash comparison fail.
ConsentDocument readProfileConsentDocument(const Json& object) {
    ConsentDocument document;
    document.documentId =
        requireBoundedIdentifier(consentMemberOrNull(object, "document_id"), "document_id", kConsentDocumentIdMax);
    document.version = requireBoundedIdentifier(consentMemberOrNull(object, "version"), "version", kConsentVersionMax);
    const Json& text = consentMemberOrNull(object, "text");
    // A member that is not a string counts as length 0 and is refused below, so the later read as
    // a string cannot meet another type.
    const std::size_t units = text.is_string() ? utf16Length(text.get_ref<const std::string&>()) : 0;
    if (units < 1 || units > kConsentTextMaxUnits)
        raisePilotProblem("consent_document_invalid", "Consent document text length is invalid.");
    document.text = text.get<std::string>();
    document.textSha256 = requireLowercaseSha256(object, "text_sha256");
    // Recomputing the digest ties the stated hash to this text; a document whose wording and hash
    // disagree is never returned.
    if (sha256HexOfText(document.text) != document.textSha256) {
        raisePilotProblem("consent_document_hash_mismatch", "Consent document SHA-256 does not match its UTF-8 text.");
    }
    return document;
}

// Field shapes are read first, then the rules that span or limit them are checked, so a wrong type
// is reported before a wrong length. The Ed25519 signature itself is not verified here; only the
// algorithm name is compared.
ConsentChallenge readConsentChallenge(const Json& value) {
    const Json object = readJsonObjectField(value, "consent challenge");
    // This must come before the reads below: they use at(), which throws the JSON library's own
    // error for a missing key.
    requireExactObjectKeys(object, consentChallengeMembers());
    ConsentChallenge challenge;
    challenge.challengeId = readLowercaseUuidField(object.at("challenge_id"), "challenge_id");
    challenge.token = readStringField(object.at("token"), "token");
    challenge.signatureAlgorithm = readStringField(object.at("signature_algorithm"), "signature_algorithm");
    challenge.signingKeyId = readStringField(object.at("signing_key_id"), "signing_key_id");
    challenge.organizationId = readLowercaseUuidField(object.at("organization_id"), "organization_id");
    challenge.deviceId = readLowercaseUuidField(object.at("device_id"), "device_id");
    challenge.offlineActorGrantId =
        readLowercaseUuidField(object.at("offline_actor_grant_id"), "offline_actor_grant_id");
    challenge.authorizationContextSha256 =
        readSha256HexField(object.at("authorization_context_sha256"), "authorization_context_sha256");
    challenge.consentDocumentId = readStringField(object.at("consent_document_id"), "consent_document_id");
    challenge.consentVersion = readStringField(object.at("consent_version"), "consent_version");
    challenge.consentTextSha256 = readSha256HexField(object.at("consent_text_sha256"), "consent_text_sha256");
    challenge.issuedAt = readUtcTimestampField(object.at("issued_at"), "issued_at");
    challenge.expiresAt = readUtcTimestampField(object.at("expires_at"), "expires_at");

    const std::size_t tokenLength = utf16Length(challenge.token);
    if (tokenLength < kConsentTokenMin || tokenLength > kConsentTokenMax)
        throwContractFormatError("token length must be 40..256");
    if (challenge.signatureAlgorithm != "ed25519") throwContractFormatError("signature_algorithm must be ed25519");
    const std::size_t keyIdLength = utf16Length(challenge.signingKeyId);
    if (keyIdLength < 1 || keyIdLength > kConsentSigningKeyIdMax) throwContractFormatError("signing_key_id is invalid");
    if (challenge.consentDocumentId.empty() || challenge.consentVersion.empty())
        throwContractFormatError("consent document identity is invalid");
    // Equal times are refused too, so an accepted challenge has a validity window longer than
    // zero.
    if (!(challenge.expiresAt > challenge.issuedAt))
        throwContractFormatError("challenge expires_at must be after issued_at");
    return challenge;
}

// Times are written again from their instants, so their text may differ from what was received
// even though the moment is the same. Compare or hash the received JSON where the exact text
// matters.
Json consentChallengeToJson(const ConsentChallenge& challenge) {
    Json object = Json::object();
    object["challenge_id"] = challenge.challengeId;
    object["token"] = challenge.token;
    object["signature_algorithm"] = challenge.signatureAlgorithm;
    object["signing_key_id"] = challenge.signingKeyId;
    object["organization_id"] = challenge.organizationId;
    object["device_id"] = challenge.deviceId;
    object["offline_actor_grant_id"] = challenge.offlineActorGrantId;
    object["authorization_context_sha256"] = challenge.authorizationContextSha256;
    object["consent_document_id"] = challenge.consentDocumentId;
    object["consent_version"] = challenge.consentVersion;
    object["consent_text_sha256"] = challenge.consentTextSha256;
    object["issued_at"] = formatUtcIsoTimestamp(challenge.issuedAt);
    object["expires_at"] = formatUtcIsoTimestamp(challenge.expiresAt);
    return object;
}

// Takes only the members a claim needs and does not refuse additional ones. Members it does not
// copy, such as the signature algorithm and signing key id, still survive inside challengeJson.
ConsentChallengeClaim readConsentChallengeClaim(const Json& object) {
    ConsentChallengeClaim claim;
    claim.challengeId = requireCanonicalUuid(consentMemberOrNull(object, "challenge_id"), "challenge_id");
    claim.organizationId = requireCanonicalUuid(consentMemberOrNull(object, "organization_id"), "organization_id");
    claim.deviceId = requireCanonicalUuid(consentMemberOrNull(object, "device_id"), "device_id");
    claim.offlineActorGrantId =
        requireCanonicalUuid(consentMemberOrNull(object, "offline_actor_grant_id"), "offline_actor_grant_id");
    claim.consentDocumentId = requireBoundedIdentifier(consentMemberOrNull(object, "consent_document_id"),
                                                       "consent_document_id", kConsentDocumentIdMax);
    claim.consentVersion =
        requireBoundedIdentifier(consentMemberOrNull(object, "consent_version"), "consent_version", kConsentVersionMax);
    claim.consentTextSha256 = requireLowercaseSha256(object, "consent_text_sha256");
    claim.issuedAt = readPilotUtcTimestamp(consentMemberOrNull(object, "issued_at"), "issued_at");
    claim.expiresAt = readPilotUtcTimestamp(consentMemberOrNull(object, "expires_at"), "expires_at");
    const Json& token = consentMemberOrNull(object, "token");
    // The type test must stand first: get_ref on a value that is not a string would throw the JSON
    // library's error instead of the coded problem.
    const bool tokenValid = token.is_string() && utf16Length(token.get_ref<const std::string&>()) >= kConsentTokenMin;
    if (!tokenValid || !(claim.expiresAt > claim.issuedAt))
        raisePilotProblem("consent_challenge_invalid", "Consent challenge token or validity window is invalid.");
    // The whole object is encoded, not just the fields read above, so a change to any member
    // changes the digest. The digest is taken over this very text, so the two must be kept
    // together.
    claim.challengeJson = encodePilotCanonicalJson(object);
    claim.challengeSha256 = sha256HexOfText(claim.challengeJson);
    return claim;
}

// The version is checked before the document and challenges are read, so another version fails
// with that message and not with one about its contents. One bad challenge refuses the whole
// result.
ConsentPrefetchResult readConsentPrefetchResult(const Json& value) {
    const Json object = readJsonObjectField(value, "consent prefetch");
    requireExactObjectKeys(object, {"schema_version", "document", "challenges", "server_time"});
    ConsentPrefetchResult result;
    result.schemaVersion = readIntegerField(object.at("schema_version"), "schema_version");
    if (result.schemaVersion != 1) throwContractFormatError("schema_version must be 1");
    result.document = readConsentDocument(object.at("document"));
    for (const Json& element : readJsonArrayField(object.at("challenges"), "challenges"))
        result.challenges.push_back(readConsentChallenge(element));
    result.serverTime = readUtcTimestampField(object.at("server_time"), "server_time");
    // insert reports false for an id already present, so a second challenge with the same id
    // refuses the result. An empty challenge list passes.
    std::set<std::string> seen;
    for (const ConsentChallenge& challenge : result.challenges) {
        if (!seen.insert(challenge.challengeId).second) throwContractFormatError("challenge_id must be unique");
    }
    return result;
}

// The fraction always has six digits, so 40 microseconds after 07:08:09 on 5 March 2024 gives
// "2024-03-05T07:08:09.000040Z". With four-digit years the texts have equal width and sort in time
// order.
std::string storedChallengeTimeText(const Instant& time) {
    const CalendarFields f = time.toUtc().fields();
    // Seven 32-bit numbers of at most 11 characters, seven separators and the final null need 85
    // bytes, so even extreme field values are not cut off.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.microsecond);
    return text;
}

std::string challengeSigningTimeText(const Instant& time) {
    // Unlike the function above, this one does not convert: a caller holding a local time gets an
    // error and must convert it first.
    if (!time.isUtc()) throw ArgumentError("value must be UTC");
    return formatServerUtcTimestamp(time);
}

}  // namespace nurv

/*
 * Decides on the device, without asking the server, whether a signed consent challenge may be
 * used. The build's key list becomes a map from key id to Ed25519 public key, and that map travels
 * inside the verifier passed to each check. Confirmation tests the document, then the challenge's
 * bindings, then the time, and last the signature over a text rebuilt from the challenge's fields.
 * A challenge that fails gives an empty result, whereas a time that is not UTC throws. Nothing is
 * kept between calls.
 */
#include "commands/consent/consent_verification.h"

#include "commands/fields/contract_field_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/net/profile_consent_build_settings.h"
#include "core/text/base64.h"

#include <exception>

namespace nurv {

namespace {

// Part of the signed bytes, newline included: a change of one character here makes existing
// signatures fail.
constexpr const char* kConsentSigningDomain = "nurv.profile_consent.challenge.signature.v3\n";
constexpr std::size_t kConsentKeyIdMax = 64;

}  // namespace

std::map<std::string, Ed25519PublicKey> loadProfileConsentVerifierKeys(const ProfileConsentBuildSettings& settings) {
    if (isBlank(settings.keyListJson)) return {};
    const std::optional<Json> list = tryParseJson(settings.keyListJson);
    if (!list || !list->is_object()) return {};
    std::map<std::string, Ed25519PublicKey> keys;
    try {
        for (const auto& [keyId, value] : list->items()) {
            // The lookup by signing key id is an exact match, so an id with outer spaces is
            // refused instead of trimmed.
            if (keyId.empty() || utf16Length(keyId) > kConsentKeyIdMax || trimText(keyId) != keyId ||
                !value.is_string()) {
                return {};
            }
            const std::string bytes = decodeBase64(trimText(value.get<std::string>()));
            // Padded base64 of 32 bytes is 44 characters; a key of another length drops the whole
            // list, including keys already read.
            if (bytes.size() != kEd25519PublicKeyBytes) return {};
            Ed25519PublicKey key{};
            for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(bytes[i]);
            keys.emplace(keyId, key);
        }
    } catch (const std::exception&) {
        // A key that does not decode: no keys at all.
        return {};
    }
    return keys;
}

ConsentSignatureVerifier buildPinnedConsentVerifier(const ProfileConsentBuildSettings& settings) {
    ConsentSignatureVerifier verifier;
    // The check member is left at its default, the real Ed25519 check, as the build supplies keys
    // alone.
    verifier.keys = loadProfileConsentVerifierKeys(settings);
    return verifier;
}

std::string consentChallengeSigningInput(const ConsentChallenge& challenge) {
    Json signedObject = Json::object();
    signedObject["format"] = "nurv.profile_consent_challenge.v3";
    signedObject["purpose"] = "client_profile";
    signedObject["challenge_id"] = challenge.challengeId;
    signedObject["organization_id"] = challenge.organizationId;
    signedObject["device_id"] = challenge.deviceId;
    signedObject["offline_actor_grant_id"] = challenge.offlineActorGrantId;
    signedObject["consent_document_id"] = challenge.consentDocumentId;
    signedObject["consent_version"] = challenge.consentVersion;
    signedObject["consent_text_sha256"] = challenge.consentTextSha256;
    signedObject["authorization_context_sha256"] = challenge.authorizationContextSha256;
    signedObject["issued_at"] = challengeSigningTimeText(challenge.issuedAt);
    signedObject["expires_at"] = challengeSigningTimeText(challenge.expiresAt);
    // Written as a constant, not copied from the challenge; the verification refuses other
    // algorithms before it builds this text.
    signedObject["signature_algorithm"] = "ed25519";
    signedObject["signing_key_id"] = challenge.signingKeyId;
    return std::string(kConsentSigningDomain) + encodeCanonicalJson(signedObject);
}

bool verifyConsentChallengeSignature(const ConsentSignatureVerifier& verifier, const ConsentChallenge& challenge) {
    const auto key = verifier.keys.find(challenge.signingKeyId);
    if (key == verifier.keys.end()) return false;
    if (challenge.signatureAlgorithm != "ed25519") return false;
    const std::string prefix = std::string(kProfileChallengeTokenPrefix) + challenge.challengeId + ".";
    if (!challenge.token.starts_with(prefix)) return false;
    const std::string signature = challenge.token.substr(prefix.size());
    // A 64-byte signature in hex. With a 36-character challenge id the whole token has 11 + 36 + 1
    // + 128 = 176 characters.
    if (!isLowerHexText(signature, 128)) return false;
    // Calling an empty std::function would throw, so a verifier without a check refuses instead.
    if (!verifier.check) return false;
    return verifier.check(key->second, consentChallengeSigningInput(challenge), signature);
}

std::optional<ConfirmedConsentChallenge> confirmConsentChallenge(
    const ConsentSignatureVerifier& verifier, const std::string& authorizationContextSha256,
    const ConsentChallenge& challenge, const Instant& confirmedAt, const std::string& deviceId,
    const ConsentDocumentRecord& document, const std::string& grantId, const std::string& organizationId) {
    if (!confirmedAt.isUtc()) throw ArgumentError("confirmedAt must be UTC");
    const bool wellFormed = document.documentId.size() <= kConsentDocumentIdMax &&
                            isConsentDocumentIdText(document.documentId) &&
                            document.version.size() <= kConsentVersionMax && isConsentVersionText(document.version);
    // The digest is computed again from the text, so the bindings below rest on the actual wording
    // and not on a digest that merely came with it.
    if (!wellFormed || sha256HexOfText(document.text) != document.textSha256) {
        return std::nullopt;
    }
    const bool bound = challenge.organizationId == organizationId && challenge.deviceId == deviceId &&
                       challenge.offlineActorGrantId == grantId &&
                       challenge.authorizationContextSha256 == authorizationContextSha256 &&
                       challenge.consentDocumentId == document.documentId &&
                       challenge.consentVersion == document.version &&
                       challenge.consentTextSha256 == document.textSha256;
    if (!bound) return std::nullopt;
    // With a window of 10:00:00 to 10:05:00, a time of exactly 10:05:00 passes and 10:05:00.001
    // does not.
    if (confirmedAt < challenge.issuedAt || confirmedAt > challenge.expiresAt) return std::nullopt;
    // The fields compared above are also in the signed text, so a challenge edited to match the
    // bindings still fails here.
    if (!verifyConsentChallengeSignature(verifier, challenge)) return std::nullopt;
    return ConfirmedConsentChallenge{challenge, document, confirmedAt};
}

}  // namespace nurv

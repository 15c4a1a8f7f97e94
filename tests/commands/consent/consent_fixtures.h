/*
 * Builds consent test data whose parts agree with each other: the document's digest goes into the
 * challenge, the challenge is signed with the fixed pair, and the verifier holds that pair's
 * public half under the key id the challenge names. The grant repeats the challenge's
 * organization, device, grant id and authorization context. A test that edits a challenge and
 * still wants a matching signature must sign after the edit, because the signature covers the
 * fields as they stand.
 */
#pragma once
// Consent material for the tests: a document, challenges signed with an
// Ed25519 pair drawn from a fixed seed, the verifier that knows its key,
// and a stored offline grant whose metadata allows consent records.

#include "commands/binding/offline_actor_grant.h"
#include "commands/consent/consent_records.h"
#include "commands/consent/consent_verification.h"
#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/sqlite/sqlite_database.h"
#include "pilot_database_fixture.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kConsentTestKeyId = "consent-test-1";
inline constexpr const char* kConsentTestDocumentId = "nurv.client_profile";
inline constexpr const char* kConsentTestVersion = "2026-01-01";
// The text is not ASCII, so its digest depends on the exact UTF-8 bytes.
inline constexpr const char* kConsentTestText = "Согласие на обработку данных профиля клиента.";

inline std::string consentTestContext() { return sha256HexOfText("authorization context"); }

// "77777777-7777-4777-8777-<n in 12 digits>".
inline std::string consentTestChallengeId(int n) {
    // The fixed part takes 24 characters and the number 12, so 36 and the closing zero fit; n = 1
    // ends in 000000000001. Digits alone keep the result a lowercase UUID.
    char text[64];
    std::snprintf(text, sizeof text, "77777777-7777-4777-8777-%012d", n);
    return text;
}

inline Json consentTestDocument(const std::string& version = kConsentTestVersion,
                                const std::string& text = kConsentTestText) {
    // The digest follows the given text, so a document with another text is still consistent; a
    // test that wants a mismatch edits text_sha256 afterwards.
    return Json::object({{"document_id", kConsentTestDocumentId},
                         {"version", version},
                         {"text", text},
                         {"text_sha256", sha256HexOfText(text)}});
}

// The pair of the fixed seed 0x01, 0x02, ... 0x20.
struct ConsentTestKeyPair {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    ConsentTestKeyPair() {
        // sodium_init returns 1 when the library is already set up, so only a negative result is a
        // failure. It has to run before the other libsodium calls.
        if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i + 1);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    }

    std::string signHex(const std::string& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // The length pointer may be null because a detached signature always fills
        // crypto_sign_BYTES, 64 bytes.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey.data());
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned char byte : signature) {
            // High half first: the byte 0xa7 becomes "a7", and 64 bytes become 128 lowercase
            // digits.
            hex.push_back(digits[byte >> 4]);
            hex.push_back(digits[byte & 15]);
        }
        return hex;
    }

    Ed25519PublicKey key() const {
        Ed25519PublicKey key{};
        std::copy(publicKey.begin(), publicKey.end(), key.begin());
        return key;
    }
};

inline const ConsentTestKeyPair& consentTestKeys() {
    // Built on the first call and shared afterwards; every caller sees the same pair.
    static const ConsentTestKeyPair keys;
    return keys;
}

inline ConsentSignatureVerifier consentTestVerifier() {
    ConsentSignatureVerifier verifier;
    verifier.keys.emplace(kConsentTestKeyId, consentTestKeys().key());
    return verifier;
}

// A challenge of the test organization, device and grant for the document,
// issued at `issuedAt` for two hours, its token signed.
inline Json consentTestChallenge(int n, const std::string& issuedAt = "2026-01-01T10:00:00Z",
                                 const std::string& expiresAt = "2026-01-01T12:00:00Z",
                                 const Json& document = consentTestDocument()) {
    Json object = Json::object();
    object["challenge_id"] = consentTestChallengeId(n);
    // The signature part is 128 zeros, the right length for the readers but not made with the key.
    // signConsentTestChallenge puts the real signature in its place.
    object["token"] =
        std::string(kProfileChallengeTokenPrefix) + consentTestChallengeId(n) + "." + std::string(128, '0');
    object["signature_algorithm"] = "ed25519";
    object["signing_key_id"] = kConsentTestKeyId;
    object["organization_id"] = kPilotOrg;
    object["device_id"] = kPilotDevice;
    object["offline_actor_grant_id"] = kPilotGrant;
    object["authorization_context_sha256"] = consentTestContext();
    // Taken from the document passed in, so a challenge for a second version is bound to that
    // version's text.
    object["consent_document_id"] = document.at("document_id");
    object["consent_version"] = document.at("version");
    object["consent_text_sha256"] = document.at("text_sha256");
    object["issued_at"] = issuedAt;
    object["expires_at"] = expiresAt;
    return object;
}

// Signs the challenge as it stands (its token's signature part replaced).
inline Json signConsentTestChallenge(Json object) {
    // The object must pass the strict reader, old token included, or this throws. The signature is
    // made before the new token is set and still verifies afterwards, so the signing input cannot
    // depend on the token's signature part.
    const ConsentChallenge challenge = readConsentChallenge(object);
    object["token"] = std::string(kProfileChallengeTokenPrefix) + challenge.challengeId + "." +
                      consentTestKeys().signHex(consentChallengeSigningInput(challenge));
    return object;
}

inline OfflineActorGrant consentTestGrant(std::vector<std::string> kinds = {"client.create.v3", "consent.record.v3"}) {
    OfflineActorGrant grant;
    grant.format = kOfflineActorGrantFormat;
    grant.grantId = kPilotGrant;
    grant.organizationId = kPilotOrg;
    grant.deviceId = kPilotDevice;
    grant.userId = kPilotUser;
    grant.pointId = kPilotPoint;
    grant.pointIds = {kPilotPoint};
    grant.role = "admin";
    grant.permissions = Json::object(
        {{"clients", Json::object({{"access", true}, {"create", true}, {"edit", true}, {"delete", false}})}});
    grant.permissionSnapshotSha256 = std::string(64, 'b');
    // Equal to the challenges' context; a challenge with another one is refused when it is stored.
    grant.authorizationContextSha256 = consentTestContext();
    grant.policyVersion = 1;
    grant.deviceCredentialEpoch = 1;
    grant.userAuthorizationEpoch = 1;
    grant.allowedCommandKinds = std::move(kinds);
    // The grant runs from 31 December to 2 January and so encloses the challenges' default window
    // of 10:00 to 12:00 on 1 January.
    grant.issuedAt = *Instant::parseIso8601("2025-12-31T00:00:00Z");
    grant.notBefore = grant.issuedAt;
    grant.expiresAt = *Instant::parseIso8601("2026-01-02T00:00:00Z");
    grant.acceptUntil = *Instant::parseIso8601("2026-01-03T00:00:00Z");
    return grant;
}

// The grant's row with its encoded metadata.
inline void insertConsentTestGrant(SqliteDatabase& db, const OfflineActorGrant& grant) {
    // The digest below is taken over this very string, so the column and its checksum match. The
    // time columns are literals equal to consentTestGrant's times; a grant with other times would
    // disagree with its own row.
    const std::string metadata = encodeCanonicalJson(encodeGrantMetadata(grant));
    db.execute(
        "INSERT INTO nurv_v3_offline_grants (grant_id, organization_id, device_id, user_id, metadata_json, "
        "metadata_sha256, protected_secret, secret_cleared_at, issued_at, not_before, expires_at, accept_until, "
        "stored_at) VALUES (?, ?, ?, ?, ?, ?, 'dpapi:v1:AAAA', NULL, '2025-12-31T00:00:00.000Z', "
        "'2025-12-31T00:00:00.000Z', '2026-01-02T00:00:00.000Z', '2026-01-03T00:00:00.000Z', "
        "'2025-12-31T00:00:00.000Z')",
        {grant.grantId, grant.organizationId, grant.deviceId, grant.userId, metadata, sha256HexOfText(metadata)});
}

}  // namespace nurv::testing

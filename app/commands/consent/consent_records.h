#pragma once
// The consent material a device receives ahead of need: the consent
// document as checked and stored, the signed single-use consent challenge
// as the server sends it, the claim kept of a stored challenge, and the
// answer of the challenge prefetch, with the identifier, digest and time
// rules they share. The wire readers refuse with ContractFormatError; the
// record checks raise the store's coded problem.

#include "commands/binding/profile_consent_capability.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::size_t kConsentDocumentIdMax = 120;
inline constexpr std::size_t kConsentVersionMax = 64;
inline constexpr std::size_t kConsentTextMaxUnits = 100000;
inline constexpr const char* kProfileChallengeTokenPrefix = "profile-v3.";

struct ConsentDocument {
    std::string documentId;
    std::string version;
    std::string text;
    std::string textSha256;
};

struct ConsentChallenge {
    std::string challengeId;
    std::string token;
    std::string signatureAlgorithm;
    std::string signingKeyId;
    std::string organizationId;
    std::string deviceId;
    std::string offlineActorGrantId;
    std::string authorizationContextSha256;
    std::string consentDocumentId;
    std::string consentVersion;
    std::string consentTextSha256;
    Instant issuedAt;
    Instant expiresAt;
};

struct ConsentChallengeClaim {
    std::string challengeId;
    std::string organizationId;
    std::string deviceId;
    std::string offlineActorGrantId;
    std::string consentDocumentId;
    std::string consentVersion;
    std::string consentTextSha256;
    std::string challengeJson;
    std::string challengeSha256;
    Instant issuedAt;
    Instant expiresAt;
};

struct ConsentPrefetchResult {
    std::int64_t schemaVersion = 1;
    ConsentDocumentRecord document;
    std::vector<ConsentChallenge> challenges;
    Instant serverTime;
};

struct ConfirmedConsentChallenge {
    ConsentChallenge challenge;
    ConsentDocumentRecord document;
    Instant confirmedAt;
};

// The value trimmed, 1 to `maximum` characters (a value that is not text
// counts as empty); else "identifier_invalid".
std::string requireBoundedIdentifier(const Json& value, std::string_view name, std::size_t maximum);

// The member (empty when missing) trimmed and lower-cased, 64 lowercase hex
// digits; else "sha256_invalid".
std::string requireLowercaseSha256(const Json& object, std::string_view name);

// "consent_document_invalid" for a text outside 1..100000 UTF-16 code units,
// "consent_document_hash_mismatch" when the text's digest differs.
ConsentDocument readProfileConsentDocument(const Json& object);

// The thirteen members exactly, each strictly read, then the record checks.
ConsentChallenge readConsentChallenge(const Json& value);

// The thirteen members; times as "YYYY-MM-DDTHH:MM:SS.mmmZ" (three more
// digits when there are microseconds).
Json consentChallengeToJson(const ConsentChallenge& challenge);

// The claim of a challenge object: canonical ids, bounded document identity,
// explicit UTC times, a token of at least 40 characters and a window that
// ends after it starts, then the canonical text and its SHA-256.
ConsentChallengeClaim readConsentChallengeClaim(const Json& object);

// Exactly schema_version (1), document, challenges (unique ids) and
// server_time.
ConsentPrefetchResult readConsentPrefetchResult(const Json& value);

// "YYYY-MM-DDTHH:MM:SS.ffffffZ", always six fraction digits.
std::string storedChallengeTimeText(const Instant& time);
// "YYYY-MM-DDTHH:MM:SS[.ffffff]+00:00"; ArgumentError "value must be UTC"
// for a local time.
std::string challengeSigningTimeText(const Instant& time);

}  // namespace nurv

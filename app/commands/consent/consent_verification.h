#pragma once
// Offline verification of consent challenges: the verifier's pinned keys,
// the signing input the server signs, the Ed25519 check of a challenge's
// token and the confirmation of a challenge against its grant, document and
// validity window at a given time.

#include "commands/consent/consent_records.h"
#include "core/crypto/pinned_rule_keyring.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

struct ProfileConsentBuildSettings;

// A pure Ed25519 check of a message under one key; the signature is 128
// lowercase hex digits.
using ConsentSignatureCheck =
    std::function<bool(const Ed25519PublicKey& key, std::string_view message, std::string_view signatureHex)>;

// The consent signing keys by key id and the check to run with them. The
// keys come from the build, never from the server.
struct ConsentSignatureVerifier {
    std::map<std::string, Ed25519PublicKey> keys;
    ConsentSignatureCheck check = verifyEd25519SignatureWithKey;
};

// The build's key list: a JSON object of key id (1 to 64 characters) →
// base64 of a 32-byte Ed25519 public key. Blank gives no keys; a list that
// does not read whole gives no keys either (never a part of it).
std::map<std::string, Ed25519PublicKey> loadProfileConsentVerifierKeys(const ProfileConsentBuildSettings& settings);
ConsentSignatureVerifier buildPinnedConsentVerifier(const ProfileConsentBuildSettings& settings);

// "nurv.profile_consent.challenge.signature.v3\n" followed by the canonical
// text of the signed object.
std::string consentChallengeSigningInput(const ConsentChallenge& challenge);

// False at the first failing step: unknown key id, another algorithm, a
// token that is not "profile-v3." + id + "." + 128 lowercase hex digits, a
// signature that does not verify.
bool verifyConsentChallengeSignature(const ConsentSignatureVerifier& verifier, const ConsentChallenge& challenge);

// The challenge confirmed at `confirmedAt` (UTC, else ArgumentError
// "confirmedAt must be UTC"): the document well formed and matching its
// text, the challenge bound to the given organization, device, grant,
// authorization context and document, the time inside its window (both
// ends included) and its signature verified. Otherwise nothing.
std::optional<ConfirmedConsentChallenge> confirmConsentChallenge(
    const ConsentSignatureVerifier& verifier, const std::string& authorizationContextSha256,
    const ConsentChallenge& challenge, const Instant& confirmedAt, const std::string& deviceId,
    const ConsentDocumentRecord& document, const std::string& grantId, const std::string& organizationId);

}  // namespace nurv

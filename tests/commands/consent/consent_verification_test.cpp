/*
 * Checks that a challenge is confirmed only when its binding, its time window and its Ed25519
 * signature all hold. The first test starts from a challenge signed by the fixtures and breaks one
 * thing at a time; the second verifies a signature made by another program, so that a mistake
 * shared by the fixtures' signing and the verifier cannot hide. The last one covers the list of
 * pinned keys a verifier is built from, where one bad entry empties the whole list.
 */
#include "commands/consent/consent_verification.h"

#include "consent_fixtures.h"
#include "core/base/errors.h"
#include "core/net/profile_consent_build_settings.h"
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Read through readConsentDocument so the rows start from the record type the confirmation takes;
// they can then put values in it directly, without a reader refusing them first.
ConsentDocumentRecord verificationTestDocument() { return readConsentDocument(testing::consentTestDocument()); }

std::optional<ConfirmedConsentChallenge> verificationTestConfirm(const ConsentSignatureVerifier& verifier,
                                                                 const ConsentChallenge& challenge, const Instant& at,
                                                                 const ConsentDocumentRecord& document) {
    // The expected context, device, grant and organization are fixed here, so a row that changes
    // one of them in the challenge creates a mismatch with the caller's side.
    return confirmConsentChallenge(verifier, testing::consentTestContext(), challenge, at, testing::kPilotDevice,
                                   document, testing::kPilotGrant, testing::kPilotOrg);
}

Instant verificationTestTime(const char* text) { return *Instant::parseIso8601(text); }

// A refused challenge gives an empty optional and no exception. Both ends of the window belong to
// it: 10:00:00 and 12:00:00 pass, while 09:59:59.999999 and 12:00:00.000001 do not.
TEST(ConsentVerificationTest, ConfirmationChecksBindingWindowAndSignature) {
    const ConsentChallenge signedChallenge =
        readConsentChallenge(testing::signConsentTestChallenge(testing::consentTestChallenge(1)));
    // The signature is what follows the last dot, so dots earlier in the token do no harm.
    const std::string signature = signedChallenge.token.substr(signedChallenge.token.rfind('.') + 1);
    struct Case {
        std::string name;
        std::function<void(ConsentChallenge&, ConsentSignatureVerifier&, ConsentDocumentRecord&, Instant&)> edit;
        bool confirmed;
    };
    // The valid front part of the token; the rows that spoil only the signature put it before
    // their changed digits.
    const std::string prefix = std::string(kProfileChallengeTokenPrefix) + testing::consentTestChallengeId(1) + ".";
    const std::vector<Case> cases = {
        {"as signed", [](auto&, auto&, auto&, auto&) {}, true},
        {"at issued_at", [](auto&, auto&, auto&, Instant& at) { at = verificationTestTime("2026-01-01T10:00:00Z"); },
         true},
        {"at expires_at", [](auto&, auto&, auto&, Instant& at) { at = verificationTestTime("2026-01-01T12:00:00Z"); },
         true},
        {"one microsecond before",
         [](auto&, auto&, auto&, Instant& at) { at = verificationTestTime("2026-01-01T09:59:59.999999Z"); }, false},
        {"one microsecond after",
         [](auto&, auto&, auto&, Instant& at) { at = verificationTestTime("2026-01-01T12:00:00.000001Z"); }, false},
        {"127 signature digits",
         [&](ConsentChallenge& c, auto&, auto&, auto&) { c.token = prefix + signature.substr(1); }, false},
        {"129 signature digits", [&](ConsentChallenge& c, auto&, auto&, auto&) { c.token = prefix + signature + "0"; },
         false},
        {"upper-case signature digits",
         [&](ConsentChallenge& c, auto&, auto&, auto&) {
             std::string upper = signature;
             for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             // The same bytes in another spelling are refused: the token has one accepted form,
             // lowercase hex of exactly 128 digits.
             c.token = prefix + upper;
         },
         false},
        {"a token of another challenge",
         [&](ConsentChallenge& c, auto&, auto&, auto&) {
             // The signature is still that of challenge 1 and so is challengeId. Only the id
             // written inside the token differs, so the two ids have to be compared.
             c.token = std::string(kProfileChallengeTokenPrefix) + testing::consentTestChallengeId(2) + "." + signature;
         },
         false},
        {"an unknown key", [](ConsentChallenge& c, auto&, auto&, auto&) { c.signingKeyId = "consent-test-2"; }, false},
        {"a verifier without keys", [](auto&, ConsentSignatureVerifier& v, auto&, auto&) { v.keys.clear(); }, false},
        {"a signed field changed",
         [](ConsentChallenge& c, auto&, auto&, auto&) { c.expiresAt = verificationTestTime("2026-01-01T13:00:00Z"); },
         false},
        {"another grant",
         [](ConsentChallenge& c, auto&, auto&, auto&) { c.offlineActorGrantId = testing::pilotTestUuid(9); }, false},
        {"another authorization context",
         [](ConsentChallenge& c, auto&, auto&, auto&) { c.authorizationContextSha256 = std::string(64, 'c'); }, false},
        {"a document id outside its form",
         [](auto&, auto&, ConsentDocumentRecord& d, auto&) { d.documentId = "Nurv.client_profile"; }, false},
        {"a document text that does not match its digest",
         [](auto&, auto&, ConsentDocumentRecord& d, auto&) { d.text += "."; }, false},
    };
    for (const Case& c : cases) {
        // Each edit writes into these four values, so every row gets its own. The default time of
        // 11:00 lies in the middle of the window; moving expires_at to 13:00 therefore leaves the
        // time check content, and only the signature can refuse it.
        ConsentChallenge challenge = signedChallenge;
        ConsentSignatureVerifier verifier = testing::consentTestVerifier();
        ConsentDocumentRecord document = verificationTestDocument();
        Instant at = verificationTestTime("2026-01-01T11:00:00Z");
        c.edit(challenge, verifier, document, at);
        const std::optional<ConfirmedConsentChallenge> confirmed =
            verificationTestConfirm(verifier, challenge, at, document);
        EXPECT_EQ(confirmed.has_value(), c.confirmed) << c.name;
        if (confirmed) {
            // The confirmation carries the instant the caller passed in, not a time read from a
            // clock.
            EXPECT_EQ(confirmed->confirmedAt, at) << c.name;
        }
    }
    // The same moment in local form is a mistake of the caller and not a bad challenge, so it
    // throws where the rows above return an empty optional.
    try {
        verificationTestConfirm(testing::consentTestVerifier(), signedChallenge,
                                verificationTestTime("2026-01-01T11:00:00Z").toLocal(), verificationTestDocument());
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "confirmedAt must be UTC");
    }
}

// Signed outside this code base, with OpenSSL:
//   openssl genpkey -algorithm ed25519 -out key.pem
//   openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64
//   printf 'nurv.profile_consent.challenge.signature.v3\n%s' "$SIGNED_OBJECT" > input.bin
//   openssl pkeyutl -sign -rawin -inkey key.pem -in input.bin -out sig.bin
//   xxd -p -c 64 sig.bin
// where $SIGNED_OBJECT is the signed object of the challenge below (key id
// "openssl-consent", expires_at "2026-01-01T12:00:00.250000+00:00"), written
// by Python's json.dumps with sorted keys, no blanks and UTF-8 as is.
TEST(ConsentVerificationTest, AChallengeSignedWithOpensslVerifies) {
    const std::string key = decodeBase64("d6/3Z3G+Irxq4Y3FXyit7jx6r+b1aZgSJuw1FBXEBqU=");
    // An ASSERT, because the copy below writes as many bytes as the string has into an array of
    // fixed size.
    ASSERT_EQ(key.size(), kEd25519PublicKeyBytes);
    ConsentSignatureVerifier verifier;
    Ed25519PublicKey publicKey{};
    std::copy(key.begin(), key.end(), publicKey.begin());
    verifier.keys.emplace("openssl-consent", publicKey);
    // The .25 makes the signed text carry .250000, so the fraction's spelling is checked against
    // the outside signer too. The signature below is fixed: changing a signed value in the
    // fixtures makes this test fail until the signature is made again with the steps above.
    Json object = testing::consentTestChallenge(1, "2026-01-01T10:00:00Z", "2026-01-01T12:00:00.25Z");
    object["signing_key_id"] = "openssl-consent";
    object["token"] = std::string(kProfileChallengeTokenPrefix) + testing::consentTestChallengeId(1) +
                      ".5dced8cf661e8f9045d0e4bdae35bb4ab61028da7e4bab4dca5b198a546b964c"
                      "f1fab7a1716c4e8ed49f24520f41926f6c1d5b243aeeff02df1a8bb9f0af4e02";
    EXPECT_TRUE(verifyConsentChallengeSignature(verifier, readConsentChallenge(object)));
    // Shows that the success above depends on the content: with one field changed, the same key
    // and token no longer verify.
    object["consent_version"] = "2026-01-02";
    EXPECT_FALSE(verifyConsentChallengeSignature(verifier, readConsentChallenge(object)));
}

TEST(ConsentVerificationTest, PinnedKeysComeFromTheBuildOnly) {
    // A key is the base64 of exactly 32 bytes; the row with 31 bytes is refused for its length
    // alone.
    const std::string key = toBase64(std::string(32, '\x07'));
    struct Case {
        std::string name;
        std::string list;
        std::size_t keys;
    };
    // The list is all or nothing: "consent-2" with bad base64 also costs the good "consent-1", so
    // the result is 0 keys and not 1. Blank text, an array and text that is no JSON also give 0
    // and do not throw. The build default expects 0 too, so this row holds for a build that pins
    // no keys.
    const std::vector<Case> cases = {
        {"the build default", ProfileConsentBuildSettings::current().keyListJson, 0},
        {"blank", "  ", 0},
        {"one key", R"({"consent-1":")" + key + R"("})", 1},
        {"two keys", R"({"consent-1":")" + key + R"(","consent-2":")" + key + R"("})", 2},
        {"a key of 31 bytes", R"({"consent-1":")" + toBase64(std::string(31, '\x07')) + R"("})", 0},
        {"one bad key among good ones", R"({"consent-1":")" + key + R"(","consent-2":"not base64!"})", 0},
        {"a key id of 65 characters", R"({")" + std::string(65, 'k') + R"(":")" + key + R"("})", 0},
        {"a list", R"([")" + key + R"("])", 0},
        {"no JSON", "consent-1=" + key, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadProfileConsentVerifierKeys(ProfileConsentBuildSettings{c.list}).size(), c.keys) << c.name;
    }
    // A verifier without keys confirms nothing, as the first test shows, so such a build refuses
    // every challenge.
    EXPECT_TRUE(buildPinnedConsentVerifier(ProfileConsentBuildSettings::current()).keys.empty());
}

}  // namespace
}  // namespace nurv

/*
 * Feeds edited JSON to the consent readers and compares the outcome, with both kinds of refusal
 * turned into one string. Each row of the edit tables starts from a fresh valid fixture and
 * changes what it names, so a failure points at one rule. After the tables the tests look at what
 * a successful read returns: normalised ids and digests, canonical JSON with its digest, and the
 * order of challenges. The last test fixes the three text forms a challenge time can take.
 */
#include "commands/consent/consent_records.h"

#include "consent_fixtures.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// "ok", the coded problem's code and message, or the format error's text.
std::string consentRecordOutcome(const std::function<void()>& read) {
    // The two kinds of refusal stay apart: a coded problem reads "sha256_invalid: ..." while a
    // ContractFormatError, which has no code here, reads "format: ...". Any other exception leaves
    // the helper and fails the test.
    try {
        read();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() + ": " + problem.message();
    } catch (const ContractFormatError& error) {
        return std::string("format: ") + error.what();
    }
    return "ok";
}

// The bounds are checked on both sides: 1 to 120 characters for the id, 1 to 64 for the version, 1
// to 100000 units for the text. Blanks around the id do not count, so two blanks, 120 letters and
// one blank make 123 characters and still pass, while three blanks alone count as empty. A number
// in place of the id gets the same length error and not a type error.
TEST(ConsentRecordsTest, DocumentRules) {
    struct Case {
        std::string name;
        std::function<void(Json&)> edit;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"as sent", [](Json&) {}, "ok"},
        {"an id of 120 characters after trimming",
         [](Json& d) { d["document_id"] = "  " + std::string(120, 'd') + " "; }, "ok"},
        {"an id of 121 characters", [](Json& d) { d["document_id"] = std::string(121, 'd'); },
         "identifier_invalid: document_id length must be between 1 and 120."},
        {"a blank id", [](Json& d) { d["document_id"] = "   "; },
         "identifier_invalid: document_id length must be between 1 and 120."},
        {"an id that is no text", [](Json& d) { d["document_id"] = 7; },
         "identifier_invalid: document_id length must be between 1 and 120."},
        {"a version of 65 characters", [](Json& d) { d["version"] = std::string(65, 'v'); },
         "identifier_invalid: version length must be between 1 and 64."},
        {"a text of 100000 units",
         [](Json& d) {
             d["text"] = std::string(100000, 't');
             // Without a new digest this row would fail on the hash and say nothing about the
             // length limit.
             d["text_sha256"] = sha256HexOfText(std::string(100000, 't'));
         },
         "ok"},
        {"a text of 100001 units",
         [](Json& d) {
             d["text"] = std::string(100001, 't');
             // The digest matches the long text, so the length is the only thing wrong. The empty
             // text in the next row keeps its old digest and still gets the length error, which
             // shows that the length is checked before the hash.
             d["text_sha256"] = sha256HexOfText(std::string(100001, 't'));
         },
         "consent_document_invalid: Consent document text length is invalid."},
        {"an empty text", [](Json& d) { d["text"] = ""; },
         "consent_document_invalid: Consent document text length is invalid."},
        {"a digest in upper case",
         [](Json& d) {
             std::string upper = d["text_sha256"];
             // toupper is undefined for negative values, hence the cast to unsigned char first.
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             // Blanks and upper case are both accepted here, while 63 digits are not: the reader
             // normalises the digest before it checks its form.
             d["text_sha256"] = " " + upper + " ";
         },
         "ok"},
        {"a digest of 63 digits", [](Json& d) { d["text_sha256"] = std::string(63, 'a'); },
         "sha256_invalid: text_sha256 is not a lowercase SHA-256 digest."},
        {"a digest of another text", [](Json& d) { d["text_sha256"] = sha256HexOfText("другой текст"); },
         "consent_document_hash_mismatch: Consent document SHA-256 does not match its UTF-8 text."},
    };
    for (const Case& c : cases) {
        // A fresh document for each row, so that one edit cannot leak into the next.
        Json document = testing::consentTestDocument();
        c.edit(document);
        EXPECT_EQ(consentRecordOutcome([&] { readProfileConsentDocument(document); }), c.outcome) << c.name;
    }
    // The table proves only that such input is accepted. This part proves that the record holds
    // the normalised values: the digest in lower case again and the id without its blanks, so
    // later comparisons can be exact.
    Json shouted = testing::consentTestDocument();
    std::string upper = shouted["text_sha256"];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    shouted["text_sha256"] = upper;
    shouted["document_id"] = " nurv.client_profile ";
    const ConsentDocument document = readProfileConsentDocument(shouted);
    EXPECT_EQ(document.textSha256, sha256HexOfText(testing::kConsentTestText));
    EXPECT_EQ(document.documentId, "nurv.client_profile");
}

// Runs two readers over the same challenge. readConsentChallenge is strict and reports format
// errors; readConsentChallengeClaim accepts more and reports coded problems. The claim reader
// refuses a token of 39 characters but takes one of 257, takes a grant id in upper case but not
// "grant-1", and lets another algorithm, a long key id and an extra member pass. A change that
// makes the two agree breaks these rows.
TEST(ConsentRecordsTest, ChallengeAndClaimReaders) {
    struct Case {
        std::string name;
        std::function<void(Json&)> edit;
        std::string reader;
        std::string claim;
    };
    const std::string prefix = std::string(kProfileChallengeTokenPrefix);
    const std::vector<Case> cases = {
        {"as sent", [](Json&) {}, "ok", "ok"},
        {"a token of 39 characters", [](Json& c) { c["token"] = std::string(39, 't'); },
         "format: token length must be 40..256",
         "consent_challenge_invalid: Consent challenge token or validity window is invalid."},
        {"a token of 40 characters", [](Json& c) { c["token"] = std::string(40, 't'); }, "ok", "ok"},
        {"a token of 256 characters", [](Json& c) { c["token"] = std::string(256, 't'); }, "ok", "ok"},
        {"a token of 257 characters", [](Json& c) { c["token"] = std::string(257, 't'); },
         "format: token length must be 40..256", "ok"},
        {"equal times", [](Json& c) { c["expires_at"] = c["issued_at"]; },
         "format: challenge expires_at must be after issued_at",
         "consent_challenge_invalid: Consent challenge token or validity window is invalid."},
        {"times with +00:00",
         [](Json& c) {
             // Both spellings of UTC are accepted, with or without a fraction. The next row names
             // the same instant as 13:00 at +03:00, and the strict reader refuses it because it
             // checks the written offset and not just the moment.
             c["issued_at"] = "2026-01-01T10:00:00+00:00";
             c["expires_at"] = "2026-01-01T12:00:00.5+00:00";
         },
         "ok", "ok"},
        {"a time in another zone", [](Json& c) { c["issued_at"] = "2026-01-01T13:00:00+03:00"; },
         "format: issued_at must be an ISO-8601 UTC timestamp", "ok"},
        {"another algorithm", [](Json& c) { c["signature_algorithm"] = "rsa"; },
         "format: signature_algorithm must be ed25519", "ok"},
        {"a key id of 65 characters", [](Json& c) { c["signing_key_id"] = std::string(65, 'k'); },
         "format: signing_key_id is invalid", "ok"},
        {"an empty document id", [](Json& c) { c["consent_document_id"] = ""; },
         "format: consent document identity is invalid",
         "identifier_invalid: consent_document_id length must be between 1 and 120."},
        {"a grant id in upper case",
         [](Json& c) { c["offline_actor_grant_id"] = "33333333-3333-4333-8333-33333333333A"; },
         "format: offline_actor_grant_id must be a lowercase UUID", "ok"},
        {"a grant id that is no UUID", [](Json& c) { c["offline_actor_grant_id"] = "grant-1"; },
         "format: offline_actor_grant_id must be a lowercase UUID",
         "uuid_invalid: offline_actor_grant_id is not a canonical UUID."},
        {"an extra member", [](Json& c) { c["extra"] = 1; }, "format: object keys do not match its contract", "ok"},
        {"a missing member", [](Json& c) { c.erase("token"); }, "format: object keys do not match its contract",
         "consent_challenge_invalid: Consent challenge token or validity window is invalid."},
    };
    for (const Case& c : cases) {
        Json challenge = testing::consentTestChallenge(1);
        c.edit(challenge);
        // Both calls get the same edited object, so the two expected columns can be compared row
        // by row.
        EXPECT_EQ(consentRecordOutcome([&] { readConsentChallenge(challenge); }), c.reader) << c.name;
        EXPECT_EQ(consentRecordOutcome([&] { readConsentChallengeClaim(challenge); }), c.claim) << c.name;
    }
    const Json object = testing::consentTestChallenge(1);
    const ConsentChallengeClaim claim = readConsentChallengeClaim(object);
    // The claim keeps the canonical form of the object as it came, with issued_at still
    // "2026-01-01T10:00:00Z", and its digest is taken over exactly that text.
    EXPECT_EQ(claim.challengeJson, encodeCanonicalJson(object));
    EXPECT_EQ(claim.challengeSha256, sha256HexOfText(claim.challengeJson));
    EXPECT_EQ(claim.consentDocumentId, testing::kConsentTestDocumentId);
}

TEST(ConsentRecordsTest, PrefetchAnswerRules) {
    // A lambda and not a constant, because each row edits its own copy.
    const auto answer = [] {
        return Json::object(
            {{"schema_version", 1},
             {"document", testing::consentTestDocument()},
             {"challenges", Json::array({testing::consentTestChallenge(1), testing::consentTestChallenge(2)})},
             {"server_time", "2026-01-01T10:00:00Z"}});
    };
    struct Case {
        std::string name;
        std::function<void(Json&)> edit;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"as sent", [](Json&) {}, "ok"},
        {"schema 2", [](Json& a) { a["schema_version"] = 2; }, "format: schema_version must be 1"},
        {"a repeated id", [](Json& a) { a["challenges"][1] = a["challenges"][0]; },
         "format: challenge_id must be unique"},
        {"challenges that are no array", [](Json& a) { a["challenges"] = Json::object(); },
         "format: challenges must be an array"},
        {"an extra member", [](Json& a) { a["extra"] = true; }, "format: object keys do not match its contract"},
        {"no object", [](Json& a) { a = Json::array(); }, "format: consent prefetch must be an object"},
    };
    // The repeated id comes from copying challenge 0 over challenge 1: both are valid alone, and
    // only the comparison across the array can refuse them.
    for (const Case& c : cases) {
        Json value = answer();
        c.edit(value);
        EXPECT_EQ(consentRecordOutcome([&] { readConsentPrefetchResult(value); }), c.outcome) << c.name;
    }
    const ConsentPrefetchResult result = readConsentPrefetchResult(answer());
    ASSERT_EQ(result.challenges.size(), 2u);
    // Index 1 holds the second challenge sent, so the reader keeps the server's order.
    EXPECT_EQ(result.challenges[1].challengeId, testing::consentTestChallengeId(2));
}

// One instant has three spellings. The stored form always has six fraction digits, so texts of
// equal width sort in time order. The signing form ends in +00:00 and drops a zero fraction. The
// JSON form has three digits and goes to six only when microseconds need them: .25 gives .250000Z,
// .250000+00:00 and .250Z, while .000001 keeps all six digits everywhere.
TEST(ConsentRecordsTest, TimeForms) {
    struct Case {
        std::string time;
        std::string stored;
        std::string signing;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"2026-01-01T10:00:00Z", "2026-01-01T10:00:00.000000Z", "2026-01-01T10:00:00+00:00",
         "2026-01-01T10:00:00.000Z"},
        {"2026-01-01T10:00:00.25+00:00", "2026-01-01T10:00:00.250000Z", "2026-01-01T10:00:00.250000+00:00",
         "2026-01-01T10:00:00.250Z"},
        {"2026-01-01T10:00:00.000001Z", "2026-01-01T10:00:00.000001Z", "2026-01-01T10:00:00.000001+00:00",
         "2026-01-01T10:00:00.000001Z"},
    };
    for (const Case& c : cases) {
        // Only issued_at varies; the default expires_at of 12:00 is later than all three times, as
        // the reader demands.
        Json object = testing::consentTestChallenge(1, c.time);
        const ConsentChallenge challenge = readConsentChallenge(object);
        EXPECT_EQ(storedChallengeTimeText(challenge.issuedAt), c.stored) << c.time;
        EXPECT_EQ(challengeSigningTimeText(challenge.issuedAt), c.signing) << c.time;
        EXPECT_EQ(consentChallengeToJson(challenge).at("issued_at"), c.json) << c.time;
    }
    try {
        // An instant that is not marked as UTC is refused and not converted, even though it names
        // a definite moment.
        challengeSigningTimeText(Instant::fromMillisSinceEpoch(0, false));
        // Reached only when nothing was thrown.
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "value must be UTC");
    }
    const Json object = testing::consentTestChallenge(3);
    // Reading and writing a challenge again changes the spelling of its two times and nothing
    // else. Comparing whole objects also catches a member that is lost, added or renamed on the
    // way.
    Json expected = object;
    expected["issued_at"] = "2026-01-01T10:00:00.000Z";
    expected["expires_at"] = "2026-01-01T12:00:00.000Z";
    EXPECT_EQ(consentChallengeToJson(readConsentChallenge(object)), expected);
}

}  // namespace
}  // namespace nurv

/*
 * Checks how a cash payout permit is read, refused and hashed, then the payout checkpoint value
 * and the small checks on times, UUIDs and text digests used for payout intents. The permit tests
 * begin with one valid fixture permit, and each refusal row edits a single aspect of it, so a
 * wrong message points at one rule. Expected digests come from the fixture oracle rather than from
 * the functions being tested. Refusals are matched by exact message or code, so a reworded error
 * fails here.
 */
#include "commands/proofs/cash_payout_permit.h"
#include "command_fixtures.h"
#include "commands/proofs/cash_payout_checkpoint.h"
#include "commands/proofs/cash_payout_intent_checks.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "proof_fixtures.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(CashPayoutPermitTest, ReadsAValidPermitAndWritesItBackUnchanged) {
    const Json permitJson = testing::proofPermitJson();
    const SignedPayloadEnvelope permit = readCashPayoutPermit(permitJson);
    // Comparing dumps is stricter than comparing the Json values: 150000 and 150000.0 are equal as
    // values but print differently, so a number that changed its type on the way would be caught.
    EXPECT_EQ(signedPayloadEnvelopeToJson(permit).dump(), permitJson.dump());
    EXPECT_EQ(cashPayoutPermitSha256(permit), testing::oracleCanonicalSha256(permitJson));
    EXPECT_EQ(permit.signingKeyId(), "permit-key.2025_03");
    EXPECT_EQ(formatUtcIsoTimestamp(cashPayoutPermitIssuedAt(permit)), "2025-03-01T09:00:00.000Z");
    EXPECT_EQ(formatUtcIsoTimestamp(cashPayoutPermitPrepareBefore(permit)), "2025-03-01T09:30:00.250Z");
    // A copy handed out cannot change the permit.
    Json payload = permit.payload();
    payload["amount_kopecks"] = 1;
    EXPECT_EQ(permit.payload().at("amount_kopecks"), 150000);
}

// One row of the refusal table. The edits use the form applyFixtureEdits takes: set maps a path to
// its new value and remove lists the paths to drop.
struct PermitRefusal {
    const char* name;
    Json edits;
    const char* message;
};

TEST(CashPayoutPermitTest, RefusesEverySingleChangeWithItsText) {
    // Base64 of 64 signature bytes is 88 characters ending in two padding signs, and the character
    // before the padding carries only two bits of data. The row with unused bits set puts x there:
    // its value 49 is binary 110001, so the low four bits 0001 are not zero.
    const std::string signature = testing::kProofPermitSignature;
    // Same length as the real signature and different only where the two alphabets part, so length
    // cannot be the reason for the refusal.
    std::string urlSafe = signature;
    for (char& c : urlSafe) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    // Base64 of 65 bytes is 88 characters too, with one "=".
    const std::string sixtyFiveBytes =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0A=";
    // The payload must hold exactly 16 keys, and the swapped grant shows that the right number
    // with a wrong name is refused too. A time in an unaccepted form is reported as not UTC, while
    // a well-formed one that names no real moment, such as 30 February, is reported as invalid.
    // The two times are compared as moments: 09:00:00+00:00 equals the issue time 09:00:00Z, and
    // equality is refused.
    const std::vector<PermitRefusal> refusals = {
        {"extra top-level key", {{"set", {{"/signed_at", "2025-03-01T09:00:00Z"}}}}, kCashPayoutPermitUnexpectedFields},
        {"no signature", {{"remove", {"/signature"}}}, kCashPayoutPermitUnexpectedFields},
        {"payload not an object", {{"set", {{"/payload", "{}"}}}}, kCashPayoutPermitPayloadInvalid},
        {"17 payload keys", {{"set", {{"/payload/note", "x"}}}}, kCashPayoutPermitUnexpectedFields},
        {"no offline grant", {{"remove", {"/payload/offline_actor_grant_id"}}}, kCashPayoutPermitUnexpectedFields},
        {"grant swapped for another key",
         {{"remove", {"/payload/offline_actor_grant_id"}}, {"set", {{"/payload/grant_id", "x"}}}},
         kCashPayoutPermitUnexpectedFields},
        {"upper-case permit id",
         {{"set", {{"/payload/permit_id", "00000000-0000-4000-8000-00000000006A"}}}},
         kCashPayoutPermitIdentityInvalid},
        {"receive financial id not a UUID",
         {{"set", {{"/payload/receive_financial_id", 64}}}},
         kCashPayoutPermitIdentityInvalid},
        {"another format",
         {{"set", {{"/payload/format", "nurv.rental_cash_payout_permit.v2"}}}},
         kCashPayoutPermitTermsInvalid},
        {"another currency", {{"set", {{"/payload/currency", "EUR"}}}}, kCashPayoutPermitTermsInvalid},
        {"card", {{"set", {{"/payload/method", "card"}}}}, kCashPayoutPermitTermsInvalid},
        {"no amount", {{"set", {{"/payload/amount_kopecks", 0}}}}, kCashPayoutPermitTermsInvalid},
        {"amount too large", {{"set", {{"/payload/amount_kopecks", 1000000000000}}}}, kCashPayoutPermitTermsInvalid},
        {"amount as a real", {{"set", {{"/payload/amount_kopecks", 150000.0}}}}, kCashPayoutPermitTermsInvalid},
        {"30 February", {{"set", {{"/payload/issued_at", "2025-02-30T10:00:00Z"}}}}, kCashPayoutPermitTimeInvalid},
        {"hour 24", {{"set", {{"/payload/prepare_before", "2025-03-01T24:00:00Z"}}}}, kCashPayoutPermitTimeInvalid},
        {"year 0", {{"set", {{"/payload/issued_at", "0000-03-01T09:00:00Z"}}}}, kCashPayoutPermitTimeInvalid},
        {"offset +03:00",
         {{"set", {{"/payload/issued_at", "2025-03-01T12:00:00+03:00"}}}},
         kCashPayoutPermitTimeNotUtc},
        {"no seconds", {{"set", {{"/payload/issued_at", "2025-03-01T09:00Z"}}}}, kCashPayoutPermitTimeNotUtc},
        {"seven fraction digits",
         {{"set", {{"/payload/issued_at", "2025-03-01T09:00:00.1234567Z"}}}},
         kCashPayoutPermitTimeNotUtc},
        {"time as a number", {{"set", {{"/payload/prepare_before", 1740821400}}}}, kCashPayoutPermitTimeNotUtc},
        {"equal times",
         {{"set", {{"/payload/prepare_before", "2025-03-01T09:00:00+00:00"}}}},
         kCashPayoutPermitTermsInvalid},
        {"prepared before issued",
         {{"set", {{"/payload/prepare_before", "2025-03-01T08:59:59.999Z"}}}},
         kCashPayoutPermitTermsInvalid},
        {"key id with a blank", {{"set", {{"/signing_key_id", "permit key"}}}}, kCashPayoutPermitSignatureInvalid},
        {"key id of 65 characters",
         {{"set", {{"/signing_key_id", std::string(65, 'k')}}}},
         kCashPayoutPermitSignatureInvalid},
        {"another algorithm", {{"set", {{"/signature_algorithm", "rsa"}}}}, kCashPayoutPermitSignatureInvalid},
        {"signature of 87 characters",
         {{"set", {{"/signature", signature.substr(1)}}}},
         kCashPayoutPermitSignatureInvalid},
        {"signature in the URL alphabet", {{"set", {{"/signature", urlSafe}}}}, kCashPayoutPermitSignatureInvalid},
        {"signature of 65 bytes", {{"set", {{"/signature", sixtyFiveBytes}}}}, kCashPayoutPermitSignatureInvalid},
        {"signature not Base64", {{"set", {{"/signature", std::string(87, 'A') + "!"}}}}, "Invalid base64 data."},
        {"signature with unused bits set",
         {{"set", {{"/signature", signature.substr(0, 85) + "x=="}}}},
         "Invalid base64 data."},
    };
    const Json valid = testing::proofPermitJson();
    // If the unedited permit were refused, the rows below could pass for a reason unrelated to
    // their edit.
    ASSERT_NO_THROW(readCashPayoutPermit(valid));
    // A signature without + or / would leave urlSafe unchanged, and its row would then hold a
    // valid permit.
    ASSERT_NE(signature, urlSafe);
    for (const PermitRefusal& refusal : refusals) {
        const Json permit = testing::applyFixtureEdits(valid, refusal.edits);
        testing::expectRaises<FormatError>([&] { readCashPayoutPermit(permit); }, refusal.message, refusal.name);
    }
}

TEST(CashPayoutPermitTest, PermitTimesNameRealUtcMoments) {
    struct Case {
        const char* text;
        const char* utc;  // nullptr: refused
    };
    // 29 February passes in 2024 and fails in 2025. A fraction keeps its precision up to six
    // digits: .5 becomes .500, while .123456 stays whole. Near misses are refused as well: a
    // lower-case z, a blank for the T, the offset -00:00 and a point without digits.
    for (const Case& c : std::vector<Case>{{"2025-03-01T09:15:00Z", "2025-03-01T09:15:00.000Z"},
                                           {"2025-03-01T09:15:00.5+00:00", "2025-03-01T09:15:00.500Z"},
                                           {"2024-02-29T23:59:59.123456Z", "2024-02-29T23:59:59.123456Z"},
                                           {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
                                           {"2025-02-29T10:00:00Z", nullptr},
                                           {"2025-03-01T09:60:00Z", nullptr},
                                           {"2025-03-01T09:15:00z", nullptr},
                                           {"2025-03-01 09:15:00Z", nullptr},
                                           {"2025-03-01T09:15:00-00:00", nullptr},
                                           {"2025-03-01T09:15:00.Z", nullptr}}) {
        if (c.utc) {
            EXPECT_EQ(formatUtcIsoTimestamp(parseCashPayoutPermitTime(Json(c.text))), c.utc) << c.text;
        } else {
            EXPECT_THROW(parseCashPayoutPermitTime(Json(c.text)), ContractFormatError) << c.text;
        }
    }
}

TEST(CashPayoutPermitTest, TheKeySetCheckWantsExactlyTheKeys) {
    EXPECT_NO_THROW(requirePermitKeySet(Json::object({{"a", 1}, {"b", 2}}), {"b", "a"}));
    // One key short, one key replaced at the right count, one key too many, and an array whose
    // elements are the two names. The array shows that being an object is part of the check.
    for (const Json& object : {Json::object({{"a", 1}}), Json::object({{"a", 1}, {"c", 2}}),
                               Json::object({{"a", 1}, {"b", 2}, {"c", 3}}), Json::array({"a", "b"})}) {
        testing::expectRaises<ContractFormatError>(
            [&] {
                requirePermitKeySet(object, {"a", "b"});
            },
            kCashPayoutPermitUnexpectedFields, object.dump());
    }
}

TEST(CashPayoutPermitTest, SigningKeyIdsAreShortWordsOfTheirAlphabet) {
    for (const std::string& id : {std::string("k"), std::string(64, 'k'), std::string("Permit-key.2025_03")}) {
        EXPECT_TRUE(isPermitSigningKeyId(id)) << id;
    }
    // Empty and 65 characters lie just outside the accepted lengths of 1 to 64. The trailing line
    // break needs its own case, since a pattern whose end anchor also matches before a final line
    // break would accept it.
    for (const std::string& id : {std::string(), std::string(65, 'k'), std::string("ключ"), std::string("a/b"),
                                  std::string("a b"), std::string("a\n")}) {
        EXPECT_FALSE(isPermitSigningKeyId(id)) << id;
    }
}

TEST(CashPayoutCheckpointTest, OnlyACheckedCheckpointExists) {
    const std::string digest(64, 'e');
    struct Case {
        std::int64_t count;
        std::string sha256;
        bool valid;
    };
    // Accepted counts run from 1 to 2147483647, and the digest must be 64 lower-case hexadecimal
    // characters. The last row has the right length but ends in g, so a length check alone would
    // not refuse it.
    for (const Case& c : std::vector<Case>{{1, digest, true},
                                           {2147483647, digest, true},
                                           {0, digest, false},
                                           {-1, digest, false},
                                           {2147483648, digest, false},
                                           {1, std::string(64, 'E'), false},
                                           {1, std::string(63, 'e'), false},
                                           {1, std::string(63, 'e') + "g", false}}) {
        if (c.valid) {
            const CashPayoutCheckpoint checkpoint(c.count, c.sha256);
            EXPECT_EQ(
                encodeCashPayoutCheckpoint(checkpoint).dump(),
                Json::object({{"format", "nurv.cash_payout_checkpoint.v1"}, {"count", c.count}, {"sha256", c.sha256}})
                    .dump());
        } else {
            // The constructor itself refuses, so no checkpoint object comes into being from these
            // values.
            testing::expectRaises<ContractFormatError>([&] { CashPayoutCheckpoint(c.count, c.sha256); },
                                                       "Invalid cash payout checkpoint.", std::to_string(c.count));
        }
    }
}

TEST(CashPayoutCheckpointTest, EqualMeansSameCountAndDigest) {
    const CashPayoutCheckpoint checkpoint(3, std::string(64, 'a'));
    EXPECT_TRUE(cashPayoutCheckpointEquals(checkpoint, CashPayoutCheckpoint(3, std::string(64, 'a'))));
    EXPECT_FALSE(cashPayoutCheckpointEquals(checkpoint, CashPayoutCheckpoint(4, std::string(64, 'a'))));
    EXPECT_FALSE(cashPayoutCheckpointEquals(checkpoint, CashPayoutCheckpoint(3, std::string(64, 'b'))));
    // An absent checkpoint is accepted as the second argument and counts as different.
    EXPECT_FALSE(cashPayoutCheckpointEquals(checkpoint, std::nullopt));
}

// The code of the intent error a call raises, or "" when it raised none.
std::string intentCheckCode(const std::function<void()>& call) {
    // Only the intent exception is turned into a code. Another exception leaves the helper and
    // fails the calling test, so it cannot be mistaken for a pass.
    try {
        call();
    } catch (const NurvV3CashPayoutIntentException& error) {
        EXPECT_EQ(std::string(error.what()), "NurvV3CashPayoutIntentException(" + error.code() + ")");
        return error.code();
    }
    return {};
}

TEST(CashPayoutIntentChecksTest, UtcTimesMustBeWrittenCanonically) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Canonical means the text the formatter would write: three fraction digits, or six when the
    // last three are not all zero. So .120 passes, .12 is too short, and .123000 is refused
    // because .123 says the same. An offset is refused even when it is +00:00, unlike in permit
    // times.
    for (const Case& c : std::vector<Case>{{"2025-03-01T09:15:00.000Z", true},
                                           {"2025-03-01T09:15:00.000123Z", true},
                                           {"2025-03-01T09:15:00.120Z", true},
                                           {"2025-03-01T09:15:00Z", false},
                                           {"2025-03-01T09:15:00.12Z", false},
                                           {"2025-03-01T09:15:00.123000Z", false},
                                           {"2025-03-01T09:15:00.000+00:00", false},
                                           {"2025-03-01T12:15:00.000+03:00", false},
                                           {"2025-03-01T09:15:00.000", false},
                                           {"2025-02-30T09:15:00.000Z", false},
                                           {"", false}}) {
        EXPECT_EQ(intentCheckCode([&] { requireCashPayoutUtcTime(c.text); }), c.valid ? "" : "cash_payout_time_invalid")
            << c.text;
    }
    EXPECT_EQ(formatUtcIsoTimestamp(requireCashPayoutUtcTime("2025-03-01T09:15:00.000123Z")),
              "2025-03-01T09:15:00.000123Z");
}

TEST(CashPayoutIntentChecksTest, IdentitiesAreCanonicalUuids) {
    for (const char* id : {"3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31", "3f2b7c1e-8d4a-5b6e-ac2f-1a5d7e9b0c31"}) {
        EXPECT_EQ(intentCheckCode([&] { requireCashPayoutUuid(id); }), "") << id;
    }
    // In turn: upper case, version 0, a variant digit 7 outside 8 to b, no hyphens, and empty
    // text. The accepted ids above are of versions 4 and 5.
    for (const char* id : {"3F2B7C1E-8D4A-4B6E-9C2F-1A5D7E9B0C31", "3f2b7c1e-8d4a-0b6e-9c2f-1a5d7e9b0c31",
                           "3f2b7c1e-8d4a-4b6e-7c2f-1a5d7e9b0c31", "3f2b7c1e8d4a4b6e9c2f1a5d7e9b0c31", ""}) {
        EXPECT_EQ(intentCheckCode([&] { requireCashPayoutUuid(id); }), "cash_payout_identity_invalid") << id;
    }
}

TEST(CashPayoutIntentChecksTest, StoredTextsMatchTheirDigestAsStored) {
    const std::string stored = R"({"operation_id":"3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31","amount":"1500.00"})";
    const std::string digest = testing::oracleCanonicalSha256(Json::parse(stored));
    // Stops the test if the oracle gave no digest; the substr(1) further down would throw on an
    // empty string.
    ASSERT_EQ(digest.size(), 64u);
    // The oracle writes sorted keys, so its digest is not that of the
    // stored text.
    EXPECT_EQ(intentCheckCode([&] { requireCashPayoutTextHash(stored, digest); }), "cash_payout_intent_hash_invalid");
    // The same data in sorted order without blanks is what the oracle hashed, so the digest fits.
    // The check hashes the text it is given and does not parse and sort it first.
    const std::string sorted = R"({"amount":"1500.00","operation_id":"3f2b7c1e-8d4a-4b6e-9c2f-1a5d7e9b0c31"})";
    EXPECT_EQ(intentCheckCode([&] { requireCashPayoutTextHash(sorted, digest); }), "");
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(intentCheckCode([&] { requireCashPayoutTextHash(sorted, upper); }), "cash_payout_intent_hash_invalid");
    EXPECT_EQ(intentCheckCode([&] { requireCashPayoutTextHash(sorted, digest.substr(1)); }),
              "cash_payout_intent_hash_invalid");
}

}  // namespace
}  // namespace nurv

// The signed rule package: each tampering refused with its own rejection,
// in the order of the checks; the signature checked under the pinned
// keyring (also a package signed by OpenSSL); the derived digests checked
// against Python's hashlib.

#include "rules/package/signed_rule_package.h"

#include "core/errors/errors_rules.h"
#include "package/openssl_signed_package_fixture.h"
#include "rule_package_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace nurv {
namespace {

using testing::RulePackageSigner;

// Runs parsing and verification as one step and turns the rejection into a value, so a table can
// compare it; nullopt means the package passed both. The result does not tell which of the two
// refused, and an exception of another type passes through and fails the test.
std::optional<RulePackageRejection> packageRejection(const std::string& text, const PinnedRuleKeyring& keyring) {
    try {
        verifySignedRulePackage(parseSignedRulePackage(text), keyring);
    } catch (const RulePackageRejectedError& error) {
        return error.code();
    }
    return std::nullopt;
}

// Changes the first occurrence only, and throws when the text is absent: otherwise a changed
// fixture would leave a case testing an untouched package.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture text not found: " + from);
    return text.replace(at, from.size(), to);
}

TEST(SignedRulePackageTest, ASignedPackageParsesAndVerifies) {
    const RulePackageSigner signer;
    const Json envelope = signer.envelopeFor(testing::rulePayloadOfRevision(1), std::nullopt);
    const std::string text = signer.sign(envelope);
    const VerifiedRulePackage verified = verifySignedRulePackage(parseSignedRulePackage(text), signer.keyring());
    // The unsigned text must be the very bytes the signer put after its domain line, because the
    // signature is checked over them.
    EXPECT_EQ(verified.package.unsignedText, encodeSignedRuleCanonicalJson(envelope));
    EXPECT_EQ(verified.revision(), 1);
    EXPECT_EQ(verified.package.text, text);
    EXPECT_EQ(verified.package.keyId, "test-key");
    EXPECT_FALSE(verified.package.previousEnvelopeSha256);
    EXPECT_EQ(verified.package.unsignedText.find("\"signature\""), std::string::npos);
    EXPECT_EQ(verified.envelopeSha256, rulePackageExactEnvelopeSha256(text));
    const PackageEnvelopeSummary summary = packageEnvelopeSummary(verified);
    // The fixture pads the revision to twelve digits in the snapshot id, so revision 1 ends in
    // 000000000001.
    EXPECT_EQ(summary.snapshotId, "0f8e4a52-6d1b-4c3e-9a7f-000000000001");
    EXPECT_EQ(summary.publishedAt, testing::ruleTime("2025-03-01T09:00:00.000Z"));
}

TEST(SignedRulePackageTest, EveryTamperingHasItsRejection) {
    const RulePackageSigner signer;
    const Json payload1 = testing::rulePayloadOfRevision(1);
    const Json envelope1 = signer.envelopeFor(payload1, std::nullopt);
    const std::string good = signer.sign(envelope1);
    // Has the form of a SHA-256 in lower-case hex but matches nothing here, so it passes a check
    // of form and fails, or satisfies, only the checks of meaning.
    const std::string digest(64, 'a');
    struct Case {
        const char* name;
        std::function<std::string()> text;
        std::optional<RulePackageRejection> expected;
    };
    // The first two cases fix the size limit at 2 * 1024 * 1024 = 2097152 bytes: a text of that
    // length still reaches the JSON parser, which finds only spaces, and one byte more is refused
    // for its size.
    const std::vector<Case> cases = {
        {"2097153 bytes", [] { return std::string(2097153, ' '); }, RulePackageRejection::oversized},
        {"2097152 bytes are decoded", [] { return std::string(2097152, ' '); }, RulePackageRejection::malformedJson},
        {"bad UTF-8", [&] { return replaceOnce(good, "anna", "an\xff\xfe"); }, RulePackageRejection::malformedUtf8},
        {"not JSON", [&] { return good.substr(0, good.size() - 1); }, RulePackageRejection::malformedJson},
        {"a list", [] { return std::string("[]"); }, RulePackageRejection::incompatible},
        {"depth 65",
         [&] {
             // Starts as [] and is wrapped 64 times, which gives 65 nested arrays inside the
             // envelope object. The expected code is oversized although "zz" is also a foreign
             // member, so depth has to be judged before the member set.
             Json deep = Json::array();
             for (int i = 0; i < 64; ++i) deep = Json::array({deep});
             Json envelope = envelope1;
             envelope["zz"] = deep;
             return signer.sign(envelope);
         },
         RulePackageRejection::oversized},
        {"member order",
         [&] {
             // The signature is put in first and the rest follow in their old order, so members
             // and values stay the same and only the order differs. This needs Json to keep
             // insertion order, and dump() to write it as it stands.
             const Json document = Json::parse(good);
             Json reordered;
             reordered["signature"] = document.at("signature");
             for (const auto& [key, value] : document.items()) {
                 if (key != "signature") reordered[key] = value;
             }
             return reordered.dump();
         },
         RulePackageRejection::nonCanonical},
        {"space after a colon", [&] { return replaceOnce(good, "\"algorithm\":", "\"algorithm\": "); },
         RulePackageRejection::nonCanonical},
        {"escaped letter", [&] { return replaceOnce(good, "\"anna\"", "\"\\u0061nna\""); },
         RulePackageRejection::nonCanonical},
        {"previous envelope omitted",
         [&] {
             // Leaving the member out differs from null, which envelopeFor writes for a first
             // package and which is accepted. As sign() runs after the edit, the signature is
             // valid and cannot be the cause of the refusal.
             Json envelope = envelope1;
             envelope.erase("previous_envelope_sha256");
             return signer.sign(envelope);
         },
         RulePackageRejection::incompatible},
        {"other format",
         [&] {
             Json envelope = envelope1;
             envelope["format"] = "nurv.signed_rule_package.v2";
             return signer.sign(envelope);
         },
         RulePackageRejection::incompatible},
        {"upper-case content digest",
         [&] {
             // The same digest value in other letters: the form is refused as incompatible, before
             // a comparison with the payload could answer integrity.
             Json envelope = envelope1;
             std::string upper = envelope.at("content_sha256").get<std::string>();
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             envelope["content_sha256"] = upper;
             return signer.sign(envelope);
         },
         RulePackageRejection::incompatible},
        {"upper-case signature",
         [&] {
             // The signature is edited after signing and the envelope encoded directly, since
             // sign() would drop the edited value and make a new one.
             Json envelope = Json::parse(good);
             std::string upper = envelope.at("signature").get<std::string>();
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             envelope["signature"] = upper;
             return encodeSignedRuleCanonicalJson(envelope);
         },
         RulePackageRejection::incompatible},
        {"wrong content digest",
         [&] {
             // The signature covers this wrong digest and is valid, so the refusal comes from
             // comparing the digest with the payload.
             Json envelope = envelope1;
             envelope["content_sha256"] = digest;
             return signer.sign(envelope);
         },
         RulePackageRejection::integrity},
        {"invalid snapshot",
         [&] {
             // envelopeFor computes the content digest over the broken payload, so the digest
             // agrees and the snapshot's own validation has to refuse the id.
             Json payload = payload1;
             payload["snapshot_id"] = "not-a-uuid";
             return signer.sign(signer.envelopeFor(payload, std::nullopt));
         },
         RulePackageRejection::incompatible},
        {"revision 7 over a snapshot of 8",
         [&] {
             // Only the envelope's revision is lowered. The snapshot still says 8 and a previous
             // envelope is given, so the disagreement of the two revisions is the one thing left
             // to find.
             Json envelope = signer.envelopeFor(testing::rulePayloadOfRevision(8), digest);
             envelope["ruleset_revision"] = 7;
             return signer.sign(envelope);
         },
         RulePackageRejection::binding},
        {"revision 1 with a previous envelope", [&] { return signer.sign(signer.envelopeFor(payload1, digest)); },
         RulePackageRejection::binding},
        {"revision 2 without one",
         [&] { return signer.sign(signer.envelopeFor(testing::rulePayloadOfRevision(2), std::nullopt)); },
         RulePackageRejection::binding},
        {"another product",
         [&] {
             // Signed again after the edit: a valid signature does not make a package for another
             // product acceptable.
             Json envelope = envelope1;
             envelope["product"] = "nurv_canary";
             return signer.sign(envelope);
         },
         RulePackageRejection::binding},
        {"another channel",
         [&] {
             Json envelope = envelope1;
             envelope["channel"] = "canary";
             return signer.sign(envelope);
         },
         RulePackageRejection::binding},
        {"unknown key id",
         [&] {
             // The envelope names a key id that the keyring lacks. The next case keeps the default
             // id "test-key" but signs with seed 8, so the key is found and the signature itself
             // fails; both give the same code.
             const RulePackageSigner other(9, "other-key");
             return other.sign(other.envelopeFor(payload1, std::nullopt));
         },
         RulePackageRejection::signature},
        {"another key under the same id", [&] { return RulePackageSigner(8).sign(envelope1); },
         RulePackageRejection::signature},
        {"one byte of the payload changed after signing",
         [&] { return replaceOnce(good, "\"priority\":10", "\"priority\":11"); }, RulePackageRejection::integrity},
        {"one byte of the envelope changed after signing",
         [&] {
             // The content digest covers the payload alone, so an edit elsewhere in the envelope
             // gets past it and is stopped at the signature, while the payload edit above already
             // fails as integrity.
             Json envelope = Json::parse(good);
             envelope["key_id"] = "test-kez";
             return encodeSignedRuleCanonicalJson(envelope);
         },
         RulePackageRejection::signature},
        {"untouched", [&] { return good; }, std::nullopt},
    };
    // All cases are checked against the first signer's key, including those signed by another one.
    const PinnedRuleKeyring keyring = signer.keyring();
    for (const Case& c : cases) {
        // Names the case in a failure message, since every case fails on the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packageRejection(c.text(), keyring), c.expected);
    }
}

TEST(SignedRulePackageTest, AProductMismatchParsesAndIsRefusedAtVerification) {
    const RulePackageSigner signer;
    Json envelope = signer.envelopeFor(testing::rulePayloadOfRevision(1), std::nullopt);
    envelope["product"] = "nurv_canary";
    // Parsing must not throw here: it reports the product as written and leaves the comparison to
    // verification, which the table above cannot show because it runs both together.
    const SignedRulePackage parsed = parseSignedRulePackage(signer.sign(envelope));
    EXPECT_EQ(parsed.product, "nurv_canary");
    try {
        verifySignedRulePackage(parsed, signer.keyring());
        FAIL() << "verified";
    } catch (const RulePackageRejectedError& error) {
        EXPECT_EQ(error.code(), RulePackageRejection::binding);
        // The message carries the name of the code, so its exact wording is fixed too.
        EXPECT_STREQ(error.what(), "Signed rule package rejected (binding).");
    }
}

TEST(SignedRulePackageTest, APackageSignedByOpensslVerifiesAndFailsWithOneByteChanged) {
    // The keyring is built from the fixture's own public key, so this test does not depend on
    // RulePackageSigner and checks the signed bytes against a second Ed25519 implementation.
    const std::optional<PinnedRuleKeyring> keyring = loadSettingsSigningKeyring(
        {Json{{testing::kOpensslFixtureKeyId, testing::kOpensslFixturePublicKeyBase64}}.dump(), ""});
    ASSERT_TRUE(keyring);
    const std::string text = testing::kOpensslFixturePackage;
    EXPECT_EQ(packageRejection(text, *keyring), std::nullopt);
    // The signature's last digit, and one letter of the reviewer.
    std::string badSignature = text;
    // The searched text is 13 characters long, so + 13 lands on the first hex digit, and + 127 on
    // the last of the 128 digits that write a 64-byte signature.
    const std::size_t at = text.find("\"signature\":\"") + 13 + 127;
    // Swaps in a different digit that is still lower-case hex, so the form stays valid and only
    // the signature check can refuse it.
    badSignature[at] = badSignature[at] == '0' ? '1' : '0';
    EXPECT_EQ(packageRejection(badSignature, *keyring), RulePackageRejection::signature);
    // The reviewer is part of the payload, so the content digest fails before the signature is
    // looked at.
    EXPECT_EQ(packageRejection(replaceOnce(text, "\"boris\"", "\"borit\""), *keyring), RulePackageRejection::integrity);
}

TEST(SignedRulePackageTest, SemanticDigestIgnoresIdsAndTimesButTheEnvelopeDigestDoesNot) {
    const RulePackageSigner signer;
    Json a = testing::rulePayloadOfRevision(1);
    Json b = a;
    b["snapshot_id"] = "9d3f1c0a-2b4e-4f6a-8c1d-3e5f7a9b0c2d";
    b["published_at"] = "2025-03-01T09:30:00.000Z";
    // The reason is changed along with the id and the publishing time, so the test also requires
    // that the semantic digest leave it out.
    b["reason"] = "Другая причина";
    const SignedRulePackage pa = parseSignedRulePackage(signer.sign(signer.envelopeFor(a, std::nullopt)));
    const SignedRulePackage pb = parseSignedRulePackage(signer.sign(signer.envelopeFor(b, std::nullopt)));
    EXPECT_EQ(ruleSemanticSha256(pa.snapshot), ruleSemanticSha256(pb.snapshot));
    EXPECT_NE(rulePackageExactEnvelopeSha256(pa.text), rulePackageExactEnvelopeSha256(pb.text));
    Json c = a;
    // The counterpart: a rule's priority going from 10 to 11 changes what the rules mean, so the
    // semantic digest must differ.
    c["rules"][0]["priority"] = 11;
    const SignedRulePackage pc = parseSignedRulePackage(signer.sign(signer.envelopeFor(c, std::nullopt)));
    EXPECT_NE(ruleSemanticSha256(pa.snapshot), ruleSemanticSha256(pc.snapshot));
}

class SignedRulePackageOracleTest : public testing::TempDirTest {};

// Returns what the script prints, up to 255 bytes. Two digests of 64 digits and the space between
// them take 129, so the output fits.
std::string pythonDigest(const std::filesystem::path& script) {
    std::FILE* pipe = ::popen(("python3 " + script.string()).c_str(), "r");
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    return std::string(buffer, n);
}

TEST_F(SignedRulePackageOracleTest, EnvelopeAndContentDigestsMatchPython) {
    const RulePackageSigner signer;
    const std::string text = signer.sign(signer.envelopeFor(testing::rulePayloadOfRevision(1), std::nullopt));
    {
        // The package stream is a temporary and closes at the end of its statement; the script's
        // closes with the block. Both files are therefore fully written before Python opens them.
        std::ofstream(tempPath("package.json"), std::ios::binary) << text;
        std::ofstream script(tempPath("oracle.py"));
        // The envelope digest is taken over the package text encoded as a JSON string, quotes and
        // escapes included, not over its raw bytes; the content digest is taken over the canonical
        // payload. Each has its domain line in front. ensure_ascii=False keeps Cyrillic letters as
        // UTF-8, and end='' leaves out the newline that would break the comparison.
        script
            << "import hashlib, json\n"
               "text = open('"
            << tempPath("package.json").string()
            << "', encoding='utf-8').read()\n"
               "doc = json.loads(text)\n"
               "canon = lambda v: json.dumps(v, sort_keys=True, separators=(',', ':'), ensure_ascii=False)\n"
               "envelope = hashlib.sha256(('NURV_SIGNED_RULE_PACKAGE_EXACT_ENVELOPE_V1\\n' + canon(text))"
               ".encode()).hexdigest()\n"
               "content = hashlib.sha256(('NURV_RULE_SNAPSHOT_V1\\n' + canon(doc['payload'])).encode()).hexdigest()\n"
               "print(envelope + ' ' + content, end='')\n";
    }
    const SignedRulePackage package = parseSignedRulePackage(text);
    EXPECT_EQ(pythonDigest(tempPath("oracle.py")), rulePackageExactEnvelopeSha256(text) + " " + package.contentSha256);
}

}  // namespace
}  // namespace nurv

/*
 * Checks the text form of a binding: what the writer prints, what the reader takes back and which
 * code it gives for each deviation. The golden files are the fixed point, and most refusal tests
 * parse one, change a single thing, seal it again with resealBindingDocument and hand the text to
 * bindingReadRefusal. Sealing matters because the reader compares digests: without it an edited
 * body would be refused for its hash before the edited field was looked at. Digests are also
 * compared with values computed outside the code under test.
 */
#include "runtime_binding_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::bindingFixtureSettings;
using testing::bindingGoldenJson;
using testing::bindingReadRefusal;
using testing::readBindingGolden;
using testing::resealBindingDocument;

// Each of the three format versions in both seal states. The names are the variable part of the
// golden file names, so a new entry needs a file of that name.
const std::vector<std::string> kBindingGoldenNames = {"v1_active",      "v2_active",      "v3_active",
                                                      "v1_invalidated", "v2_invalidated", "v3_invalidated"};

// Hashes the text with the system's sha256sum, so that the expected digest does not come from the
// library being tested. A failed run returns an empty string, which callers must catch by checking
// for 64 characters.
std::string bindingDocumentSha256Sum(const std::string& text) {
    QProcess process;
    process.start(QStringLiteral("sha256sum"), {});
    process.write(QByteArray::fromStdString(text));
    // sha256sum reads until the end of its input. With the channel left open it would never
    // finish, and the wait below has no time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
    // The tool prints the 64 hex digits followed by a file name column and a line break, so only
    // the first 64 characters are the digest.
    return process.readAllStandardOutput().left(64).toStdString();
}

// Comparing the text as well as the value matters: two equal bindings could still be printed
// differently, and the digest is taken over the text.
TEST(RuntimeBindingDocumentTest, GoldenDocumentsRoundTripByteForByte) {
    for (const std::string& name : kBindingGoldenNames) {
        SCOPED_TRACE(name);
        const std::string golden = readBindingGolden(name);
        // readBindingGolden returns an empty string for a file it cannot open. Stopping here
        // reports that directly instead of as a parse error.
        ASSERT_FALSE(golden.empty());
        const ClientPilotRuntimeBinding binding = parseRuntimeBindingDocument(golden, bindingFixtureSettings());
        EXPECT_EQ(encodeRuntimeBindingDocument(binding), golden);
        EXPECT_EQ(parseRuntimeBindingDocument(encodeRuntimeBindingDocument(binding), bindingFixtureSettings()),
                  binding);
    }
}

// The writer is given no version; it follows from the parts present. A cash payout checkpoint
// makes it v3, otherwise a profile capability makes it v2, and with neither it is v1.
TEST(RuntimeBindingDocumentTest, VersionFollowsTheOptionalParts) {
    struct Case {
        std::string name;
        std::string format;
        bool profile;
        bool checkpoint;
        std::string seal;
    };
    // The two v3 rows differ in the profile capability, which shows that the checkpoint alone
    // decides for v3. The seal state has no influence on the version.
    const std::vector<Case> cases = {
        {"v1_active", "nurv.client_pilot_runtime_binding.v1", false, false, "active"},
        {"v2_invalidated", "nurv.client_pilot_runtime_binding.v2", true, false, "invalidated"},
        {"v3_active", "nurv.client_pilot_runtime_binding.v3", true, true, "active"},
        {"v3_invalidated", "nurv.client_pilot_runtime_binding.v3", false, true, "invalidated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientPilotRuntimeBinding binding = testing::readBindingFixture(c.name);
        EXPECT_EQ(binding.fields().profileConsentCapability.has_value(), c.profile);
        EXPECT_EQ(binding.fields().cashPayoutCheckpoint.has_value(), c.checkpoint);
        EXPECT_EQ(binding.fields().sealState, c.seal);
        EXPECT_EQ(Json::parse(encodeRuntimeBindingDocument(binding)).at("format"), c.format);
    }
}

TEST(RuntimeBindingDocumentTest, DigestIsTheSha256OfTheDocumentText) {
    for (const std::string& name : {std::string("v1_active"), std::string("v3_active")}) {
        SCOPED_TRACE(name);
        const std::string golden = readBindingGolden(name);
        const ClientPilotRuntimeBinding binding = parseRuntimeBindingDocument(golden, bindingFixtureSettings());
        const std::string expected = bindingDocumentSha256Sum(golden);
        // Guards against a missing or failed sha256sum, so that the comparison below is made with
        // a real digest.
        ASSERT_EQ(expected.size(), 64u);
        EXPECT_EQ(runtimeBindingDigest(binding), expected);
    }
}

// The digest inside the document covers the body alone, unlike runtimeBindingDigest, which covers
// the whole text. The value from the oracle is compared with both the hash function and the member
// the writer puts in.
TEST(RuntimeBindingDocumentTest, BodyDigestMatchesTheOracle) {
    const ClientPilotRuntimeBinding binding = testing::readBindingFixture("v2_active");
    const Json body = encodeRuntimeBindingBody(binding);
    const std::string expected = testing::oracleCanonicalSha256(body);
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(canonicalJsonSha256(body), expected);
    EXPECT_EQ(Json::parse(encodeRuntimeBindingDocument(binding)).at("body_sha256"), expected);
}

// One change of the valid v1 document per row; each reader code once.
TEST(RuntimeBindingDocumentTest, ReaderRefusesEachDeviationWithItsCode) {
    const Json base = bindingGoldenJson("v1_active");
    const std::string golden = readBindingGolden("v1_active");
    // A well-formed digest that belongs to other content, so it gets past the form check and fails
    // only when compared with the body.
    const std::string otherDigest = sha256HexOfText("another body");
    // Works on a copy of base, so edits do not add up from row to row. Passing false for
    // rehashParts leaves the grant and capability digests as the edit left them; the row with the
    // upper-case metadata digest needs this, since rehashing would overwrite the very value it
    // sets.
    auto edited = [&](const std::function<void(Json&)>& edit, bool rehashParts = true) {
        Json document = base;
        edit(document);
        return resealBindingDocument(document, rehashParts);
    };
    // Nine entries with proper key ids and digests, so that only their number is wrong. Eight are
    // accepted.
    Json nine = Json::object();
    for (int i = 0; i < 9; ++i) nine["key-" + std::to_string(i)] = sha256HexOfText(std::to_string(i));
    const std::string lateWindow = "2026-07-21T09:30:00.000001Z";

    struct Case {
        std::string label;
        std::string text;
        std::string expected;
    };
    // The first rows fail at successive stages. Without its closing brace the golden is no longer
    // JSON; with a leading blank it still parses but is not the canonical text; "[]" is canonical
    // but not an object. Expected texts that start with "format: " come from the contract readers
    // of the nested parts, the others are the binding's own codes.
    const std::vector<Case> cases = {
        {"not JSON", golden.substr(0, golden.size() - 1), "runtime_binding_json_invalid"},
        {"white space", " " + golden, "runtime_binding_not_canonical"},
        {"not an object", "[]", "runtime_binding_binding invalid"},
        {"fifth key", edited([](Json& d) { d["signature"] = "x"; }), "runtime_binding_keys_invalid"},
        {"v2 with schema 3", edited([](Json& d) {
             // Format and schema version must name the same version. Both are changed so that they
             // disagree with each other, not merely with the body.
             d["format"] = "nurv.client_pilot_runtime_binding.v2";
             d["schema_version"] = 3;
         }),
         "runtime_binding_version_unsupported"},
        {"body a list", edited([](Json& d) { d["body"] = Json::array(); }), "runtime_binding_body invalid"},
        {"upper-case digest",
         [&] {
             // Sealing first gives the right digest, and only then is its case changed. The text
             // is then encoded directly, because sealing again would put the lower-case digest
             // back.
             Json d = Json::parse(edited([](Json&) {}));
             std::string digest = d["body_sha256"];
             // The cast keeps the argument of toupper in its allowed range, as a negative char
             // would be undefined behaviour. Digits pass through unchanged.
             for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             d["body_sha256"] = digest;
             return encodeCanonicalJson(d);
         }(),
         "runtime_binding_body_sha256 invalid"},
        {"digest of another body",
         [&] {
             // The body is untouched and only the stored digest is wrong. Sealing would repair it,
             // so the document is encoded as it stands.
             Json d = base;
             d["body_sha256"] = otherDigest;
             return encodeCanonicalJson(d);
         }(),
         "runtime_binding_hash_mismatch"},
        {"bootstrap a text", edited([](Json& d) { d["body"]["bootstrap"] = "first"; }),
         "runtime_binding_bootstrap invalid"},
        {"grant metadata a list", edited([](Json& d) { d["body"]["grant"]["metadata"] = Json::array(); }, false),
         "runtime_binding_grant.metadata invalid"},
        {"empty seal state", edited([](Json& d) { d["body"]["seal_state"] = ""; }),
         "runtime_binding_seal_state invalid"},
        {"empty invalidation code", edited([](Json& d) { d["body"]["invalidation_code"] = ""; }),
         "runtime_binding_invalidation_code invalid"},
        {"upper-case owner", edited([](Json& d) {
             // The first character stays a hex digit, so the id is wrong only in its case.
             std::string owner = d["body"]["local_identity"]["device_owner_user_id"];
             owner[0] = 'F';
             d["body"]["local_identity"]["device_owner_user_id"] = owner;
         }),
         "runtime_binding_device_owner_user_id invalid"},
        {"scope as text", edited([](Json& d) { d["body"]["local_identity"]["device_scope_all"] = "false"; }),
         "runtime_binding_device_scope_all invalid"},
        {"installation of version 5", edited([](Json& d) {
             // A well-formed UUID whose version digit, the first of the third group, is 5. It has
             // its own code, while the empty id in the next row fails as a text field.
             d["body"]["local_identity"]["installation_id"] = "3f2b8c1e-9a4d-5e6f-8b2a-1c3d5e7f9a0b";
         }),
         "runtime_binding_installation_invalid"},
        {"empty installation", edited([](Json& d) { d["body"]["local_identity"]["installation_id"] = ""; }),
         "runtime_binding_installation_id invalid"},
        {"short device key digest",
         edited([](Json& d) { d["body"]["local_identity"]["device_key_sha256"] = std::string(63, 'a'); }),
         "runtime_binding_device_key_sha256 invalid"},
        {"81-character role", edited([](Json& d) { d["body"]["grant"]["metadata"]["role"] = std::string(81, 'r'); }),
         "format: role is invalid"},
        {"grant window 1 us late", edited([&](Json& d) { d["body"]["grant"]["metadata"]["expires_at"] = lateWindow; }),
         "format: offline grant time window is invalid"},
        {"two close modes", edited([](Json& d) {
             // The contract wants exactly one mode here, so a list of two is refused even though
             // the mode in use is among them.
             d["body"]["capability"]["snapshot"]["contract_modes"]["rental.close.v3"] =
                 Json::array({"final_preserve_cash_deposit_return", "partial_preserve"});
         }),
         "format: contract_modes must contain one supported rental.close.v3 mode"},
        {"metadata digest upper-case",
         edited([](Json& d) { d["body"]["grant"]["metadata_sha256"] = std::string(64, 'A'); }, false),
         "runtime_binding_metadata_sha256 invalid"},
        {"schema version as text",
         edited([](Json& d) { d["body"]["client_compatibility"]["command_schema_version"] = "1"; }),
         "runtime_binding_command_schema_version invalid"},
        {"empty product", edited([](Json& d) { d["body"]["client_compatibility"]["product"] = ""; }),
         "runtime_binding_product invalid"},
        {"keyring a list",
         edited([](Json& d) { d["body"]["client_compatibility"]["consent_key_fingerprints"] = Json::array(); }),
         "runtime_binding_consent_key_fingerprints invalid"},
        {"empty fingerprint",
         edited([](Json& d) { d["body"]["client_compatibility"]["consent_key_fingerprints"]["consent-2026.a"] = ""; }),
         "runtime_binding_key_fingerprint invalid"},
        {"9 keyring entries",
         edited([&](Json& d) { d["body"]["client_compatibility"]["consent_key_fingerprints"] = nine; }),
         "runtime_binding_keyring_invalid"},
        {"time without milliseconds",
         edited([](Json& d) { d["body"]["trusted_time"]["trusted_server_time_high_water"] = "2026-07-18T09:30:00Z"; }),
         "runtime_binding_trusted_server_time_high_water invalid"},
        {"uptime as a real", edited([](Json& d) { d["body"]["trusted_time"]["monotonic_uptime_high_water_ms"] = 1.5; }),
         "runtime_binding_monotonic_uptime_high_water_ms invalid"},
        {"empty boot session", edited([](Json& d) { d["body"]["trusted_time"]["boot_session_id"] = ""; }),
         "runtime_binding_boot_session_id invalid"},
        {"nil boot session",
         edited([](Json& d) { d["body"]["trusted_time"]["boot_session_id"] = "00000000-0000-0000-0000-000000000000"; }),
         "runtime_binding_boot_session_invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(bindingReadRefusal(c.text), c.expected);
    }
}

// Each version has a fixed set of body keys: a part that belongs to a later version is as wrong as
// a required part that is absent. The rows also cover limits inside the optional parts.
TEST(RuntimeBindingDocumentTest, VersionsAndOptionalPartsAreReadStrictly) {
    const Json v2 = bindingGoldenJson("v2_active");
    const Json v3 = bindingGoldenJson("v3_active");
    const Json v1 = bindingGoldenJson("v1_active");
    // The document is taken by value, so the three parsed goldens stay unchanged and can serve
    // several rows.
    auto edited = [](Json document, const std::function<void(Json&)>& edit) {
        edit(document);
        return resealBindingDocument(document);
    };
    // Copies of one valid document with the versions v0 to v128. No two share a version, so the
    // number of documents is what gets refused and not a repetition.
    Json hundredTwentyNine = Json::array();
    const Json firstDocument = v2["body"]["profile_consent_capability"]["documents"][0];
    for (int i = 0; i < 129; ++i) {
        Json document = firstDocument;
        document["version"] = "v" + std::to_string(i);
        hundredTwentyNine.push_back(document);
    }
    struct Case {
        std::string label;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"v3 with schema 2", edited(v3, [](Json& d) { d["schema_version"] = 2; }),
         "runtime_binding_version_unsupported"},
        {"v3 without checkpoint", edited(v3, [](Json& d) { d["body"].erase("cash_payout_checkpoint"); }),
         "runtime_binding_keys_invalid"},
        {"v1 with a profile capability",
         edited(v1,
                [&](Json& d) { d["body"]["profile_consent_capability"] = v2["body"]["profile_consent_capability"]; }),
         "runtime_binding_keys_invalid"},
        {"v2 without a profile capability", edited(v2, [](Json& d) { d["body"].erase("profile_consent_capability"); }),
         "runtime_binding_keys_invalid"},
        {"checkpoint count 0", edited(v3, [](Json& d) { d["body"]["cash_payout_checkpoint"]["count"] = 0; }),
         "format: Invalid cash payout checkpoint."},
        {"129 documents",
         edited(v2, [&](Json& d) { d["body"]["profile_consent_capability"]["documents"] = hundredTwentyNine; }),
         "format: invalid profile consent capabilities"},
        {"deadline with +00:00",
         edited(
             v1,
             [](Json& d) { d["body"]["trusted_time"]["offline_intake_deadline"] = "2026-07-19T09:30:00.000+00:00"; }),
         "runtime_binding_offline_intake_deadline invalid"},
        {"key id with a dot first",
         edited(v1,
                [](Json& d) {
                    // The new entry copies a valid fingerprint, which leaves the leading dot of
                    // its key id as the only fault.
                    Json& ring = d["body"]["client_compatibility"]["consent_key_fingerprints"];
                    ring[".consent"] = ring["consent-2026.a"];
                }),
         "runtime_binding_keyring_invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(bindingReadRefusal(c.text), c.expected);
    }
    // A version 3 document whose body lacks the profile capability reads as
    // a binding without one.
    const ClientPilotRuntimeBinding withoutProfile = testing::readBindingFixture("v3_invalidated");
    EXPECT_FALSE(withoutProfile.fields().profileConsentCapability.has_value());
    // The checkpoint is required in v3, so it can be dereferenced here. Reading its count shows
    // that the part was decoded and not merely found.
    EXPECT_EQ(withoutProfile.fields().cashPayoutCheckpoint->count(), 3);
}

// Each text holds the same values as the golden and differs only in how they are written, so its
// digests still fit and the form alone causes the refusal.
TEST(RuntimeBindingDocumentTest, NotCanonicalComesBeforeEveryOtherCheck) {
    const Json base = bindingGoldenJson("v1_active");
    // Key order, a number form and white space inside: each alone.
    std::string reordered = readBindingGolden("v1_active");
    // The comma belongs to the member that is moved, so cutting it out and putting it back
    // elsewhere both leave valid JSON.
    const std::string formatMember = "\"format\":\"nurv.client_pilot_runtime_binding.v1\",";
    const std::size_t at = reordered.find(formatMember);
    ASSERT_NE(at, std::string::npos);
    reordered.erase(at, formatMember.size());
    // Position 1 is just behind the opening brace. Canonical order sorts the keys, so "body" has
    // to come before "format".
    reordered.insert(1, formatMember);
    std::string realNumber = readBindingGolden("v1_active");
    // The opening quote is part of the search text and keeps it from matching the end of
    // "command_schema_version" inside the body.
    const std::string schemaMember = "\"schema_version\":1";
    realNumber.replace(realNumber.find(schemaMember), schemaMember.size(), "\"schema_version\":1.00");
    for (const std::string& text : {reordered, realNumber, base.dump(2)}) {
        EXPECT_EQ(bindingReadRefusal(text), "runtime_binding_not_canonical");
    }
}

// Parts that read in another form than the writer's would give the binding
// another digest than its document: refused, never rewritten.
TEST(RuntimeBindingDocumentTest, PartsMustPrintBackAsRead) {
    const Json base = bindingGoldenJson("v1_active");
    struct Case {
        std::string label;
        std::function<void(Json&)> edit;
    };
    // The accepted time form depends on the part: an offset of +00:00 is foreign to a grant time,
    // while Z is foreign to a capability time. The part readers do take these forms, so each is
    // noticed only when the binding is printed again.
    const std::vector<Case> cases = {
        {"bootstrap time without milliseconds",
         [](Json& d) { d["body"]["bootstrap"]["first"]["server_time"] = "2026-07-18T09:00:00Z"; }},
        {"grant time with +00:00",
         [](Json& d) { d["body"]["grant"]["metadata"]["issued_at"] = "2026-07-18T09:00:00.000+00:00"; }},
        {"capability time with Z",
         [](Json& d) { d["body"]["capability"]["snapshot"]["server_time"] = "2026-07-18T09:15:00.250Z"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Json document = base;
        c.edit(document);
        // The part digests are those of the writer's form, so only the
        // print-back check can tell.
        const std::string written = resealBindingDocument(document, false);
        // The text is canonical JSON in itself. The refusal arises because the writer would print
        // the parsed part differently from what was read.
        EXPECT_EQ(bindingReadRefusal(written), "runtime_binding_not_canonical");
    }
}

}  // namespace
}  // namespace nurv

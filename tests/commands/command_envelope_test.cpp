/*
 * Checks how command envelopes are parsed, written and hashed, and the bounds on the payloads,
 * identifiers and names inside them. Most envelope tests take one accepted fixture command, change
 * a field and pass it to a helper that turns a refusal into its message and success into
 * "accepted", so one comparison covers both outcomes. Digests are checked from two sides: against
 * an oracle run in another process, and against the hash of the whole written envelope. The
 * payload and syntax tests call the lower steps directly, without an envelope around them.
 */
#include "commands/envelope/command_envelope.h"
#include "commands/envelope/command_payload.h"
#include "commands/fields/command_syntax.h"

#include "command_fixtures.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

Json envelopeTestCommand() { return testing::readCommandFixture("envelope/rental_close_command.json"); }

// Catches ContractFormatError alone; an exception of another type leaves the helper and fails the
// test instead of passing for a refusal.
std::string envelopeTestRefusal(const Json& command) {
    try {
        static_cast<void>(parseCommandEnvelope(command));
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "accepted";
}

std::string envelopeTestUuid(int index) {
    char text[40];
    // The index fills the last twelve digits, so 7 gives 00000000-0000-4000-8000-000000000007. The
    // 36 characters and the terminator fit in the buffer, and different indexes give different
    // identifiers.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", index);
    return text;
}

TEST(CommandEnvelopeTest, EachRefusalOfTheFixtureTableGivesItsMessage) {
    const Json base = envelopeTestCommand();
    // A fixture file that cannot be opened is read as null, and this stops the test before edits
    // are applied to it.
    ASSERT_TRUE(base.is_object());
    // The unedited command must pass, so that each refusal below comes from its own edit.
    EXPECT_EQ(envelopeTestRefusal(base), "accepted");
    const Json cases = testing::readCommandFixture("envelope/refusals.json");
    // An empty or shortened table would let the loop pass while checking little.
    ASSERT_GT(cases.size(), 30u);
    for (const Json& row : cases) {
        // The edits go onto a fresh copy of the base, so one row does not carry over into the
        // next.
        EXPECT_EQ(envelopeTestRefusal(testing::applyFixtureEdits(base, row)), row.at("message").get<std::string>())
            << row.at("case");
    }
}

TEST(CommandEnvelopeTest, KeyOrderIsFreeAndTheWrittenFormFollowsTheFieldTable) {
    const Json base = envelopeTestCommand();
    Json reversed = Json::object();
    // Inserting from last to first turns the key order around, so the order checked below cannot
    // simply be copied from the input.
    for (auto it = base.rbegin(); it != base.rend(); ++it) reversed[it.key()] = it.value();
    const CommandEnvelope envelope = parseCommandEnvelope(reversed);
    const Json written = commandEnvelopeToJson(envelope);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> order = {"operation_id",    "contract",          "organization_id", "point_id",
                                            "actor_user_id",   "actor_employee_id", "device_id",       "occurred_at",
                                            "client_sequence", "expected_revision", "dependencies",    "payload",
                                            "client_version",  "schema_version"};
    EXPECT_EQ(keys, order);
    EXPECT_EQ(written, base);
}

TEST(CommandEnvelopeTest, DigestEqualsTheOracleAndARewrittenEnvelopeGivesItsTextBack) {
    const Json base = envelopeTestCommand();
    const CommandEnvelope envelope = parseCommandEnvelope(base);
    const std::string oracle = testing::oracleCanonicalSha256(base);
    // The oracle helper returns an empty string when its process fails; the length check tells
    // that apart from a real digest of 64 hex digits.
    ASSERT_EQ(oracle.size(), 64u);
    EXPECT_EQ(commandEnvelopeSha256(envelope), oracle);
    const std::string stored = encodeCanonicalJson(commandEnvelopeToJson(envelope));
    // Parsing the canonical text and writing it again must give the same bytes, so a stored
    // envelope can be reread without changing its digest.
    const CommandEnvelope again = parseCommandEnvelope(Json::parse(stored));
    EXPECT_EQ(encodeCanonicalJson(commandEnvelopeToJson(again)), stored);
    EXPECT_EQ(commandEnvelopeSha256(again), oracle);
}

// The digest is taken over the canonical text written member by member with
// the payload's text kept from its check: it equals the digest of the whole
// written envelope's canonical text for every shape of the fields.
TEST(CommandEnvelopeTest, TheDigestEqualsTheWholeWrittenEnvelopesDigest) {
    const Json base = envelopeTestCommand();
    // Each case replaces one field of the fixture command. 9007199254740993 is 2^53 + 1, the first
    // positive integer a double cannot hold, so a detour through floating point would alter the
    // text.
    const struct {
        const char* name;
        const char* key;
        Json value;
    } cases[] = {
        {"the fixture", "schema_version", 1},
        {"no actor employee", "actor_employee_id", nullptr},
        {"a fractional occurrence", "occurred_at", "2025-03-01T10:00:00.250000+00:00"},
        {"two dependencies", "dependencies",
         Json::array({"5f6a7b8c-9d0e-4fb0-9c2d-4d5e6f708192", "6f7a8b9c-0d1e-4fa0-8c2d-4d5e6f708193"})},
        {"a Cyrillic client version", "client_version", "десктоп-2"},
        {"a large sequence", "client_sequence", 9007199254740993},
    };
    // These texts exercise escaping and multi-byte characters: quotes, a backslash, a newline, a
    // tab and a character outside the BMP. Six cases by four texts make 24 envelopes.
    const char* const comments[] = {"Вернули без замечаний", "кавычка \" и \\ черта", "строка\nи\tтаб", "🚲"};
    for (const auto& c : cases) {
        for (const char* comment : comments) {
            Json command = base;
            command[c.key] = c.value;
            command["payload"]["comment"] = comment;
            ASSERT_EQ(envelopeTestRefusal(command), "accepted") << c.name << " / " << comment;
            const CommandEnvelope envelope = parseCommandEnvelope(command);
            EXPECT_EQ(commandEnvelopeSha256(envelope),
                      sha256HexOfText(encodeCanonicalJson(commandEnvelopeToJson(envelope))))
                << c.name << " / " << comment;
            // The normalizer returns the payload together with its text, and that text must be
            // canonical because the digest is built from it without encoding the payload again.
            const NormalizedCommandPayload normalized = normalizeCommandPayloadWithText(command["payload"]);
            EXPECT_EQ(normalized.payload, command["payload"]) << c.name;
            EXPECT_EQ(normalized.canonicalJson, encodeCanonicalJson(command["payload"])) << c.name;
        }
    }
}

TEST(CommandEnvelopeTest, OccurredAtIsWrittenWithOffsetAndSixFractionDigitsOnlyWhenNeeded) {
    struct Row {
        const char* text;
        const char* written;
    };
    // A trailing Z becomes +00:00. A fraction of .5 is padded to .500000, one microsecond is kept,
    // and .000 disappears because it adds nothing.
    const Row rows[] = {
        {"2025-03-01T10:00:00Z", "2025-03-01T10:00:00+00:00"},
        {"2025-03-01T10:00:00.5Z", "2025-03-01T10:00:00.500000+00:00"},
        {"2025-03-01T10:00:00.000001+00:00", "2025-03-01T10:00:00.000001+00:00"},
        {"2025-03-01T10:00:00.000Z", "2025-03-01T10:00:00+00:00"},
    };
    Json command = envelopeTestCommand();
    for (const Row& row : rows) {
        command["occurred_at"] = row.text;
        EXPECT_EQ(commandEnvelopeToJson(parseCommandEnvelope(command)).at("occurred_at"), row.written) << row.text;
    }
}

TEST(CommandEnvelopeTest, DependencyAndClientVersionBounds) {
    Json command = envelopeTestCommand();
    Json dependencies = Json::array();
    // Indexes 0 to 127 give 128 distinct identifiers, the most a command may depend on; the client
    // version below sits at its own limit as well.
    for (int i = 0; i < 128; ++i) dependencies.push_back(envelopeTestUuid(i));
    command["dependencies"] = dependencies;
    command["client_version"] = std::string(64, 'v');
    EXPECT_EQ(envelopeTestRefusal(command), "accepted");
    // 63 units and one character outside the BMP (two units): 65 units.
    command["client_version"] = std::string(63, 'v') + "\xF0\x9F\x9A\xB2";
    EXPECT_EQ(envelopeTestRefusal(command), "client_version length must be 1..64");
    // 62 + 2 = 64 units pass although the text takes 66 bytes in UTF-8, so the limit does not
    // count bytes.
    command["client_version"] = std::string(62, 'v') + "\xF0\x9F\x9A\xB2";
    EXPECT_EQ(envelopeTestRefusal(command), "accepted");
    // The 129th identifier. The client version is back at an accepted length, so the dependency
    // count is the one thing left to refuse.
    dependencies.push_back(envelopeTestUuid(128));
    command["dependencies"] = dependencies;
    EXPECT_EQ(envelopeTestRefusal(command), "dependencies length must be <=128");
}

TEST(CommandEnvelopeTest, RevisionZeroSatisfiesTheEnvelopeButNotTheCloseRule) {
    Json command = envelopeTestCommand();
    // The payload still belongs to a rental close, so the repair contract must refuse its keys;
    // reaching that refusal proves that revision 0 got past the envelope.
    command["contract"] = "repair.update.v3";
    command["expected_revision"] = 0;
    // The envelope-level rule passes; the refusal comes from the payload step.
    EXPECT_EQ(envelopeTestRefusal(command), "repair_payload_keys_invalid");
    command["contract"] = "rental.close.v3";
    EXPECT_EQ(envelopeTestRefusal(command), "Invalid rental.close.v3 payload");
    // The largest signed 32-bit value. Nothing but the revision differs from the refused command
    // above.
    command["expected_revision"] = 2147483647;
    EXPECT_EQ(envelopeTestRefusal(command), "accepted");
}

std::string payloadTestRefusal(const Json& payload) {
    try {
        static_cast<void>(normalizeCommandPayload(payload));
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "accepted";
}

// An object whose scalar sits at the given depth.
Json payloadTestNested(int depth) {
    // Built from the inside out. Odd levels wrap in an object and even ones in an array, and level
    // 1 comes last, so any depth from 1 up has the object root a payload needs. Depth 2 gives
    // {"k":[1]}.
    Json value = 1;
    for (int level = depth; level > 0; --level) value = level % 2 ? Json::object({{"k", value}}) : Json::array({value});
    return value;
}

TEST(CommandPayloadTest, DepthNodeAndSizeBounds) {
    EXPECT_EQ(payloadTestRefusal(payloadTestNested(20)), "accepted");
    EXPECT_EQ(payloadTestRefusal(payloadTestNested(21)), "payload exceeds maximum depth");
    // The root and 4095 values: 4096 nodes.
    Json wide = Json::object();
    Json list = Json::array();
    // Nulls and booleans count as nodes too: the root, the list and 4094 items make 4096, and the
    // item added below makes 4097.
    for (int i = 0; i < 4094; ++i) list.push_back(i % 2 ? Json(true) : Json());
    wide["list"] = list;
    EXPECT_EQ(payloadTestRefusal(wide), "accepted");
    wide["list"].push_back(0);
    EXPECT_EQ(payloadTestRefusal(wide), "payload exceeds maximum node count");
    // {"t":"..."} is 8 bytes around the text.
    Json sized = Json::object({{"t", std::string(kCommandPayloadMaxBytes - 8, 'a')}});
    EXPECT_EQ(encodeCanonicalJson(sized).size(), kCommandPayloadMaxBytes);
    EXPECT_EQ(payloadTestRefusal(sized), "accepted");
    // One letter more than the accepted text. The letter is plain ASCII, so it takes one byte and
    // needs no escape.
    sized["t"] = std::string(kCommandPayloadMaxBytes - 7, 'a');
    EXPECT_EQ(payloadTestRefusal(sized), "payload exceeds 64 KiB");
}

TEST(CommandPayloadTest, NonFiniteNumbersAreRefusedAndKeyOrderIsKept) {
    EXPECT_EQ(payloadTestRefusal(Json::object({{"x", std::numeric_limits<double>::infinity()}})),
              "payload cannot contain non-finite numbers");
    // Here the number sits inside an array, so the check has to go below the top-level members.
    EXPECT_EQ(payloadTestRefusal(Json::object({{"x", Json::array({std::nan("")})}})),
              "payload cannot contain non-finite numbers");
    EXPECT_EQ(payloadTestRefusal(Json::array()), "payload must be an object");
    const Json ordered = Json::parse(R"({"b":1,"a":{"d":2.5,"c":[null,"x"]}})");
    // Compared as text, so that a change in member order shows, in the nested object too.
    EXPECT_EQ(normalizeCommandPayload(ordered).dump(), ordered.dump());
}

TEST(CommandSyntaxTest, NameBasedIdentifiersCheckTheirNamespace) {
    const std::string a = derivePilotNameBasedUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "deposit-event");
    // Blanks around the namespace and the case of its letters do not change the result.
    EXPECT_EQ(a, derivePilotNameBasedUuid("  6BA7B810-9DAD-11D1-80B4-00C04FD430C8 ", "deposit-event"));
    // Python: uuid.uuid5(uuid.NAMESPACE_DNS, "deposit-event")
    EXPECT_EQ(a, "2a5bc407-0f70-5a03-9f2b-ae490e567dd8");
    EXPECT_NE(a, derivePilotNameBasedUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "deposit-event2"));
    // In turn: version digit 0, a fourth group starting with 7, which is outside the variant
    // range, and no hyphens.
    for (const char* bad : {"6ba7b810-9dad-01d1-80b4-00c04fd430c8", "6ba7b810-9dad-11d1-70b4-00c04fd430c8",
                            "6ba7b8109dad11d180b400c04fd430c8"}) {
        try {
            static_cast<void>(derivePilotNameBasedUuid(bad, "x"));
            // Reached only when nothing was thrown; without it an accepted namespace would pass
            // unnoticed.
            ADD_FAILURE() << bad;
        } catch (const CodedProblem& problem) {
            EXPECT_EQ(problem.code(), "uuid_invalid");
            EXPECT_EQ(std::string(problem.what()),
                      "NurvV3PilotDatabaseException(uuid_invalid): namespace is not a canonical UUID.");
        }
    }
}

TEST(CommandSyntaxTest, EntityTypesAndContractNames) {
    const auto refusal = [](auto check) -> std::string {
        try {
            check();
        } catch (const ContractFormatError& error) {
            return error.what();
        }
        return "accepted";
    };
    struct Row {
        std::string entityType;
        const char* result;
    };
    // The rows stand on both sides of the length limit, 80 against 81 characters, then try a
    // leading digit, a capital letter and an empty name.
    const Row rows[] = {{"rental_cash_payout_adjudication_refs_v1", "accepted"},
                        {std::string(80, 'a'), "accepted"},
                        {std::string(81, 'a'), "entity_type has invalid syntax"},
                        {"1rental", "entity_type has invalid syntax"},
                        {"Rental", "entity_type has invalid syntax"},
                        {"", "entity_type has invalid syntax"}};
    for (const Row& row : rows) {
        EXPECT_EQ(refusal([&] { requireEntityTypeSyntax(row.entityType); }), row.result) << row.entityType;
    }
    for (const char* good : {"a.v1", "cash_shift.open.v3", "a.b_2.c.v10"}) {
        EXPECT_EQ(refusal([&] { requireContractSyntax(good, "contract"); }), "accepted") << good;
    }
    // In turn: a version with no name, version zero, an empty segment, no version, a capital V, a
    // leading underscore, a trailing dot and a letter after the version number. The label passed
    // in opens the message.
    for (const char* bad : {"v1", "a.v0", "a..v1", "a.b", "a.V1", "_a.v1", "a.v1.", "a.v1x"}) {
        EXPECT_EQ(refusal([&] { requireContractSyntax(bad, "grant"); }), "grant has invalid contract syntax") << bad;
    }
}

}  // namespace
}  // namespace nurv

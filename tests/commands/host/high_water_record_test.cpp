/*
 * Checks the text form of the high-water record: what the writer produces, and which code the
 * reader gives for each way a text can be wrong. The reader works in fixed steps, from size and
 * JSON through canonical form, keys and version to the single fields and the rules of each state,
 * and the first failing step decides the code. Helpers turn a call into a short outcome string, so
 * that the tables can list expected codes, and build bad texts by changing one valid record. The
 * last tests cover the slot read, which wraps a text with its digest and tolerates one that does
 * not parse.
 */
#include "commands/host/high_water_record.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"
#include "host_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::hostValidRecord;

// Having a checkpoint is what makes the writer choose the v2 format; the plain valid record is
// written as v1.
SecureHighWaterRecord highWaterTestWithCheckpoint() {
    SecureHighWaterRecord record = hostValidRecord();
    record.cashPayoutCheckpoint = CashPayoutCheckpoint(3, testing::kHostCheckpointDigest);
    return record;
}

// The code of the refusal, "format: <text>" for the checkpoint's format
// error, or "read" when the text reads.
std::string highWaterTestOutcome(const std::function<void()>& run) {
    // Exceptions of other types are not caught, so an unexpected one fails the test instead of
    // turning into an outcome string.
    try {
        run();
    } catch (const NurvV3ClientPilotSecureHighWaterException& problem) {
        return problem.code();
    } catch (const FormatError& error) {
        // Checkpoint errors come as a FormatError with a text and no code; the prefix keeps them
        // apart from the record's own refusals.
        return std::string("format: ") + error.what();
    }
    return "read";
}

std::string highWaterTestRead(const std::string& text) {
    return highWaterTestOutcome([&] { static_cast<void>(validateSecureHighWaterRecord(text)); });
}

// Shares the outcome strings of the reader, so "read" here means that the fields were accepted.
std::string highWaterTestMake(const SecureHighWaterRecord& fields) {
    return highWaterTestOutcome([&] { static_cast<void>(makeSecureHighWaterRecord(fields)); });
}

// The valid text of the given record with one change made to its JSON,
// written back canonically.
std::string highWaterTestTextWith(const SecureHighWaterRecord& record, const std::function<void(Json&)>& change) {
    // Writing the changed value back in canonical form matters: otherwise the reader would stop at
    // the canonical check and not reach the rule under test.
    Json value = Json::parse(encodeSecureHighWaterRecord(record));
    change(value);
    return encodeCanonicalJson(value);
}

// The same members written compactly in reverse key order.
std::string highWaterTestReversed(const std::string& text) {
    const Json value = Json::parse(text);
    Json reversed = Json::object();
    // Each step puts the current key in front of those gathered so far: for keys a and b the
    // object goes from {a} to {b, a}. This needs a Json type that keeps insertion order, since
    // sorted keys would give the canonical text again.
    for (auto it = value.items().begin(); it != value.items().end(); ++it) {
        Json next = Json::object();
        next[it.key()] = it.value();
        next.update(reversed);
        reversed = next;
    }
    return reversed.dump();
}

TEST(SecureHighWaterRecordTest, WritesTheCanonicalTextOfBothVersionsAndReadsItBack) {
    const std::string v1 = encodeSecureHighWaterRecord(hostValidRecord());
    // The expected text is spelled out in full because its bytes are the contract: keys sorted, no
    // blanks, null written out, and times with three decimals and a Z. The slot digest is taken
    // over these bytes, so a change of layout changes the digest too.
    EXPECT_EQ(v1,
              "{\"binding_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\","
              "\"boot_session_id\":\"b7e4d2a0-1c3f-4e5d-9a8b-7c6d5e4f3a21\","
              "\"format\":\"nurv.client_pilot_secure_high_water.v1\","
              "\"installation_id\":\"3f2b8c1e-9a4d-4f6b-8c2e-1d7a5b9e0c34\","
              "\"local_wall_time_high_water\":\"2026-07-18T09:31:15.250Z\","
              "\"monotonic_uptime_high_water_ms\":86400000,\"reason\":null,\"record_version\":7,"
              "\"schema_version\":1,\"state\":\"active\","
              "\"trusted_server_time_high_water\":\"2026-07-18T09:30:00.000Z\"}");
    EXPECT_EQ(validateSecureHighWaterRecord(v1), hostValidRecord());

    const std::string v2 = encodeSecureHighWaterRecord(highWaterTestWithCheckpoint());
    const Json v2Value = Json::parse(v2);
    EXPECT_EQ(v2Value.at("format"), "nurv.client_pilot_secure_high_water.v2");
    // The schema number moves together with the format: 1 without a checkpoint, 2 with one.
    EXPECT_EQ(v2Value.at("schema_version"), 2);
    EXPECT_EQ(v2Value.at("cash_payout_checkpoint").dump(),
              "{\"count\":3,\"format\":\"nurv.cash_payout_checkpoint.v1\",\"sha256\":\"" +
                  std::string(testing::kHostCheckpointDigest) + "\"}");
    EXPECT_EQ(validateSecureHighWaterRecord(v2), highWaterTestWithCheckpoint());
    // Reading and writing again gives the same bytes, so a record that is rewritten without a
    // change keeps its digest.
    EXPECT_EQ(encodeSecureHighWaterRecord(validateSecureHighWaterRecord(v2)), v2);

    // Microseconds print as three more digits and read back to the same instant.
    SecureHighWaterRecord fine = hostValidRecord();
    // Adds 17 µs to the 250 ms of the valid record, so a writer that cut times to milliseconds
    // would lose them.
    fine.localWallTimeHighWater = testing::hostAt("2026-07-18T09:31:15.250017Z");
    const std::string fineText = encodeSecureHighWaterRecord(fine);
    EXPECT_NE(fineText.find("\"2026-07-18T09:31:15.250017Z\""), std::string::npos);
    EXPECT_EQ(validateSecureHighWaterRecord(fineText), fine);
}

TEST(SecureHighWaterRecordTest, TheSizeLimitIsTwoThousandFortyEightBytesOfText) {
    // A canonical object padded to the exact size passes the size step and
    // is then refused for its extra key; one byte more is refused for size.
    const std::string base = encodeSecureHighWaterRecord(hostValidRecord());
    // Measures the text with an empty "zz" value, then fills that value with one-byte characters
    // up to the total. If the measured text had 500 bytes, 1548 more would give 2048. The total
    // must not be below the measured size, as the subtraction is unsigned.
    const auto padded = [&](std::size_t total) {
        const std::string empty = highWaterTestTextWith(hostValidRecord(), [](Json& v) { v["zz"] = ""; });
        return highWaterTestTextWith(hostValidRecord(),
                                     [&](Json& v) { v["zz"] = std::string(total - empty.size(), 'x'); });
    };
    // Confirms the padding itself; without this, a wrong length could make the size checks below
    // pass for another reason.
    ASSERT_EQ(padded(2048).size(), 2048U);
    // The key refusal proves that 2048 bytes got past the size step. The same text with one more
    // byte stops earlier, and an empty text is refused as a size error too, not as bad JSON.
    EXPECT_EQ(highWaterTestRead(padded(2048)), "secure_high_water_keys_invalid");
    EXPECT_EQ(highWaterTestRead(padded(2049)), "secure_high_water_record_size_invalid");
    EXPECT_EQ(highWaterTestRead(""), "secure_high_water_record_size_invalid");
    EXPECT_EQ(highWaterTestRead(base), "read");
}

// Each row starts from a text that reads and breaks one thing, apart from a few whose whole text
// is replaced or whose change is allowed. The expected code then belongs to that one rule.
TEST(SecureHighWaterRecordTest, EachRefusalOfTheReaderIsOneChangeOfTheValidText) {
    const SecureHighWaterRecord v1 = hostValidRecord();
    const SecureHighWaterRecord v2 = highWaterTestWithCheckpoint();
    const std::string v1Text = encodeSecureHighWaterRecord(v1);
    const std::string badCheckpoint = "format: Invalid cash payout checkpoint.";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Lets a row name its starting record and its change in a single expression inside the table.
    const auto with = [](const SecureHighWaterRecord& record, std::function<void(Json&)> change) {
        return highWaterTestTextWith(record, change);
    };
    // Makes a valid blocked record first and applies the row's change after it, so the row can
    // override the reason. The change is captured by copy because the returned function runs after
    // this parameter is gone.
    const auto blocked = [](std::function<void(Json&)> change) {
        return [change](Json& v) {
            v["state"] = "blocked";
            v["reason"] = "clock_rollback";
            change(v);
        };
    };
    // The key set is judged before the version. Schema 1 under the v2 format fails on its keys if
    // the checkpoint is there, and on its version only if it is not. The number 2.0 does not count
    // as schema 2. Times must be exactly as the writer prints them: six decimals of zero are
    // refused, because zero microseconds are written with three. Reasons start with a lower-case
    // letter and hold at most 80 characters, so "r" with 79 underscores reads and with 80 it does
    // not.
    const std::vector<Case> cases = {
        {"not JSON", v1Text.substr(0, v1Text.size() - 1), "secure_high_water_json_invalid"},
        {"a blank after a comma", std::string(v1Text).insert(1 + v1Text.find(','), " "),
         "secure_high_water_not_canonical"},
        {"keys in reverse order", highWaterTestReversed(v1Text), "secure_high_water_not_canonical"},
        {"a list", "[1]", "secure_high_water_object_invalid"},
        {"v1 with a checkpoint key",
         with(v1,
              [](Json& v) {
                  // A checkpoint that is valid in itself, so the refusal can only be about the key
                  // being present in a v1 record.
                  v["cash_payout_checkpoint"] =
                      encodeCashPayoutCheckpoint(CashPayoutCheckpoint(1, testing::kHostCheckpointDigest));
              }),
         "secure_high_water_keys_invalid"},
        {"v2 format with schema 1 and the checkpoint", with(v2, [](Json& v) { v["schema_version"] = 1; }),
         "secure_high_water_keys_invalid"},
        {"v2 format with schema 1 and no checkpoint",
         with(v1, [](Json& v) { v["format"] = "nurv.client_pilot_secure_high_water.v2"; }),
         "secure_high_water_version_unsupported"},
        {"v2 without its checkpoint", with(v2, [](Json& v) { v.erase("cash_payout_checkpoint"); }),
         "secure_high_water_keys_invalid"},
        {"schema 2.0", with(v2, [](Json& v) { v["schema_version"] = 2.0; }), "secure_high_water_keys_invalid"},
        {"format v3", with(v1, [](Json& v) { v["format"] = "nurv.client_pilot_secure_high_water.v3"; }),
         "secure_high_water_version_unsupported"},
        {"reason key missing", with(v1, [](Json& v) { v.erase("reason"); }), "secure_high_water_keys_invalid"},
        {"an extra key", with(v1, [](Json& v) { v["note"] = "x"; }), "secure_high_water_keys_invalid"},
        {"empty state", with(v1, [](Json& v) { v["state"] = ""; }), "secure_high_water_string_invalid"},
        {"numeric state", with(v1, [](Json& v) { v["state"] = 1; }), "secure_high_water_string_invalid"},
        {"unknown state", with(v1, [](Json& v) { v["state"] = "paused"; }), "secure_high_water_state_invalid"},
        {"checkpoint count 0", with(v2, [](Json& v) { v["cash_payout_checkpoint"]["count"] = 0; }), badCheckpoint},
        {"checkpoint count 2^31", with(v2, [](Json& v) { v["cash_payout_checkpoint"]["count"] = 2147483648LL; }),
         badCheckpoint},
        {"checkpoint count as text", with(v2, [](Json& v) { v["cash_payout_checkpoint"]["count"] = "3"; }),
         badCheckpoint},
        {"checkpoint upper-case digest",
         with(v2, [](Json& v) { v["cash_payout_checkpoint"]["sha256"] = std::string(64, 'F'); }), badCheckpoint},
        {"checkpoint format v2",
         with(v2, [](Json& v) { v["cash_payout_checkpoint"]["format"] = "nurv.cash_payout_checkpoint.v2"; }),
         badCheckpoint},
        {"checkpoint extra key", with(v2, [](Json& v) { v["cash_payout_checkpoint"]["note"] = 1; }), badCheckpoint},
        {"checkpoint null", with(v2, [](Json& v) { v["cash_payout_checkpoint"] = nullptr; }), badCheckpoint},
        {"record version real", with(v1, [](Json& v) { v["record_version"] = 7.5; }),
         "secure_high_water_integer_invalid"},
        {"record version text", with(v1, [](Json& v) { v["record_version"] = "7"; }),
         "secure_high_water_integer_invalid"},
        {"uptime above 64 bits",
         with(v1, [](Json& v) { v["monotonic_uptime_high_water_ms"] = 18446744073709551615ULL; }),
         "secure_high_water_integer_invalid"},
        {"empty installation id", with(v1, [](Json& v) { v["installation_id"] = ""; }),
         "secure_high_water_string_invalid"},
        {"numeric binding digest", with(v1, [](Json& v) { v["binding_sha256"] = 5; }),
         "secure_high_water_string_invalid"},
        {"empty reason", with(v1, blocked([](Json& v) { v["reason"] = ""; })), "secure_high_water_string_invalid"},
        {"time without milliseconds",
         with(v1, [](Json& v) { v["trusted_server_time_high_water"] = "2026-07-18T09:30:00Z"; }),
         "secure_high_water_time_invalid"},
        {"time with +00:00",
         with(v1, [](Json& v) { v["local_wall_time_high_water"] = "2026-07-18T09:31:15.250+00:00"; }),
         "secure_high_water_time_invalid"},
        {"time without zone", with(v1, [](Json& v) { v["local_wall_time_high_water"] = "2026-07-18T09:31:15.250"; }),
         "secure_high_water_time_invalid"},
        {"30 February", with(v1, [](Json& v) { v["trusted_server_time_high_water"] = "2026-02-30T09:30:00.000Z"; }),
         "secure_high_water_time_invalid"},
        {"time of zero microseconds written out",
         with(v1, [](Json& v) { v["trusted_server_time_high_water"] = "2026-07-18T09:30:00.000000Z"; }),
         "secure_high_water_time_invalid"},
        {"numeric time", with(v1, [](Json& v) { v["trusted_server_time_high_water"] = 0; }),
         "secure_high_water_time_invalid"},
        {"nil boot session", with(v1, [](Json& v) { v["boot_session_id"] = "00000000-0000-0000-0000-000000000000"; }),
         "secure_high_water_boot_session_invalid"},
        {"upper-case boot session",
         with(v1, [](Json& v) { v["boot_session_id"] = "B7E4D2A0-1C3F-4E5D-9A8B-7C6D5E4F3A21"; }),
         "secure_high_water_boot_session_invalid"},
        {"record version 0", with(v1, [](Json& v) { v["record_version"] = 0; }), "secure_high_water_field_invalid"},
        {"installation id of version 1",
         with(v1, [](Json& v) { v["installation_id"] = "3f2b8c1e-9a4d-1f6b-8c2e-1d7a5b9e0c34"; }),
         "secure_high_water_field_invalid"},
        {"upper-case binding digest", with(v1, [](Json& v) { v["binding_sha256"] = std::string(64, 'A'); }),
         "secure_high_water_field_invalid"},
        {"negative uptime", with(v1, [](Json& v) { v["monotonic_uptime_high_water_ms"] = -1; }),
         "secure_high_water_field_invalid"},
        {"active with the no-binding digest", with(v1, [](Json& v) { v["binding_sha256"] = std::string(64, '0'); }),
         "secure_high_water_active_invalid"},
        {"active with a reason", with(v1, [](Json& v) { v["reason"] = "clock_rollback"; }),
         "secure_high_water_active_invalid"},
        {"blocked with the no-binding digest",
         with(v1, blocked([](Json& v) { v["binding_sha256"] = std::string(64, '0'); })), "read"},
        {"blocked without reason", with(v1, blocked([](Json& v) { v["reason"] = nullptr; })),
         "secure_high_water_blocked_invalid"},
        {"blocked, upper-case reason", with(v1, blocked([](Json& v) { v["reason"] = "Clock_rollback"; })),
         "secure_high_water_blocked_invalid"},
        {"blocked, hyphen in reason", with(v1, blocked([](Json& v) { v["reason"] = "clock-rollback"; })),
         "secure_high_water_blocked_invalid"},
        {"blocked, reason starting with a digit", with(v1, blocked([](Json& v) { v["reason"] = "1clock"; })),
         "secure_high_water_blocked_invalid"},
        {"blocked, 80-character reason", with(v1, blocked([](Json& v) { v["reason"] = "r" + std::string(79, '_'); })),
         "read"},
        {"blocked, 81-character reason", with(v1, blocked([](Json& v) { v["reason"] = "r" + std::string(80, '_'); })),
         "secure_high_water_blocked_invalid"},
    };
    // The name goes into the failure message, since many rows share the same expected code.
    for (const Case& c : cases) {
        EXPECT_EQ(highWaterTestRead(c.text), c.expected) << c.name;
    }
}

// Fixes the order of the reader's steps. Moving a check would change the code that callers see for
// a text with several errors, even if each single error were still found.
TEST(SecureHighWaterRecordTest, TheFirstFailingStepDecidesTheCode) {
    // Each row breaks the steps from its own on; the earliest step's code wins.
    const std::vector<std::function<void(Json&)>> breaks = {
        [](Json& v) { v["record_version"] = "7"; },                                      // integers
        [](Json& v) { v["trusted_server_time_high_water"] = "2026-07-18T09:30:00Z"; },   // times
        [](Json& v) { v["boot_session_id"] = "00000000-0000-0000-0000-000000000000"; },  // boot session
        [](Json& v) { v["monotonic_uptime_high_water_ms"] = -5; },                       // fields
        [](Json& v) { v["reason"] = "clock_rollback"; },                                 // active
    };
    // Runs parallel to the list of breaks: entry i is the code for break i, so the two lists must
    // keep the same order and length.
    const std::vector<std::string> codes = {"secure_high_water_integer_invalid", "secure_high_water_time_invalid",
                                            "secure_high_water_boot_session_invalid", "secure_high_water_field_invalid",
                                            "secure_high_water_active_invalid"};
    for (std::size_t first = 0; first < breaks.size(); ++first) {
        // Starting at step 2, for example, the boot session, the uptime and the reason are all
        // broken while the integers and times stay valid, so the boot session code is expected.
        const std::string text = highWaterTestTextWith(hostValidRecord(), [&](Json& v) {
            for (std::size_t i = first; i < breaks.size(); ++i) breaks[i](v);
        });
        EXPECT_EQ(highWaterTestRead(text), codes[first]) << "from step " << first;
    }
    // Before the fields: the state, then the key set.
    EXPECT_EQ(highWaterTestRead(highWaterTestTextWith(hostValidRecord(),
                                                      [](Json& v) {
                                                          // Two errors at once: the unknown state wins over
                                                          // the version that is not an integer.
                                                          v["state"] = "paused";
                                                          v["record_version"] = "7";
                                                      })),
              "secure_high_water_state_invalid");
    EXPECT_EQ(highWaterTestRead(highWaterTestTextWith(hostValidRecord(),
                                                      [](Json& v) {
                                                          // With a missing key as well, the key set wins over
                                                          // the state, so it is judged earlier still.
                                                          v["state"] = "paused";
                                                          v.erase("reason");
                                                      })),
              "secure_high_water_keys_invalid");
}

// The same field rules hold when a record is made from values rather than read from text. Time
// zones are the exception: a local time is converted here, whereas the reader accepts only the UTC
// form.
TEST(SecureHighWaterRecordTest, MakingChecksTheFieldsAndTakesTheTimesToUtc) {
    struct Case {
        const char* name;
        std::function<void(SecureHighWaterRecord&)> change;
        std::string expected;
    };
    // In the row about the RFC variant, the fourth group of the id starts with "c", where a
    // standard UUID has 8, 9, a or b. The last row only switches the state, so the record is
    // blocked while its reason is still empty.
    const std::vector<Case> cases = {
        {"valid", [](SecureHighWaterRecord&) {}, "read"},
        {"boot session too short", [](SecureHighWaterRecord& r) { r.bootSessionId = "b7e4d2a0"; },
         "secure_high_water_boot_session_invalid"},
        {"installation id upper-case",
         [](SecureHighWaterRecord& r) { r.installationId = "3F2B8C1E-9A4D-4F6B-8C2E-1D7A5B9E0C34"; },
         "secure_high_water_field_invalid"},
        {"installation id without the RFC variant",
         [](SecureHighWaterRecord& r) { r.installationId = "3f2b8c1e-9a4d-4f6b-cc2e-1d7a5b9e0c34"; },
         "secure_high_water_field_invalid"},
        {"short binding digest", [](SecureHighWaterRecord& r) { r.bindingDigest.pop_back(); },
         "secure_high_water_field_invalid"},
        {"record version -1", [](SecureHighWaterRecord& r) { r.recordVersion = -1; },
         "secure_high_water_field_invalid"},
        {"blocked without reason",
         [](SecureHighWaterRecord& r) { r.state = NurvV3ClientPilotSecureHighWaterState::blocked; },
         "secure_high_water_blocked_invalid"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps one row's change from leaking into the next.
        SecureHighWaterRecord fields = hostValidRecord();
        c.change(fields);
        EXPECT_EQ(highWaterTestMake(fields), c.expected) << c.name;
    }

    SecureHighWaterRecord local = hostValidRecord();
    local.trustedServerTimeHighWater = local.trustedServerTimeHighWater.toLocal();
    local.localWallTimeHighWater = local.localWallTimeHighWater.toLocal();
    const SecureHighWaterRecord made = makeSecureHighWaterRecord(local);
    // The flag has to be checked on its own, because comparing instants would not show whether the
    // time is still held as local.
    EXPECT_TRUE(made.trustedServerTimeHighWater.isUtc());
    EXPECT_TRUE(made.localWallTimeHighWater.isUtc());
    // The record with local times goes to the writer directly, not through the made one, so this
    // shows that writing converts the times as well.
    EXPECT_EQ(encodeSecureHighWaterRecord(local), encodeSecureHighWaterRecord(hostValidRecord()));

    // Starts from an active record without a reason; the call switches the state and sets the
    // reason in one go, so no half-changed record is needed in between.
    const SecureHighWaterRecord blocked = makeBlockedSecureHighWaterRecord(hostValidRecord(), "clock_rollback");
    EXPECT_EQ(blocked.state, NurvV3ClientPilotSecureHighWaterState::blocked);
    EXPECT_EQ(blocked.reason, "clock_rollback");
    // This reason breaks the pattern twice, with its capital letter and its blank.
    EXPECT_EQ(highWaterTestOutcome(
                  [] { static_cast<void>(makeBlockedSecureHighWaterRecord(hostValidRecord(), "Clock rollback")); }),
              "secure_high_water_blocked_invalid");

    // A record put together field by field is checked before it is written.
    SecureHighWaterRecord unchecked = hostValidRecord();
    // The fields are open to assignment, so a record can contradict itself, here active with a
    // reason. The writer refuses it, and no text comes out that the reader would reject later.
    unchecked.reason = "leftover";
    EXPECT_EQ(highWaterTestOutcome([&] { static_cast<void>(encodeSecureHighWaterRecord(unchecked)); }),
              "secure_high_water_active_invalid");
}

// The text of an exception is the class name with the code in brackets, which is checked here as
// an exact string.
TEST(SecureHighWaterRecordTest, TheTextFormNamesTheClassAndTheCode) {
    try {
        // "{}" is short, valid and canonical, so it passes the earlier steps and is first refused
        // for its missing keys.
        static_cast<void>(validateSecureHighWaterRecord("{}"));
        FAIL() << "an empty object was read";
    } catch (const NurvV3ClientPilotSecureHighWaterException& problem) {
        EXPECT_STREQ(problem.what(), "NurvV3ClientPilotSecureHighWaterException(secure_high_water_keys_invalid)");
    }
}

// Turning a slot's text into a read result does not throw for a text that is no record. The three
// outcomes are absent, present with a record, and present with a digest alone.
TEST(SecureHighWaterRecordTest, ASlotReadKeepsTheTextDigestAndTheRecordWhenItReads) {
    const SecureHighWaterReadResult absent = secureHighWaterReadResultOf(std::nullopt);
    EXPECT_FALSE(absent.present);
    EXPECT_FALSE(absent.textSha256.has_value());
    EXPECT_FALSE(absent.record.has_value());

    const std::string text = encodeSecureHighWaterRecord(highWaterTestWithCheckpoint());
    const SecureHighWaterReadResult stored = secureHighWaterReadResultOf(text);
    EXPECT_TRUE(stored.present);
    // The digest is taken over the text as stored, not over a record written out again, so it
    // exists for a text that does not parse too.
    EXPECT_EQ(stored.textSha256, testing::hostSha256sum(text));
    EXPECT_EQ(stored.record, highWaterTestWithCheckpoint());

    // Neither a broken record nor a broken checkpoint ends the read.
    for (const std::string& broken :
         {std::string("not a record"), highWaterTestTextWith(highWaterTestWithCheckpoint(), [](Json& v) {
              // Count 0 makes the checkpoint throw a FormatError, a different type from the
              // record's refusal, so the read has to absorb both.
              v["cash_payout_checkpoint"]["count"] = 0;
          })}) {
        const SecureHighWaterReadResult unread = secureHighWaterReadResultOf(broken);
        EXPECT_TRUE(unread.present);
        EXPECT_EQ(unread.textSha256, testing::hostSha256sum(broken));
        // The missing record is the only sign that the text was not understood; a caller must test
        // for it before using the marks.
        EXPECT_FALSE(unread.record.has_value());
    }
}

// Two reads are the same if both are absent, or both present with the same digest. The records are
// not consulted, so two reads of the same unreadable text count as unchanged.
TEST(SecureHighWaterRecordTest, TwoReadsAreTheSameByPresenceAndTextDigest) {
    const std::string text = encodeSecureHighWaterRecord(hostValidRecord());
    SecureHighWaterRecord next = hostValidRecord();
    // Version 8 in place of 7 changes a single digit of the text, which is enough to give another
    // digest.
    next.recordVersion = 8;
    const std::string nextText = encodeSecureHighWaterRecord(next);
    struct Case {
        std::optional<std::string> a;
        std::optional<std::string> b;
        bool same;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true}, {text, text, true},
        {"garbage", "garbage", true},       {text, nextText, false},
        {text, std::nullopt, false},        {std::nullopt, "garbage", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameHighWaterRead(secureHighWaterReadResultOf(c.a), secureHighWaterReadResultOf(c.b)), c.same)
            << c.a.value_or("<absent>") << " / " << c.b.value_or("<absent>");
    }
}

}  // namespace
}  // namespace nurv

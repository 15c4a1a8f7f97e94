/*
 * Checks the parsing of client directory records and mutation preconditions, the comparison of the
 * two, and the text form of directory timestamps. Two builders supply a valid record and a valid
 * preconditions document that describe the same client, and the tests change copies of them.
 * directoryTestRefusal reduces each outcome to a string, empty when nothing was refused. The
 * builders must stay in step, because the comparison test expects their unedited results to agree.
 */
#include "commands/directory/client_directory_record.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// Both builders and the baseline check use these two ids, so a mismatch reported below never comes
// from the organization or the client.
constexpr const char* kDirectoryTestOrg = "11111111-1111-4111-8111-111111111111";
constexpr const char* kDirectoryTestClient = "66666666-6666-4666-8666-666666666666";

// Holds exactly 22 keys, which the "a 23rd key" and "no tombstone" cases depend on. Revision 3,
// the blacklist flag, its reason and its time repeat what directoryTestPreconditions states.
Json directoryTestRecord() {
    return Json::parse(
        std::string(R"({"schema_version":1,"id":")") + kDirectoryTestClient + R"(","organization_id":")" +
        kDirectoryTestOrg +
        R"(","name":"Анна","phone_display":"+7 900","phone_canonical":"+79000000000",)"
        R"("document_number":null,"document_note":null,"referral_source":null,)"
        R"("registration_point_id":null,"registration_channel":null,"club_card":false,)"
        R"("is_blacklisted":true,"blacklist_reason":"долг","blacklist_updated_at":"2025-05-01T10:00:00Z",)"
        R"("balance":"0.00","bonus_balance":"0.00","comment":null,)"
        R"("created_at":"2025-01-01T00:00:00+00:00","updated_at":"2025-01-01T00:00:00+00:00",)"
        R"("revision":3,"tombstone":false})");
}

// Timestamps are written with +00:00, and the fraction with six digits, because the round-trip
// test compares the JSON text exactly; a Z here would name the same instant but not be equal. The
// blacklist time matches the record's, which is written with Z.
Json directoryTestPreconditions() {
    return Json::parse(std::string(R"({"format":"nurv.client_mutation_preconditions.v2","schema_version":2,)") +
                       R"("organization_id":")" + kDirectoryTestOrg + R"(","client_id":")" + kDirectoryTestClient +
                       R"(","observed_head_cursor":7,"client_revision":3,)"
                       R"("club_card":{"revision":2,"source":"projection","status":"revoked",)"
                       R"("card_issue_id":null,"next_issue_kind":"reissue"},)"
                       R"("blacklist":{"revision":4,"source":"v3_event","is_blacklisted":true,"reason":"долг",)"
                       R"("expires_at":null,"updated_at":"2025-05-01T10:00:00+00:00"},)"
                       R"("server_time":"2026-01-01T00:00:00.250000+00:00"})");
}

// A pilot database exception becomes "code: message", while a format error gives its text alone.
// The tests can thus tell a baseline conflict from a malformed document.
std::string directoryTestRefusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() + ": " + problem.message();
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "";
}

TEST(ClientDirectoryRecordTest, RecordRulesInTheirOrder) {
    std::string emoji;
    // Each pass appends one code point of four UTF-8 bytes, so the name reaches 1020 bytes but
    // only 255 code points. It is accepted, and one more letter makes 256 and is refused, which
    // shows that the limit counts code points and not bytes.
    for (int i = 0; i < 255; ++i) emoji += "\xF0\x9F\x9A\xB2";
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string refusal;
    };
    for (const Case& c : {
             // An empty refusal means the changed record must still parse. The pairs mark the
             // borders: "-0.50" passes because a sign is allowed, "12.5" fails for its single
             // fraction digit, and revision 2147483648 is one above the largest allowed value.
             Case{"valid", [](Json&) {}, ""},
             Case{"a 23rd key", [](Json& r) { r["extra"] = 1; }, "object keys do not match its contract"},
             Case{"no tombstone", [](Json& r) { r.erase("tombstone"); }, "object keys do not match its contract"},
             Case{"balance 12.5", [](Json& r) { r["balance"] = "12.5"; },
                  "balance must be a decimal string with exactly two fraction digits"},
             Case{"balance -0.50", [](Json& r) { r["balance"] = "-0.50"; }, ""},
             Case{"255 emoji", [&](Json& r) { r["name"] = emoji; }, ""},
             Case{"256 emoji", [&](Json& r) { r["name"] = emoji + "x"; }, "name exceeds 255 Unicode code points"},
             Case{"30 February", [](Json& r) { r["blacklist_updated_at"] = "2025-02-30T10:00:00Z"; },
                  "blacklist_updated_at contains an invalid calendar timestamp"},
             Case{"29 February of a leap year",
                  [](Json& r) { r["blacklist_updated_at"] = "2024-02-29T10:00:00.5+00:00"; }, ""},
             Case{"phone", [](Json& r) { r["phone_canonical"] = "79000000000"; }, "phone_canonical is invalid"},
             Case{"schema version", [](Json& r) { r["schema_version"] = 2; }, "schema_version must be 1"},
             Case{"revision", [](Json& r) { r["revision"] = 2147483648LL; }, "revision must be in 0..2147483647"},
             Case{"tombstone", [](Json& r) { r["tombstone"] = true; },
                  "client directory payload tombstone must be false"},
             Case{"not an object", [](Json& r) { r = Json::array(); }, "client directory record must be an object"},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps changes from piling up. The change receives it by
        // reference, so it can also replace the whole value, as "not an object" does.
        Json record = directoryTestRecord();
        c.change(record);
        EXPECT_EQ(directoryTestRefusal([&] { parseClientDirectoryRecord(record); }), c.refusal);
    }
}

TEST(ClientDirectoryRecordTest, PreconditionRulesAndTheirJsonForm) {
    const ClientMutationPreconditions read = parseClientMutationPreconditions(directoryTestPreconditions());
    // Parsing and writing back must give the same document, so a field lost or reformatted on the
    // way shows up here.
    EXPECT_EQ(clientMutationPreconditionsToJson(read), directoryTestPreconditions());
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string refusal;
    };
    for (const Case& c : {
             // Version 1 is valid for a directory record but not for preconditions, which need 2.
             Case{"schema version 1", [](Json& p) { p["schema_version"] = 1; }, "schema_version must be 2"},
             Case{"format", [](Json& p) { p["format"] = "x"; }, "unsupported client mutation preconditions format"},
             Case{"legacy reverification",
                  [](Json& p) {
                      // The accepted legacy shape: revision 0, no card issue id, and
                      // legacy_reverification as the next kind.
                      p["club_card"] = {{"revision", 0},
                                        {"source", "legacy_client_fallback"},
                                        {"status", "legacy_active_unverified"},
                                        {"card_issue_id", nullptr},
                                        {"next_issue_kind", "legacy_reverification"}};
                  },
                  ""},
             Case{"legacy with the wrong next kind",
                  [](Json& p) {
                      // Differs from the accepted legacy case only in next_issue_kind, so that
                      // field alone causes the refusal.
                      p["club_card"] = {{"revision", 0},
                                        {"source", "legacy_client_fallback"},
                                        {"status", "legacy_active_unverified"},
                                        {"card_issue_id", nullptr},
                                        {"next_issue_kind", "initial"}};
                  },
                  "legacy club-card baseline has an invalid shape"},
             Case{"active with reissue",
                  [](Json& p) {
                      // The source stays "projection" and next_issue_kind stays "reissue", which
                      // fits the revoked card of the base document but not an active one. The
                      // client id merely serves as a well-formed issue id.
                      p["club_card"]["status"] = "active_verified";
                      p["club_card"]["card_issue_id"] = kDirectoryTestClient;
                  },
                  "projected club-card baseline has an invalid next_issue_kind"},
             Case{"v3 event without a reason", [](Json& p) { p["blacklist"]["reason"] = nullptr; },
                  "v3 blacklist baseline requires an audit reason"},
             Case{"legacy snapshot without a reason",
                  [](Json& p) {
                      // A missing reason is allowed for this source, although the case before
                      // refuses it for v3_event.
                      p["blacklist"]["source"] = "legacy_snapshot";
                      p["blacklist"]["reason"] = nullptr;
                  },
                  ""},
             Case{"server time not UTC", [](Json& p) { p["server_time"] = "2026-01-01T03:00:00+03:00"; },
                  "server_time must be UTC"},
         }) {
        SCOPED_TRACE(c.name);
        Json document = directoryTestPreconditions();
        c.change(document);
        EXPECT_EQ(directoryTestRefusal([&] { parseClientMutationPreconditions(document); }), c.refusal);
    }
}

TEST(ClientDirectoryRecordTest, ABaselineMustAgreeWithItsDirectoryRecord) {
    const ClientDirectoryRecord record = parseClientDirectoryRecord(directoryTestRecord());
    const ClientMutationPreconditions baseline = parseClientMutationPreconditions(directoryTestPreconditions());
    const std::string mismatch = "client_mutation_baseline_directory_mismatch: ";
    // The revision is passed separately from the record, so a test can make it disagree without
    // editing either document.
    const auto check = [&](const ClientDirectoryRecord& r, const ClientMutationPreconditions& p,
                           std::int64_t revision) {
        return directoryTestRefusal(
            [&] { checkBaselineMatchesDirectory(kDirectoryTestClient, r, revision, kDirectoryTestOrg, p); });
    };
    EXPECT_EQ(check(record, baseline, 3), "");
    // Record and baseline both hold revision 3, so asking for 4 must fail even though they agree
    // with each other.
    EXPECT_EQ(check(record, baseline, 4), mismatch + "Server baseline differs from the exact client directory record.");
    // Each variant below starts from a fresh copy and changes one side only, so the message points
    // to the field that was changed.
    ClientDirectoryRecord otherReason = record;
    otherReason.blacklistReason = "другое";
    EXPECT_EQ(check(otherReason, baseline, 3),
              mismatch + "Projected blacklist reason differs from the client directory.");
    ClientDirectoryRecord otherTime = record;
    // The time is optional; reading it is valid here because the test record carries one. A shift
    // of one second already counts as a difference.
    otherTime.blacklistUpdatedAt = *otherTime.blacklistUpdatedAt + std::chrono::seconds(1);
    EXPECT_EQ(check(otherTime, baseline, 3), mismatch + "Projected blacklist time differs from the client directory.");
    ClientMutationPreconditions legacy = baseline;
    // With the fallback source and no time in the baseline, the record's own time still stands,
    // and the refusal uses the legacy message instead of the projected one.
    legacy.blacklist.source = "legacy_client_fallback";
    legacy.blacklist.updatedAt.reset();
    EXPECT_EQ(check(record, legacy, 3), mismatch + "Legacy blacklist fallback differs from the client directory.");
}

TEST(ClientDirectoryRecordTest, DirectoryTimestampsCarryAFractionOnlyWhenThereIsOne) {
    const Instant whole = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    EXPECT_EQ(formatDirectoryTimestamp(whole), "2026-01-01T10:00:00+00:00");
    // 250 microseconds become .000250: the fraction is padded to six digits, whereas a whole
    // second has no fraction at all.
    EXPECT_EQ(formatDirectoryTimestamp(whole + std::chrono::microseconds(250)), "2026-01-01T10:00:00.000250+00:00");
    // A snapshot built from a reason alone carries no records, and its state is a constant of the
    // type, not something set for each object.
    const ClientDirectorySnapshot snapshot("contextDetached");
    EXPECT_EQ(std::string(ClientDirectorySnapshot::kState), "blocked");
    EXPECT_TRUE(snapshot.records.empty());
}

}  // namespace
}  // namespace nurv

/*
 * Checks what the recovery scan answers for a stored rental close, on real database files rather
 * than mocks. A test stores a complete close with its grant, may add a receipt, feed rows or a
 * cursor, changes the file through the sqlite3 program, and then asks the scan. Answers and raised
 * problems are both turned into text, so one expected string covers "true", "false" and a refusal.
 * The order matters: receipts carry the digest of the stored close, and SQL changes come last
 * because some of them edit receipt rows. Later tests compare the shortcuts for already verified
 * rows with the full checks, and ask the scan through the command transport.
 */
#include "commands/recovery/rental_close_recovery.h"

#include "commands/database/pilot_return_feed.h"
#include "commands/envelope/command_envelope.h"
#include "commands/recovery/close_lifecycle.h"
#include "commands/recovery/close_provenance.h"
#include "commands/recovery/return_overlays.h"
#include "commands/transport/v3_command_transport.h"
#include "commands/transport/v3_http_transport.h"
#include "core/errors/errors_pilot.h"
#include "core/net/api_client.h"
#include "core/net/http_test_support.h"
#include "pilot_seed_fixture.h"
#include "proofs/close_proof_fixture.h"
#include "recovery_close_seed.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::kCloseProofDevice;
using testing::kCloseProofOperation;
using testing::kCloseProofOrganization;
using testing::kCloseProofPoint;
using testing::kCloseProofUser;

// As long as a SHA-256 in hex, so it can stand in a digest column as a value that does not belong
// to the row.
const std::string kZeros(64, '0');
// A std::string, so that SQL can be joined to it with + from a literal on either side.
const std::string kOp = kCloseProofOperation;
// The two items the no-deposit close returns. These are plain character pointers, so a statement
// that joins one to a literal has to start from std::string; two pointers cannot be added.
constexpr const char* kSecondItem = "0e1f2a3b-4c5d-4e6f-9071-92a3b4c5d6e7";
constexpr const char* kFirstItem = "7b8c9d0e-1f2a-4b1c-9e4f-6f708192a3b4";

// The defaults ask for the mode, point and user of the no-deposit close, so scan() without
// arguments gets "true" from an intact file. Tests fill the fields by position, as in {true,
// false, point, user}, so a change in their order changes what those tests ask.
struct ScanQuestion {
    bool finalReturn = true;
    bool cashDepositReturn = false;
    std::string pointId = kCloseProofPoint;
    std::string userId = kCloseProofUser;
};

// A TEST_F body is a class derived from this one, and C++ gives it protected members only through
// its own type, not through the RentalCloseRecoveryTest& that the table lambdas receive. A member
// those lambdas need must therefore be public here.
class RentalCloseRecoveryTest : public testing::PilotSeedTest {
public:
    // The cases of the tables reach the file through these.
    using PilotSeedTest::db;
    using PilotSeedTest::file;
    using PilotSeedTest::seed;

    // A fresh file holding the stored close; returns its envelope digest.
    std::string storeClose(const std::string& name, testing::RecoveryCloseSeed close) {
        // Has to come first: the next two lines write through db and seed, which must already
        // belong to the new file. Callers pass a different name for each case.
        reseed(name);
        testing::seedRecoveryGrant(*db, *protector);
        return testing::seedRecoveryClose(*seed, *db, close);
    }

    // "true", "false" or the problem of the scan.
    std::string scan(const ScanQuestion& q = {}) {
        // Stays empty when the scan raises a problem; the problem text is returned then, and this
        // value is not looked at.
        std::string answer;
        // problemOf gives "done" when the lambda ran to its end and "code: message" otherwise. The
        // task is run inside the lambda so that a problem raised by the scan is caught here.
        const std::string problem = problemOf([&] {
            answer =
                testing::runTask(hasRecoverableRentalClose(holder.get(), kCloseProofDevice, kCloseProofOrganization,
                                                           q.pointId, q.userId, q.finalReturn, q.cashDepositReturn))
                    ? "true"
                    : "false";
        });
        return problem == "done" ? answer : problem;
    }

    void corrupt(const std::string& sql, const std::vector<std::string>& bypass = {}) {
        // Any error output fails the test, so a misspelt table or column is reported here and not
        // as a puzzling scan answer. A statement that matches no rows gives no error and passes.
        // ASSERT_EQ needs a void function and leaves only this one: the calling test goes on,
        // already marked as failed.
        ASSERT_EQ(testing::corruptWithSqlite3(file, sql, bypass), "") << sql;
    }

    // Reads the row as it is now, including changes made by corrupt. It expects the row to exist,
    // so it is no use after a case has deleted the command.
    Json closeRow() { return db->queryOne("SELECT * FROM nurv_v3_commands WHERE operation_id = ?", {kOp}).value(); }

    // This receipt belongs to the no-deposit close, so the file must hold that close and not one
    // of another kind.
    void acceptedReceipt() { seed->receipt(testing::closeProofCase(testing::CloseProofKind::noDeposit).receipt); }
};

Json noDepositClose() { return testing::closeProofCommandJson(testing::CloseProofKind::noDeposit); }

// Moves the delivery action along with the status so the two columns agree: "pending_external"
// gets 'probe', "pending" gets 'submit', and a settled status such as "applied" gets 'none'. The
// WHERE clause leaves the non-close command in the file untouched.
std::string setStatus(const std::string& status) {
    return "UPDATE nurv_v3_commands SET status = '" + status + "', next_delivery_action = '" +
           (status == "pending_external" ? "probe"
            : status == "pending"        ? "submit"
                                         : "none") +
           "' WHERE operation_id = '" + kOp + "'";
}

// Names for the bypass lists. A case lists a table when its SQL must get past the triggers on that
// table; a status change made by setStatus runs with them in place.
const char* kCommands = "nurv_v3_commands";
const char* kOverlays = "nurv_v3_rental_close_return_overlays";

// Each case starts from the same sound close and spoils one thing. The first case changes nothing
// and expects "true", which shows that a refusal further down comes from the change made there.
TEST_F(RentalCloseRecoveryTest, EachRefusalComesFromOneCorruptedStoredClose) {
    struct Case {
        std::string name;
        // Applied before seeding, so the stored digest is taken from the edited envelope. The scan
        // then refuses the content of the command and not a digest that fails to match.
        std::function<void(Json&)> edit;  // of the close before it is stored
        // Runs once the close is stored and before the SQL, because a receipt needs the stored
        // digest and the SQL may go on to change that receipt.
        std::function<void(RentalCloseRecoveryTest&)> before;
        std::string sql;
        std::vector<std::string> bypass;
        // The scan when empty.
        std::function<std::string(RentalCloseRecoveryTest&)> ask;
        // The whole "code: message" text. Several cases share a code or differ only in the
        // message, so both parts are compared.
        std::string expected;
    };
    const auto withReceipt = [](RentalCloseRecoveryTest& t) { t.acceptedReceipt(); };
    // Takes the digest from the stored row, so the receipt itself is sound and the refusal has to
    // come from what the rejected close left behind.
    const auto rejected = [](RentalCloseRecoveryTest& t) {
        t.seed->receipt(testing::seedReceipt(kOp, t.closeRow().at("envelope_sha256"), 12, "rejected"));
    };
    // Calls the lifecycle check directly with an envelope and a row that need not agree. Through
    // the scan, a row with a wrong digest is refused earlier, as the "envelope digest" case shows.
    // The row is taken by value so a case can alter it without touching the file.
    const auto lifecycleOf = [](RentalCloseRecoveryTest& t, const Json& command, Json row) {
        return problemOf(
            [&] { static_cast<void>(closeLifecycleExpectation(*t.db, parseCommandEnvelope(command), row)); });
    };
    // Calls the overlay reader directly because scan() has a fixed device, while these cases need
    // a foreign device or point.
    const auto overlaysOf = [](RentalCloseRecoveryTest& t, const std::string& device, const std::string& point) {
        return problemOf(
            [&] { static_cast<void>(loadReturnOverlays(*t.db, device, kOp, kCloseProofOrganization, point)); });
    };
    // Deliberately stops inside an open quote: a case appends the operation id and the last two
    // values. One case names an operation with no command, the other the stored non-close command,
    // and the scan tells them apart. There is no column list, so the values must follow the column
    // order of the table.
    const std::string insertShadow = std::string("INSERT INTO nurv_v3_local_projection_shadow VALUES ('") +
                                     kCloseProofOrganization +
                                     "', 'rentals', '9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a', 1, "
                                     "'{\"contract\":\"rental.close.v3\"}', '" +
                                     kZeros + "', '";
    // Some cases change more than one thing so that the intended check is reached. "receipt status
    // column" sets the command to applied and drops the shadow, or the leftover shadow would be a
    // second fault. "rejected close keeps its overlays" drops the shadow for the same reason.
    // "command names another grant" changes the command and its audit together, so they still
    // agree and the missing grant is what gets reported.
    const std::vector<Case> cases = {
        {"intact", nullptr, nullptr, "", {}, nullptr, "true"},
        {"overlay whose command was removed",
         nullptr,
         nullptr,
         "DELETE FROM nurv_v3_commands WHERE operation_id = '" + kOp + "'",
         {kCommands},
         nullptr,
         "rental_close_overlay_command_missing: Persisted close overlay has no exact command provenance."},
        {"overlays of another device's command",
         nullptr,
         nullptr,
         "",
         {},
         [&](RentalCloseRecoveryTest& t) { return overlaysOf(t, testing::kPilotDevice, kCloseProofPoint); },
         "rental_close_overlay_command_missing: Return overlay has no exact local command."},
        {"close shadow without a command",
         nullptr,
         nullptr,
         insertShadow + "5e4d3c2b-1a09-4f8e-9d7c-6b5a49382716', 'x', 'x')",
         {},
         nullptr,
         "rental_close_shadow_command_missing: Persisted close shadow has no exact command provenance."},
        {"envelope digest",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_commands SET envelope_sha256 = '" + kZeros + "' WHERE operation_id = '" + kOp + "'",
         {kCommands},
         nullptr,
         "rental_close_prior_command_invalid: A prior local command failed immutable envelope verification."},
        {"receipt status column",
         nullptr,
         withReceipt,
         setStatus("applied") + "; UPDATE nurv_v3_receipt_events SET status = 'duplicate'; "
                                "DELETE FROM nurv_v3_local_projection_shadow",
         {"nurv_v3_receipt_events"},
         nullptr,
         "rental_close_prior_command_invalid: A prior close receipt failed immutable identity verification."},
        {"close shadow on a non-close command",
         nullptr,
         nullptr,
         insertShadow + testing::kRecoveryOtherCommand + "', 'x', 'x')",
         {},
         nullptr,
         "rental_close_recovery_command_invalid: Close recovery projection belongs to a non-close command."},
        {"revision at the limit",
         [](Json& c) { c["expected_revision"] = 2147483647; },
         nullptr,
         "",
         {},
         nullptr,
         "rental_close_identity_invalid: Staged partial close requires an exact positive aggregate revision."},
        {"no create dependency",
         [](Json& c) { c["dependencies"] = Json::array({"9e8d7c6b-5a49-4837-8261-5f4e3d2c1b0a"}); },
         nullptr,
         "",
         {},
         nullptr,
         "rental_close_source_dependency_missing: Close command must depend on its immutable rental create "
         "operation."},
        {"calculated settlement",
         [](Json& c) { c["payload"]["settlement_basis"] = "calculated"; },
         nullptr,
         "",
         {},
         nullptr,
         "rental_close_mode_not_staged: Only explicit preserve close modes are staged in this storage foundation."},
        {"card deposit return",
         [](Json& c) {
             // Turns a close without a deposit return into one that returns the deposit by card. A
             // final close may return a deposit in cash alone, so the method is what is refused.
             c["payload"]["deposit_resolution"] = {
                 {"action", "return"}, {"expected_held_amount_kopecks", 150000}, {"method", "card"}};
         },
         nullptr,
         "",
         {},
         nullptr,
         "rental_close_final_money_not_allowed: Final preserve only permits an exact cash deposit return."},
        {"applied without a receipt",
         nullptr,
         nullptr,
         setStatus("applied"),
         {},
         nullptr,
         "rental_close_recovery_receipt_missing: Accepted close recovery requires its durable receipt."},
        {"stored envelope of another operation",
         nullptr,
         nullptr,
         "",
         {},
         [&](RentalCloseRecoveryTest& t) {
             // The envelope differs from the stored one in its operation id alone, while the row
             // still belongs to the original operation.
             Json other = noDepositClose();
             other["operation_id"] = "6c5b4a39-2817-4f6e-8d5c-4b3a29180f7e";
             return lifecycleOf(t, other, t.closeRow());
         },
         "rental_close_replay_command_invalid: Durable replay command identity is invalid."},
        {"receipt of another request hash",
         nullptr,
         withReceipt,
         "",
         {},
         [&](RentalCloseRecoveryTest& t) {
             // Only the copy in memory changes. The stored receipt keeps the real digest, so it
             // now answers a different request than the row claims, and the file stays as it was
             // for the snapshot check.
             Json row = t.closeRow();
             row["envelope_sha256"] = kZeros;
             return lifecycleOf(t, noDepositClose(), row);
         },
         "rental_close_replay_receipt_invalid: Definitive replay receipt identity or integrity is invalid."},
        {"shadow revision",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_local_projection_shadow SET revision = 6",
         {},
         nullptr,
         "rental_close_shadow_identity_mismatch: Staged close command and rental-level projection are not exact."},
        {"accepted close keeps its shadow",
         nullptr,
         withReceipt,
         setStatus("applied"),
         {},
         nullptr,
         "rental_close_shadow_lifecycle_mismatch: Accepted or reconciled close must not retain a rental shadow."},
        {"overlays read for another point",
         nullptr,
         nullptr,
         "",
         {},
         [&](RentalCloseRecoveryTest& t) { return overlaysOf(t, kCloseProofDevice, testing::kPilotPoint); },
         "rental_close_overlay_command_invalid: Return overlay command identity is invalid."},
        {"overlay digest",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_rental_close_return_overlays SET payload_sha256 = '" + kZeros + "' WHERE entity_kind = 'bike'",
         {kOverlays},
         nullptr,
         "rental_close_overlay_invalid: Return overlay failed immutable identity verification."},
        {"overlay created_at",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_rental_close_return_overlays SET created_at = 'yesterday'",
         {kOverlays},
         nullptr,
         "rental_close_overlay_invalid: Return overlay failed immutable identity verification."},
        {"one overlay missing",
         nullptr,
         nullptr,
         std::string("DELETE FROM nurv_v3_rental_close_return_overlays WHERE entity_kind = 'bike' AND "
                     "rental_item_id = '") +
             kSecondItem + "'",
         {},
         nullptr,
         "rental_close_overlay_identity_mismatch: Return overlay does not exactly match the immutable close "
         "command."},
        {"rejected close keeps its overlays",
         nullptr,
         rejected,
         setStatus("rejected") + "; DELETE FROM nurv_v3_local_projection_shadow",
         {},
         nullptr,
         "rental_close_overlay_lifecycle_mismatch: Terminal or synchronized close must not retain a return "
         "overlay."},
        {"another user asks",
         nullptr,
         nullptr,
         "",
         {},
         [](RentalCloseRecoveryTest& t) {
             // The mode still fits the stored close, so the user is the one thing that differs.
             // The close of somebody else is reported as a problem and not passed over with
             // "false".
             return t.scan({true, false, kCloseProofPoint, testing::kPilotUser});
         },
         "rental_close_recovery_scope_mismatch: Persisted close does not match the authenticated point or user."},
        {"another point asks",
         nullptr,
         nullptr,
         "",
         {},
         [](RentalCloseRecoveryTest& t) {
             return t.scan({true, false, testing::kPilotPoint, kCloseProofUser});
         },
         "rental_close_recovery_scope_mismatch: Persisted close does not match the authenticated point or user."},
        {"audit removed",
         nullptr,
         nullptr,
         "DELETE FROM nurv_v3_runtime_mutation_audit",
         {"nurv_v3_runtime_mutation_audit"},
         nullptr,
         "runtime_mutation_audit_missing: Persisted close has no immutable runtime mutation audit."},
        {"audit with a challenge",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_runtime_mutation_audit SET challenge_id = '4d3c2b1a-0918-4e7d-8c6b-5a4938271605'",
         {"nurv_v3_runtime_mutation_audit"},
         nullptr,
         "runtime_mutation_audit_identity_mismatch: Persisted close runtime audit failed exact identity validation."},
        {"audit time not exact",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_runtime_mutation_audit SET recorded_at = '2025-03-01T10:00:00.5Z'",
         {"nurv_v3_runtime_mutation_audit"},
         nullptr,
         "runtime_mutation_audit_identity_mismatch: Persisted close runtime audit failed exact identity validation."},
        {"command names another grant",
         nullptr,
         nullptr,
         std::string("UPDATE nurv_v3_commands SET offline_actor_grant_id = '") + testing::kPilotGrant +
             "' WHERE operation_id = '" + kOp +
             "'; UPDATE nurv_v3_runtime_mutation_audit SET "
             "offline_actor_grant_id = '" +
             testing::kPilotGrant + "'",
         {kCommands, "nurv_v3_runtime_mutation_audit"},
         nullptr,
         "rental_close_recovery_grant_missing: Persisted close has no exact stored grant provenance."},
        {"grant metadata digest",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_offline_grants SET metadata_sha256 = '" + kZeros + "' WHERE grant_id = '" +
             testing::kRecoveryGrant + "'",
         {"nurv_v3_offline_grants"},
         nullptr,
         "rental_close_recovery_grant_invalid: Persisted close grant provenance failed integrity validation."},
        {"grant row of another user",
         nullptr,
         nullptr,
         std::string("UPDATE nurv_v3_offline_grants SET user_id = '") + testing::kPilotUser + "' WHERE grant_id = '" +
             testing::kRecoveryGrant + "'",
         {"nurv_v3_offline_grants"},
         nullptr,
         "rental_close_recovery_grant_invalid: Persisted close grant provenance failed integrity validation."},
        {"grant secret in clear",
         nullptr,
         nullptr,
         "UPDATE nurv_v3_offline_grants SET protected_secret = 'plain-secret'",
         {},
         nullptr,
         "offline_grant_unprotectable: Protected offline grant is corrupt or cannot be unprotected."},
    };
    // Numbers the files, case_0.db and upwards, since the case names contain spaces and are meant
    // for the trace.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so an edit does not carry over into the next one.
        Json command = noDepositClose();
        if (c.edit) c.edit(command);
        testing::RecoveryCloseSeed close;
        close.command = command;
        storeClose("case_" + std::to_string(index++) + ".db", close);
        if (c.before) c.before(*this);
        if (!c.sql.empty()) corrupt(c.sql, c.bypass);
        // Taken after the corruption and before the question, so the comparison below covers the
        // question alone.
        const std::string rows = testing::pilotRowsSnapshot(file);
        EXPECT_EQ(c.ask ? c.ask(*this) : scan(), c.expected);
        EXPECT_EQ(testing::pilotRowsSnapshot(file), rows) << "the scan writes nothing";
    }
}

// The no-deposit close returns two items, and each has one overlay of kind bike and one of kind
// rental_item: 2 x 2 = 4. One too few and one too many are refused under different codes.
TEST_F(RentalCloseRecoveryTest, TwoReturnedItemsNeedFourOverlays) {
    // Copies the item overlay of the first item but puts new ids in three columns. The payload and
    // its digest are copied unchanged, so they still belong to the first item and not to the ids
    // of the new row. The SELECT lists its values in the column order of the table, because the
    // INSERT names no columns.
    const std::string fifth =
        std::string(
            "INSERT INTO nurv_v3_rental_close_return_overlays SELECT organization_id, device_id, "
            "operation_id, rental_id, entity_kind, '2a3b4c5d-6e7f-4081-9a2b-3c4d5e6f7a8b', "
            "'2a3b4c5d-6e7f-4081-9a2b-3c4d5e6f7a8b', '3b4c5d6e-7f80-4192-ab3c-4d5e6f7a8b9c', expected_revision, "
            "actual_end_at, envelope_sha256, payload_json, payload_sha256, created_at FROM "
            "nurv_v3_rental_close_return_overlays WHERE entity_kind = 'rental_item' AND rental_item_id = '") +
        kFirstItem + "'";
    struct Case {
        std::string name;
        std::string sql;
        std::vector<std::string> bypass;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"four", "", {}, "true"},
        {"three",
         std::string("DELETE FROM nurv_v3_rental_close_return_overlays WHERE rental_item_id = '") + kFirstItem +
             "' AND entity_kind = 'rental_item'",
         {},
         "rental_close_overlay_identity_mismatch: Return overlay does not exactly match the immutable close "
         "command."},
        {"five",
         fifth,
         {kOverlays},
         "rental_close_overlay_invalid: Return overlay failed immutable identity verification."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inner braces set only the command; the other fields keep their defaults, which means
        // a pending close with shadow, overlays and audit.
        storeClose("overlays_" + c.name + ".db", {noDepositClose()});
        if (!c.sql.empty()) corrupt(c.sql, c.bypass);
        // Shows that the SQL changed the row count as planned. A DELETE that matches nothing
        // reports no error, so corrupt alone would not notice it.
        EXPECT_EQ(testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_rental_close_return_overlays"),
                  c.name == "four"    ? "4"
                  : c.name == "three" ? "3"
                                      : "5");
        EXPECT_EQ(scan(), c.expected);
    }
}

// An applied close must have lost its shadow but keeps its overlays until the feed has been
// applied. A retryable conflict keeps both. A final conflict or a rejection keeps neither, and the
// scan then answers "false".
TEST_F(RentalCloseRecoveryTest, LatestReceiptDecidesWhatMustRemain) {
    // Both conflict kinds are stored with status "conflict"; they differ in the retryable flag
    // given to seedReceipt.
    enum class Receipt { applied, conflictRetryable, conflictFinal, rejected };
    struct Case {
        std::string name;
        Receipt receipt;
        // Set apart from the receipt on purpose. One case has an applied receipt while the command
        // is still pending, and it is judged as applied: it passes without a shadow.
        std::string status;
        bool shadow;
        bool overlays;
        // Without a value there are neither staged rows nor a cursor. With 900 the rows are staged
        // but not yet applied, so the overlays must remain; with 906 the close is reconciled and
        // they must be gone.
        std::optional<std::int64_t> appliedCursor;  // the feed group staged, cursor at this
        std::string expected;
    };
    // Also expected when shadow and overlays were both left behind after a final conflict, which
    // pins that the shadow is judged before the overlays.
    const std::string shadowKept =
        "rental_close_shadow_lifecycle_mismatch: Accepted or reconciled close must not retain a rental shadow.";
    const std::string overlaysKept =
        "rental_close_overlay_lifecycle_mismatch: Terminal or synchronized close must not retain a return overlay.";
    const std::string overlaysGone =
        "rental_close_overlay_identity_mismatch: Return overlay does not exactly match the immutable close command.";
    const std::vector<Case> cases = {
        {"applied, feed not applied", Receipt::applied, "applied", false, true, std::nullopt, "true"},
        {"applied, feed staged below the cursor", Receipt::applied, "applied", false, true, 900, "true"},
        {"applied, feed not applied, shadow kept", Receipt::applied, "applied", true, true, std::nullopt, shadowKept},
        {"applied, feed not applied, overlays gone", Receipt::applied, "applied", false, false, std::nullopt,
         overlaysGone},
        {"applied, reconciled", Receipt::applied, "applied", false, false, 906, "false"},
        {"applied, reconciled, overlays kept", Receipt::applied, "applied", false, true, 906, overlaysKept},
        {"applied receipt, command still pending", Receipt::applied, "pending", false, true, std::nullopt, "true"},
        {"retryable conflict", Receipt::conflictRetryable, "pending_external", true, true, std::nullopt, "true"},
        {"retryable conflict, shadow gone", Receipt::conflictRetryable, "pending_external", false, true, std::nullopt,
         "rental_close_shadow_identity_mismatch: Staged close command and rental-level projection are not exact."},
        {"final conflict", Receipt::conflictFinal, "conflict", false, false, std::nullopt, "false"},
        {"final conflict, both kept", Receipt::conflictFinal, "conflict", true, true, std::nullopt, shadowKept},
        {"final conflict, overlays kept", Receipt::conflictFinal, "conflict", false, true, std::nullopt, overlaysKept},
        {"rejected", Receipt::rejected, "rejected", false, false, std::nullopt, "false"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecoveryCloseSeed close{noDepositClose()};
        close.withShadow = c.shadow;
        close.withOverlays = c.overlays;
        // The digest goes into the conflict and rejected receipts below, so they answer exactly
        // this request.
        const std::string digest = storeClose("lifecycle_" + std::to_string(index++) + ".db", close);
        const testing::CloseProofCase proof = testing::closeProofCase(testing::CloseProofKind::noDeposit);
        switch (c.receipt) {
            case Receipt::applied:
                // Uses the receipt of the proof itself, because the staged feed rows below are
                // built from that same receipt.
                seed->receipt(proof.receipt);
                break;
            case Receipt::conflictRetryable:
                seed->receipt(testing::seedReceipt(kOp, digest, 12, "conflict", true));
                break;
            case Receipt::conflictFinal:
                seed->receipt(testing::seedReceipt(kOp, digest, 12, "conflict", false));
                break;
            case Receipt::rejected:
                seed->receipt(testing::seedReceipt(kOp, digest, 12, "rejected"));
                break;
        }
        if (c.appliedCursor) {
            // Rows and cursor are stored for the same feed device; the cursor would otherwise say
            // nothing about these rows.
            seed->stagedRows(testing::closeProofStagedRows(proof.receipt, testing::kCloseProofFeedDevice));
            seed->cursor(kCloseProofOrganization, testing::kCloseProofFeedDevice, 906, 906, *c.appliedCursor,
                         *c.appliedCursor);
        }
        // A seeded close is already pending with action "submit", so that status needs no update.
        if (c.status != "pending") corrupt(setStatus(c.status));
        EXPECT_EQ(scan(), c.expected);
        // The scan's reading of the verified row answers as the full one.
        const Json row = closeRow();
        // Works for the refused cases too: the cases alter the status columns at most, never the
        // envelope, so the stored command can still be read.
        const std::optional<CommandEnvelope> envelope = readStoredCloseCommand(row);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(storedCloseLifecycleExpectation(*db, *envelope, row), closeLifecycleExpectation(*db, *envelope, row));
    }
}

// The overlay reader and the grant check accept rows verified earlier, to save verifying them
// again. This must not change an answer, and a kept row must stop counting once the file differs
// from it.
TEST_F(RentalCloseRecoveryTest, RowsVerifiedOnceAnswerAsTheirFullChecks) {
    storeClose("verified_rows.db", {noDepositClose()});
    const Json row = closeRow();
    const std::optional<CommandEnvelope> envelope = readStoredCloseCommand(row);
    ASSERT_TRUE(envelope);
    // Taken while the file is intact, so it can serve as the outdated copy after the corruption at
    // the end.
    const VerifiedCloseCommand verified{row, *envelope};
    // The overlays read, then the problem or "done".
    const auto overlays = [&](const VerifiedCloseCommand* known) {
        std::vector<std::string> read;
        // The argument is evaluated before push_back runs, so the overlays read inside the lambda
        // come first and the problem or "done" comes last. A refused load leaves the problem as
        // the sole entry.
        read.push_back(problemOf([&] {
            for (const ReturnOverlay& o :
                 loadReturnOverlays(*db, kCloseProofDevice, kOp, kCloseProofOrganization, kCloseProofPoint, known))
                read.push_back(o.rentalItemId + " " + o.bikeId + " " + o.envelopeSha256 +
                               (o.subject == NurvV3RentalCloseReturnOverlayKind::bike ? " bike" : " item"));
        }));
        return read;
    };
    VerifiedGrantRows grants;
    // With a null second argument the check has nothing to reuse and runs in full, which gives the
    // answer to compare with.
    const auto grant = [&](const CommandEnvelope& close, VerifiedGrantRows* known) {
        return problemOf([&] { checkCloseGrantProvenance(*db, *holder, close, row, true, known); });
    };
    EXPECT_EQ(overlays(&verified), overlays(nullptr));
    // Four overlays and the closing "done". Without this the comparison above could pass on two
    // equal failures.
    EXPECT_EQ(overlays(nullptr).size(), 5U);
    EXPECT_EQ(grant(*envelope, &grants), "done");
    // Shows that the first call kept the grant. The call after it therefore really runs with a
    // kept row.
    ASSERT_TRUE(grants.row.has_value());
    EXPECT_EQ(grant(*envelope, &grants), "done");
    // The kept grant still answers for its own user alone.
    Json other = noDepositClose();
    // Same close, another user. The kept grant must not let this one through just because it was
    // verified for the first.
    other["actor_user_id"] = testing::kPilotUser;
    const CommandEnvelope stranger = parseCommandEnvelope(other);
    EXPECT_EQ(grant(stranger, &grants), grant(stranger, nullptr));
    // Rules out that the two answers above are equal because both were "done".
    EXPECT_NE(grant(stranger, nullptr), "done");
    // Rows changed in the file no longer match the kept ones: each is
    // verified in full again and refused.
    corrupt("UPDATE nurv_v3_offline_grants SET metadata_sha256 = '" + kZeros + "'", {"nurv_v3_offline_grants"});
    EXPECT_EQ(grant(*envelope, &grants),
              "rental_close_recovery_grant_invalid: Persisted close grant provenance failed integrity validation.");
    // Now the command row differs from the one in verified, so the overlay reader must not rely on
    // its copy.
    corrupt("UPDATE nurv_v3_commands SET envelope_sha256 = '" + kZeros + "'", {kCommands});
    EXPECT_EQ(overlays(&verified), overlays(nullptr));
    // A single entry: the command is refused before any overlay is handed out.
    EXPECT_EQ(overlays(nullptr),
              std::vector<std::string>{
                  "rental_close_prior_command_invalid: A prior local command failed immutable envelope verification."});
}

// Once a close is accepted, its grant may have lost its secret and still count as provenance. A
// pending close with the same cleared grant is refused.
TEST_F(RentalCloseRecoveryTest, ClearedSecretPassesAnAcceptedCloseOnly) {
    struct Case {
        std::string name;
        bool accepted;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"accepted", true, "true"},
        {"pending", false,
         "rental_close_recovery_grant_invalid: Persisted close grant provenance failed integrity validation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecoveryCloseSeed close{noDepositClose()};
        // An accepted close must not keep its shadow. Left in place, it would be a lifecycle fault
        // of its own and blur what this test says about the grant. The overlays stay, since no
        // feed has been applied.
        close.withShadow = !c.accepted;
        storeClose("cleared_" + c.name + ".db", close);
        if (c.accepted) {
            acceptedReceipt();
            corrupt(setStatus("applied"));
        }
        // Secret and clearing time are set in one statement, with the triggers of the table in
        // place. A NULL secret is a different case from an unreadable one, which gives
        // offline_grant_unprotectable.
        corrupt(
            "UPDATE nurv_v3_offline_grants SET protected_secret = NULL, "
            "secret_cleared_at = '2025-03-02T00:00:00.000Z'");
        EXPECT_EQ(scan(), c.expected);
    }
}

// A mode is asked with two flags: {false, false} is partial, {true, false} is final without a
// deposit, {true, true} is final with a cash return. Each stored kind answers "true" to its own
// question and "false" to the other two.
TEST_F(RentalCloseRecoveryTest, TheStoredCloseAnswersForItsOwnModeOnly) {
    struct Case {
        testing::CloseProofKind kind;
        std::string answers;  // partial, final without deposit, final cash return
    };
    const std::vector<Case> cases = {
        {testing::CloseProofKind::partial, "true false false"},
        {testing::CloseProofKind::noDeposit, "false true false"},
        {testing::CloseProofKind::cashReturn, "false false true"},
    };
    int index = 0;
    for (const Case& c : cases) {
        storeClose("mode_" + std::to_string(index++) + ".db", {testing::closeProofCommandJson(c.kind)});
        // C++ does not fix the order in which the three scans run. That does no harm, as a scan
        // leaves the file unchanged.
        const std::string answers = scan({false, false}) + " " + scan({true, false}) + " " + scan({true, true});
        EXPECT_EQ(answers, c.answers) << index;
    }
    // A close of another mode is still checked whole.
    storeClose("mode_audit.db", {noDepositClose()});
    corrupt("DELETE FROM nurv_v3_runtime_mutation_audit", {"nurv_v3_runtime_mutation_audit"});
    // On an intact file this question would get "false", as the second row of the table shows. The
    // missing audit is reported all the same.
    EXPECT_EQ(scan({false, false}),
              "runtime_mutation_audit_missing: Persisted close has no immutable runtime mutation audit.");
}

TEST_F(RentalCloseRecoveryTest, NoStoredCloseAnswersFalseForEveryMode) {
    // The same three questions as in the mode test, joined into one string.
    const auto everyMode = [this] {
        return scan({false, false}) + " " + scan({true, false}) + " " + scan({true, true});
    };
    EXPECT_EQ(everyMode(), "false false false");
    // Commands of other contracts, pending or accepted, are passed over.
    testing::seedRecoveryGrant(*db, *protector);
    // Shares organization, device and grant with a close that the scan would find, so it is passed
    // over for its contract and not for its scope.
    testing::SeedCommand other;
    other.operationId = testing::kRecoveryOtherCommand;
    other.organizationId = kCloseProofOrganization;
    other.deviceId = kCloseProofDevice;
    other.grantId = testing::kRecoveryGrant;
    static_cast<void>(seed->command(other));
    EXPECT_EQ(everyMode(), "false false false");
}

// The ids are refused before the database is opened, so a bad call leaves no file behind.
TEST_F(RentalCloseRecoveryTest, IdsAreCheckedBeforeTheFileOpens) {
    const std::filesystem::path never = tempPath("never.db");
    std::unique_ptr<ClientPilotDatabase> unopened = holderFor(never);
    // The fields start with the organization, whereas the scan takes the device first; the call
    // below puts them in its order. Each row spoils one id, and expected is the name the problem
    // must give for it.
    struct Case {
        std::string organization, device, point, user, expected;
    };
    const std::vector<Case> cases = {
        {"org", kCloseProofDevice, kCloseProofPoint, kCloseProofUser, "organizationId"},
        {kCloseProofOrganization, "", kCloseProofPoint, kCloseProofUser, "deviceId"},
        {kCloseProofOrganization, kCloseProofDevice, "00000000-0000-0000-0000-000000000000", kCloseProofUser,
         "pointId"},
        {kCloseProofOrganization, kCloseProofDevice, kCloseProofPoint, "user'--", "userId"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(problemOf([&] {
                      static_cast<void>(testing::runTask(hasRecoverableRentalClose(
                          unopened.get(), c.device, c.organization, c.point, c.user, true, false)));
                  }),
                  "uuid_invalid: " + c.expected + " is not a canonical UUID.");
    }
    // Checked after all the calls: had one of them opened the holder, the file would now be there.
    EXPECT_FALSE(std::filesystem::exists(never));
}

TEST_F(RentalCloseRecoveryTest, TransportAsksTheScanOfEachRecoveryMode) {
    storeClose("transport.db", {noDepositClose()});
    // Declared before the client, the HTTP transport and the command transport, so it is destroyed
    // after them. The parts hold plain pointers to objects of this test, which is why these must
    // outlive the transport.
    testing::FakeHttpServer server;
    ApiClient api(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
    V3HttpTransport http(api);
    V3CommandTransportParts parts;
    parts.database = holder.get();
    parts.http = &http;
    parts.clock = &clock;
    parts.switches.pullWire2 = parts.switches.receiptProbe = parts.switches.atomicSubmit = true;
    // The recovery switches have to be set before the probes are attached, because they decide
    // which modes get one. Partial close is left off here.
    parts.switches.finalPreserveNoDeposit.recovery = true;
    parts.switches.finalPreserveCashDepositReturn.recovery = true;
    attachRentalCloseRecoveryProbes(parts);
    // No probe for the mode that was left off; the last question below depends on this.
    EXPECT_EQ(parts.partialPreserveRecovery, nullptr);
    ASSERT_NE(parts.finalPreserveNoDepositRecovery, nullptr);
    // Built after the probes are attached, so that it is given them.
    V3CommandTransport transport(parts);
    // Gives the same three kinds of text as scan(), so a problem of the scan can be compared word
    // for word.
    const auto ask = [&](V3RentalCloseMode mode, const std::string& user) {
        std::string answer;
        const std::string problem = problemOf([&] {
            answer = testing::runTask(transport.authorizeCloseModeTransport(
                         mode, kCloseProofDevice, kCloseProofOrganization, kCloseProofPoint, user, true))
                         ? "true"
                         : "false";
        });
        return problem == "done" ? answer : problem;
    };
    EXPECT_EQ(ask(V3RentalCloseMode::finalPreserveNoDeposit, kCloseProofUser), "true");
    // This mode has a probe, but the stored close is one without a deposit return. The scan
    // answers "false", and the transport turns that into its own refusal.
    EXPECT_EQ(ask(V3RentalCloseMode::finalPreserveCashDepositReturn, kCloseProofUser),
              "rental_close_recovery_not_authorized: Close transport is unavailable without exact persisted recovery.");
    // The problem raised by the scan comes through the transport unchanged.
    EXPECT_EQ(ask(V3RentalCloseMode::finalPreserveNoDeposit, testing::kPilotUser),
              "rental_close_recovery_scope_mismatch: Persisted close does not match the authenticated point or user.");
    // Without a probe there is nothing to ask, and the refusal differs from the one for a probe
    // that answered "false".
    EXPECT_EQ(ask(V3RentalCloseMode::partialPreserve, kCloseProofUser),
              "rental_close_transport_unauthorized: Persisted close command has no intake or recovery transport "
              "authority.");
}

}  // namespace
}  // namespace nurv

/*
 * Runs the SQLite triggers of the pilot client schema against real rows and checks what they
 * refuse, what they let through and what they remove by themselves. One test seeds a fresh
 * in-memory database for each entry of a case table, runs that entry's single statement, and
 * expects the trigger's abort text with the commands unchanged. A second test walks one seeded
 * database through permitted changes, each step building on the state the previous one left. The
 * third starts from a published directory baseline and follows how publications and baselines
 * disappear when the rows they rest on change. The case statements rely on the ids, revisions and
 * orders written by the seeding function, so the two must be changed together.
 */
#include "commands/database/client_pilot_database.h"

#include "commands/fields/pilot_canonical_json.h"
#include "core/crypto/digests.h"
#include "core/sqlite/sqlite_error.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::kPilotDevice;
using testing::kPilotGrant;
using testing::kPilotOrg;
using testing::pilotTestUuid;

// Has the length and lower-case hex alphabet of a SHA-256 digest, but is not computed from the
// text stored beside it. Rows whose digest must agree with another row use sha256HexOfText
// instead.
const std::string kTriggerHash(64, 'c');
constexpr const char* kTriggerAt = "2026-01-01T00:00:00.000Z";

// Builds the envelope of command 3, the rental close that the return overlays refer to. Its ids
// and revision are repeated by hand in the overlay row of seedTriggerRows, so a change here has to
// be made there too.
std::string triggerCloseEnvelope(const std::string& operationId) {
    Json envelope = Json::object();
    envelope["operation_id"] = operationId;
    envelope["contract"] = "rental.close.v3";
    envelope["organization_id"] = kPilotOrg;
    envelope["device_id"] = kPilotDevice;
    // Equals the local_sequence of 3 that the command row is stored with.
    envelope["client_sequence"] = 3;
    // The nested braces matter: the array holds one object with four keys. With one level fewer,
    // the key and value pairs would become separate array elements. Item 61 with revision 4 is
    // what a rental_item overlay must match; the case that offers revision 5 for the same item is
    // refused.
    envelope["payload"] = {{"rental_id", pilotTestUuid(60)},
                           {"returned_items", Json::array({{{"rental_item_id", pilotTestUuid(61)},
                                                            {"bike_id", pilotTestUuid(62)},
                                                            {"actual_end_at", "2026-01-01T10:00:00+00:00"},
                                                            {"expected_revision", 4}}})}};
    // The caller stores and hashes this same string, so envelope_json and envelope_sha256 agree
    // byte for byte.
    return encodePilotCanonicalJson(envelope);
}

// One row in every guarded table: commands 1 (pending), 2 (attention) and
// 3 (a rental close), their allocator, a receipt, the audit rows, a staged
// change, consent material of both generations, a return overlay and a row
// of each cash table.
void seedTriggerRows(SqliteDatabase& db) {
    // Row triggers fire once per affected row, so an UPDATE or DELETE on an empty table succeeds
    // without meeting its guard. A case of that kind would then be reported as accepted, which is
    // why a table needs a row here before such a case is added for it.
    testing::insertPilotGrant(db);
    testing::insertPilotCommand(db, pilotTestUuid(1), 1);
    // The "attention terminal" case tries to set this row back to pending, so it has to start in
    // attention.
    testing::insertPilotCommand(db, pilotTestUuid(2), 2, "attention");
    // Kept in a variable because its digest is needed twice, in the command row and in the overlay
    // row further down.
    const std::string close = triggerCloseEnvelope(pilotTestUuid(3));
    // Written out in full because this command carries the close envelope. It takes local sequence
    // 3 and delivery order 3, following commands 1 and 2.
    db.execute(
        "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
        "envelope_json, "
        "envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, 3, 3, 'pending', ?, ?)",
        {pilotTestUuid(3), kPilotOrg, kPilotDevice, kPilotGrant, close, sha256HexOfText(close), kTriggerAt,
         kTriggerAt});
    // Order 3 was written by hand above, so the allocator is moved past it: orders 1 to 3 are used
    // and 4 is next. The "allocator replace" case offers the same value 4, so it differs from the
    // stored row in nothing but its timestamp.
    db.execute("UPDATE nurv_v3_delivery_sequence_state SET next_order = 4, updated_at = ?", {kTriggerAt});
    // No column list is given, here or in the inserts below, so values are matched by position.
    // Adding or reordering a column in one of these tables means editing its insert. The "receipt
    // replace" case repeats this row's operation id and the 1 after it.
    db.execute("INSERT INTO nurv_v3_receipt_events VALUES (?, 1, '{}', ?, 'applied', 5, ?)",
               {pilotTestUuid(1), kTriggerHash, kTriggerAt});
    db.execute(
        "INSERT INTO nurv_v3_runtime_mutation_audit VALUES (?, 'runtime_typed_mutation_committed', ?, ?, ?, '[]', "
        "'[]', ?, ?, ?, NULL, ?, ?)",
        {pilotTestUuid(1), kPilotOrg, kPilotDevice, kPilotGrant, kTriggerHash, kTriggerHash, kTriggerHash, kTriggerAt,
         kTriggerAt});
    db.execute(
        "INSERT INTO nurv_v3_local_audit_events VALUES (?, 'offline_consent_group_enqueued', ?, ?, ?, NULL, ?, ?, ?, "
        "?, ?, ?, '{}', ?, ?)",
        {pilotTestUuid(1), kPilotOrg, testing::kPilotPoint, testing::kPilotUser, kPilotDevice, kPilotGrant,
         pilotTestUuid(1), pilotTestUuid(1), pilotTestUuid(1), kTriggerAt, kTriggerHash, kTriggerAt});
    // The third value is 1; the group size checks in the second test use 2 and 3 there, so their
    // rows stay distinct from this one.
    db.execute(
        "INSERT INTO nurv_v3_change_staging VALUES (?, ?, 1, ?, 'legacy_correction', NULL, NULL, NULL, 1, 1, 1, "
        "'client', ?, 'upsert', 1, '{}', 0, ?, ?, ?, ?)",
        {kPilotOrg, kPilotDevice, pilotTestUuid(70), pilotTestUuid(71), kTriggerAt, kTriggerAt, kTriggerHash,
         kTriggerAt});
    db.execute("INSERT INTO nurv_v3_consent_documents VALUES ('doc', '1', 'text', ?, ?)", {kTriggerHash, kTriggerAt});
    // Names document 'doc' version '1' from the row just above. Its challenge_json is '{}', so the
    // case that writes '[]' is a real change of content.
    db.execute(
        "INSERT INTO nurv_v3_consent_challenges VALUES ('ch-1', ?, ?, ?, 'doc', '1', ?, '{}', ?, ?, ?, NULL, NULL, ?)",
        {kPilotOrg, kPilotDevice, kPilotGrant, kTriggerHash, kTriggerHash, kTriggerAt, kTriggerAt, kTriggerAt});
    db.execute("INSERT INTO nurv_v3_profile_documents VALUES (?, 'doc', '1', 'text', ?, ?)",
               {kPilotOrg, kTriggerHash, kTriggerAt});
    db.execute("INSERT INTO nurv_v3_profile_challenges VALUES ('pc-1', ?, ?, ?, 'doc', '1', '{}', ?, ?, ?, ?)",
               {kPilotOrg, kPilotDevice, kPilotGrant, kTriggerHash, kTriggerAt, kTriggerAt, kTriggerAt});
    // Reserves challenge 'pc-1' for command 1, so both of those rows are written earlier.
    db.execute("INSERT INTO nurv_v3_profile_reservations VALUES ('pc-1', ?, ?, ?)",
               {pilotTestUuid(1), kTriggerAt, kTriggerAt});
    // Mirrors the close envelope field by field: command 3, rental 60, item 61, bike 62, revision
    // 4, the same end time and the digest of the same text. The overlay cases copy this row with
    // INSERT ... SELECT and alter a few columns, so it must remain the only overlay for each of
    // them to add exactly one row.
    db.execute(
        "INSERT INTO nurv_v3_rental_close_return_overlays VALUES (?, ?, ?, ?, 'rental_item', ?, ?, ?, 4, "
        "'2026-01-01T10:00:00+00:00', ?, '{}', ?, ?)",
        {kPilotOrg, kPilotDevice, pilotTestUuid(3), pilotTestUuid(60), pilotTestUuid(61), pilotTestUuid(61),
         pilotTestUuid(62), sha256HexOfText(close), kTriggerHash, kTriggerAt});
    // The trailing NULLs leave columns open for later. The second test fills confirmed_at and then
    // shows that it cannot be emptied again.
    db.execute(
        "INSERT INTO nurv_v3_cash_payout_intents VALUES ('op-c', ?, 'recv-1', 'permit-1', '{}', ?, '{}', ?, ?, ?, "
        "NULL, NULL, NULL)",
        {kPilotOrg, kTriggerHash, kTriggerHash, kTriggerAt, kTriggerAt});
    // permit_json and permit_sha256 start as NULL here; the second test fills both in one update.
    db.execute(
        "INSERT INTO nurv_v3_cash_payout_permit_cache VALUES ('req-1', ?, 'recv-1', '{}', ?, ?, NULL, NULL, NULL)",
        {kPilotOrg, kTriggerHash, kTriggerAt});
    db.execute(
        "INSERT INTO nurv_v3_cash_observation_outbox VALUES (?, '{}', 'op-c', 'own-1', ?, ?, ?, ?, ?, NULL, NULL)",
        {kTriggerHash, kPilotOrg, testing::kPilotPoint, kPilotDevice, testing::kPilotUser, kTriggerAt});
}

// One refused statement. The name labels a failure in the test output, sql runs as it stands
// without bound values, and abortText is the trigger's message without the statement text that the
// database layer appends.
struct PilotTriggerCase {
    const char* name;
    std::string sql;
    std::string abortText;
};

// Only the organization id varies between the cases; the device id is a well-formed version 4 UUID
// and the order is 1. Each id passed in breaks one rule: upper case letters, version digit 0 or 6,
// variant digit c, or missing dashes.
std::string triggerAllocatorInsert(const std::string& organization) {
    return "INSERT INTO nurv_v3_delivery_sequence_state VALUES ('" + organization +
           "', '99999999-9999-4999-8999-999999999999', 1, 'now')";
}

// The order is spliced in as raw SQL, so a caller can pass 0, NULL or a quoted 'x', and the verb
// can be INSERT or INSERT OR REPLACE. Local sequence 9 is not used by the seeded commands, which
// hold 1 to 3. The envelope goes between single quotes unescaped, so it must not contain a single
// quote.
std::string triggerCommandInsert(const std::string& verb, const std::string& operationId, const std::string& order) {
    const std::string envelope = testing::pilotTestEnvelope(operationId, 9);
    return verb + " INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, " +
           "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) VALUES ('" +
           operationId + "', '" + kPilotOrg + "', '" + kPilotDevice + "', '" + kPilotGrant + "', '" + envelope +
           "', '" + sha256HexOfText(envelope) + "', 9, " + order + ", 'pending', 'now', 'now')";
}

// Lists the refused statements with the text each must produce. The text matters as much as the
// refusal: a NULL order has to meet the trigger's message rather than SQLite's NOT NULL error, and
// the "twice" cases must not end in a plain uniqueness error. An order of 'x' is tried because
// SQLite sorts text above every integer, so a bare test for less than 1 would let it pass.
std::vector<PilotTriggerCase> pilotTriggerCases() {
    const std::string op1 = pilotTestUuid(1);
    // The replace cases are separate from the delete cases for a reason: when REPLACE removes a
    // conflicting row, SQLite runs delete triggers only if recursive_triggers is on. An overlay
    // case changes one fact against the seeded close: a rental named 'other', or revision 5 where
    // the envelope says 4.
    std::vector<PilotTriggerCase> cases = {
        {"command identity", "UPDATE nurv_v3_commands SET created_at = 'later' WHERE operation_id = '" + op1 + "'",
         "NURV v3 command identity is immutable"},
        {"command order zero", triggerCommandInsert("INSERT", pilotTestUuid(9), "0"),
         "NURV v3 delivery order must be positive"},
        {"command order null before NOT NULL", triggerCommandInsert("INSERT", pilotTestUuid(9), "NULL"),
         "NURV v3 delivery order must be positive"},
        {"command order text", triggerCommandInsert("INSERT", pilotTestUuid(9), "'x'"),
         "NURV v3 delivery order must be positive"},
        {"command order kept", "UPDATE nurv_v3_commands SET delivery_order = 1 WHERE operation_id = '" + op1 + "'",
         "NURV v3 delivery order must advance"},
        {"command delete", "DELETE FROM nurv_v3_commands WHERE operation_id = '" + op1 + "'",
         "NURV v3 commands are append-only"},
        {"command replace", triggerCommandInsert("INSERT OR REPLACE", op1, "1"), "NURV v3 commands are append-only"},
        {"attention terminal",
         "UPDATE nurv_v3_commands SET status = 'pending' WHERE operation_id = '" + pilotTestUuid(2) + "'",
         "NURV v3 local attention is terminal"},
        {"allocator upper case", triggerAllocatorInsert("AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA"),
         "NURV v3 delivery allocator insert is invalid"},
        {"allocator version 0", triggerAllocatorInsert("aaaaaaaa-aaaa-0aaa-8aaa-aaaaaaaaaaaa"),
         "NURV v3 delivery allocator insert is invalid"},
        {"allocator version 6", triggerAllocatorInsert("aaaaaaaa-aaaa-6aaa-8aaa-aaaaaaaaaaaa"),
         "NURV v3 delivery allocator insert is invalid"},
        {"allocator variant c", triggerAllocatorInsert("aaaaaaaa-aaaa-4aaa-caaa-aaaaaaaaaaaa"),
         "NURV v3 delivery allocator insert is invalid"},
        {"allocator no dashes", triggerAllocatorInsert("aaaaaaaaaaaaa4aaa8aaaaaaaaaaaaaaaaaa"),
         "NURV v3 delivery allocator insert is invalid"},
        {"allocator jump", "UPDATE nurv_v3_delivery_sequence_state SET next_order = next_order + 2",
         "NURV v3 delivery allocator advance is invalid"},
        {"allocator delete", "DELETE FROM nurv_v3_delivery_sequence_state", "NURV v3 delivery allocator is durable"},
        {"allocator replace",
         std::string("INSERT OR REPLACE INTO nurv_v3_delivery_sequence_state VALUES ('") + kPilotOrg + "', '" +
             kPilotDevice + "', 4, 'now')",
         "NURV v3 delivery allocator is durable"},
        {"receipt update", "UPDATE nurv_v3_receipt_events SET received_at = 'x'",
         "nurv_v3_receipt_events is append-only"},
        {"receipt delete", "DELETE FROM nurv_v3_receipt_events", "nurv_v3_receipt_events is append-only"},
        {"receipt replace",
         "INSERT OR REPLACE INTO nurv_v3_receipt_events VALUES ('" + op1 + "', 1, '{}', '" + kTriggerHash +
             "', 'applied', 5, 'x')",
         "nurv_v3_receipt_events is append-only"},
        {"grant identity", "UPDATE nurv_v3_offline_grants SET metadata_json = '{}'",
         "NURV v3 offline grant identity is immutable"},
        {"grant delete", "DELETE FROM nurv_v3_offline_grants", "NURV v3 offline grants are durable metadata"},
        {"grant replace",
         std::string("INSERT OR REPLACE INTO nurv_v3_offline_grants SELECT * FROM nurv_v3_offline_grants"),
         "NURV v3 offline grants are durable metadata"},
        {"runtime audit update", "UPDATE nurv_v3_runtime_mutation_audit SET recorded_at = 'x'",
         "nurv_v3_runtime_mutation_audit is append-only"},
        {"runtime audit delete", "DELETE FROM nurv_v3_runtime_mutation_audit",
         "nurv_v3_runtime_mutation_audit is append-only"},
        {"local audit update", "UPDATE nurv_v3_local_audit_events SET recorded_at = 'x'",
         "nurv_v3_local_audit_events is append-only"},
        {"local audit delete", "DELETE FROM nurv_v3_local_audit_events", "nurv_v3_local_audit_events is append-only"},
        {"staging update", "UPDATE nurv_v3_change_staging SET staged_at = 'x'",
         "nurv_v3_change_staging is append-only"},
        {"staging delete", "DELETE FROM nurv_v3_change_staging", "nurv_v3_change_staging is append-only"},
        {"staging replace", "INSERT OR REPLACE INTO nurv_v3_change_staging SELECT * FROM nurv_v3_change_staging",
         "nurv_v3_change_staging is append-only"},
        {"consent document update", "UPDATE nurv_v3_consent_documents SET text = 'x'",
         "nurv_v3_consent_documents is append-only"},
        {"consent document delete", "DELETE FROM nurv_v3_consent_documents",
         "nurv_v3_consent_documents is append-only"},
        {"consent challenge", "UPDATE nurv_v3_consent_challenges SET challenge_json = '[]'",
         "NURV v3 consent challenge is immutable"},
        {"publication without scope",
         std::string("INSERT INTO nurv_v3_directory_publications VALUES ('") + kPilotOrg + "', '" + kPilotDevice +
             "', 'snap-9', 1, 1, '" + kTriggerHash + "', 'x')",
         "NURV v3 directory publication scope mismatch"},
        {"overlay update", "UPDATE nurv_v3_rental_close_return_overlays SET created_at = 'x'",
         "rental close return overlay is immutable"},
        {"overlay without its command",
         "INSERT INTO nurv_v3_rental_close_return_overlays SELECT organization_id, device_id, operation_id, 'other', "
         "'bike', bike_id, rental_item_id, bike_id, 1, actual_end_at, envelope_sha256, payload_json, payload_sha256, "
         "created_at FROM nurv_v3_rental_close_return_overlays",
         "rental close overlay command mismatch"},
        {"overlay wrong revision",
         "INSERT INTO nurv_v3_rental_close_return_overlays SELECT organization_id, device_id, operation_id, "
         "rental_id, 'rental_item', 'x', rental_item_id, bike_id, 5, actual_end_at, envelope_sha256, payload_json, "
         "payload_sha256, created_at FROM nurv_v3_rental_close_return_overlays",
         "rental close overlay command mismatch"},
        {"payout intent update", "UPDATE nurv_v3_cash_payout_intents SET permit_json = '[]'",
         "cash payout intent is immutable"},
        {"payout intent delete", "DELETE FROM nurv_v3_cash_payout_intents", "cash payout intent cannot be released"},
        {"payout intent twice", "INSERT INTO nurv_v3_cash_payout_intents SELECT * FROM nurv_v3_cash_payout_intents",
         "cash payout intent already reserved"},
        {"permit cache update", "UPDATE nurv_v3_cash_payout_permit_cache SET scope_json = '[]'",
         "cash payout cache is immutable"},
        {"permit cache delete", "DELETE FROM nurv_v3_cash_payout_permit_cache",
         "cash payout request cannot be released"},
        {"permit cache twice",
         "INSERT INTO nurv_v3_cash_payout_permit_cache SELECT * FROM nurv_v3_cash_payout_permit_cache",
         "cash payout request already exists"},
        {"observation update", "UPDATE nurv_v3_cash_observation_outbox SET observation_json = '[]'",
         "cash observation is immutable"},
        {"observation delete", "DELETE FROM nurv_v3_cash_observation_outbox", "cash observation cannot be deleted"},
        {"observation twice",
         "INSERT INTO nurv_v3_cash_observation_outbox SELECT * FROM nurv_v3_cash_observation_outbox",
         "cash observation already queued"},
    };
    // Appends six cases, an update and a delete per table. The order is fixed by the correction
    // after the loop: with n cases before it the size becomes n + 6, so size - 6 is entry n, the
    // update of the documents table. Moving that table, swapping the two pushes or adding a table
    // means adjusting that index.
    for (const char* table :
         {"nurv_v3_profile_documents", "nurv_v3_profile_challenges", "nurv_v3_profile_reservations"}) {
        // Assigning a column to itself still fires an update trigger in SQLite, so the refusal
        // does not depend on the value changing. The table name serves as case name; it points to
        // a string literal and outlives the loop.
        cases.push_back({table, std::string("UPDATE ") + table + " SET challenge_id = challenge_id",
                         "Profile consent material is immutable"});
        cases.push_back({table, std::string("DELETE FROM ") + table, "Profile consent material is immutable"});
    }
    // The documents table has no challenge_id: its update names another column.
    cases[cases.size() - 6].sql = "UPDATE nurv_v3_profile_documents SET text = 'x'";
    return cases;
}

// Adds nothing to its base, which supplies openFile; it gives these tests a suite name of their
// own.
class PilotSchemaTriggersTest : public testing::PilotDatabaseTest {};

TEST_F(PilotSchemaTriggersTest, EveryGuardRefusesWithItsAbortTextAndTheWriteRollsBack) {
    for (const PilotTriggerCase& c : pilotTriggerCases()) {
        // Attaches the case name to failures raised in this iteration. The two cases of a profile
        // table share a name, so the SQL or the message tells them apart.
        SCOPED_TRACE(c.name);
        // Each ":memory:" database starts empty, so a statement that was wrongly accepted cannot
        // affect the cases after it.
        std::shared_ptr<SqliteDatabase> db = openFile(":memory:");
        db->transaction([&] { seedTriggerRows(*db); });
        // Joins id, status and delivery order of the commands into one text, so command 2
        // contributes its id followed by "attention2". A changed status or order, or a lost or
        // added command, alters the text.
        const std::string before = db->queryValue(
                                         "SELECT group_concat(operation_id || status || delivery_order) "
                                         "FROM nurv_v3_commands")
                                       .dump();
        try {
            db->transaction([&] { db->execute(c.sql); });
            // Reached only if no guard refused the statement. It records the failure without
            // ending the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const SqliteError& error) {
            // The layer adds the statement after the abort text.
            EXPECT_EQ(std::string(error.what()).substr(0, c.abortText.size() + 2), c.abortText + " (");
            // RAISE(ABORT) in a trigger reports an SQLite constraint error, as a UNIQUE or CHECK
            // failure does. This check gives the error's class, and the text comparison above
            // shows which guard raised it.
            EXPECT_TRUE(error.isConstraint());
        }
        // Read after the transaction has ended, so it sees what was left once the exception had
        // passed through.
        EXPECT_EQ(db->queryValue("SELECT group_concat(operation_id || status || delivery_order) FROM nurv_v3_commands")
                      .dump(),
                  before);
    }
}

// The steps share one database and their order counts: confirmed_at is set before the attempt to
// clear it, and the half-cleared grant is tried while its secret is still there.
TEST_F(PilotSchemaTriggersTest, GuardedTablesAcceptTheChangesTheyAllow) {
    std::shared_ptr<SqliteDatabase> db = openFile(":memory:");
    db->transaction([&] { seedTriggerRows(*db); });
    // Advancing a command's delivery order and leaving it out of the SET list.
    db->execute("UPDATE nurv_v3_commands SET delivery_order = 7 WHERE operation_id = ?", {pilotTestUuid(1)});
    // The order stays at 7 and the update passes because delivery_order is not named. Naming it
    // with its current value is refused, as the "command order kept" case shows, so the guard
    // depends on the column being in the SET list.
    db->execute("UPDATE nurv_v3_commands SET attempt_count = 1 WHERE operation_id = ?", {pilotTestUuid(1)});
    // The allocator moves by exactly one.
    db->execute("UPDATE nurv_v3_delivery_sequence_state SET next_order = next_order + 1, updated_at = 'later'");
    // A grant's secret is cleared in one update; half a clear fails its CHECK.
    EXPECT_THROW(db->execute("UPDATE nurv_v3_offline_grants SET protected_secret = NULL"), SqliteError);
    // Both columns change in the same statement, which satisfies the CHECK that has just rejected
    // clearing protected_secret alone.
    db->execute("UPDATE nurv_v3_offline_grants SET protected_secret = NULL, secret_cleared_at = 'now'");
    // A bike overlay passes whatever revision it carries.
    db->execute(
        "INSERT INTO nurv_v3_rental_close_return_overlays SELECT organization_id, device_id, operation_id, rental_id, "
        "'bike', bike_id, rental_item_id, bike_id, 99, actual_end_at, envelope_sha256, payload_json, payload_sha256, "
        "created_at FROM nurv_v3_rental_close_return_overlays");
    // Overlays can be deleted although they cannot be updated. The filter removes the bike row
    // just added and keeps the seeded rental_item row.
    db->execute("DELETE FROM nurv_v3_rental_close_return_overlays WHERE entity_kind = 'bike'");
    // Once-only columns of the cash tables.
    db->execute("UPDATE nurv_v3_cash_payout_intents SET confirmed_at = '2026-01-02T00:00:00.000Z'");
    // Once set, confirmed_at cannot return to NULL. The update before it is needed so that there
    // is a value to protect.
    EXPECT_THROW(db->execute("UPDATE nurv_v3_cash_payout_intents SET confirmed_at = NULL"), SqliteError);
    db->execute("UPDATE nurv_v3_cash_payout_permit_cache SET permit_json = '{}', permit_sha256 = ?", {kTriggerHash});
    db->execute("UPDATE nurv_v3_cash_observation_outbox SET failure_code = 'a'");
    // Overwrites 'a' with 'b', so failure_code may change more than once, while observation_json
    // in the same row is fixed.
    db->execute("UPDATE nurv_v3_cash_observation_outbox SET failure_code = 'b'");
    // A staged group of 1024 is accepted, 1025 is not.
    db->execute(
        "INSERT INTO nurv_v3_change_staging VALUES (?, ?, 2, ?, 'legacy_correction', NULL, NULL, NULL, 1, 1024, 0, "
        "'client', 'e', 'upsert', 1, '{}', 0, 'x', 'x', ?, 'x')",
        {kPilotOrg, kPilotDevice, pilotTestUuid(72), kTriggerHash});
    // Apart from its own third value and id, this row repeats the accepted one with 1025 in place
    // of 1024, so the group size is what gets it refused.
    EXPECT_THROW(db->execute("INSERT INTO nurv_v3_change_staging VALUES (?, ?, 3, ?, 'legacy_correction', NULL, NULL, "
                             "NULL, 1, 1025, 0, 'client', 'e', 'upsert', 1, '{}', 0, 'x', 'x', ?, 'x')",
                             {kPilotOrg, kPilotDevice, pilotTestUuid(73), kTriggerHash}),
                 SqliteError);
}

// Uses its own starting rows, one publication and one baseline, instead of seedTriggerRows. The
// refused updates come first because they need both rows in place.
TEST_F(PilotSchemaTriggersTest, DirectoryGuardsWithdrawPublicationsAndBaselinesWhenTheirSourceMoves) {
    std::shared_ptr<SqliteDatabase> db = openFile(":memory:");
    db->transaction([&] { testing::insertPilotBaseline(*db); });
    // The table name is joined into the SQL because SQLite cannot bind an identifier as a
    // parameter.
    const auto count = [&](const char* table) {
        return db->queryValue(std::string("SELECT COUNT(*) FROM ") + table).get<int>();
    };
    // A publication update that no scope backs is refused.
    try {
        // The scope has not been raised to generation 2 at this point, so the publication would
        // claim a generation its scope does not have.
        db->execute("UPDATE nurv_v3_directory_publications SET local_login_generation = 2");
        ADD_FAILURE();
    } catch (const SqliteError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("NURV v3 directory publication scope mismatch ("));
    }
    // A baseline whose cursor is not the published one is refused.
    try {
        // Only the baseline is moved to 8 here; the publication it belongs to keeps its cursor,
        // and the two must agree.
        db->execute("UPDATE nurv_v3_client_mutation_baselines SET published_cursor = 8");
        ADD_FAILURE();
    } catch (const SqliteError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("NURV v3 client mutation baseline mismatch ("));
    }
    // Raising the login generation alone withdraws nothing.
    db->execute("UPDATE nurv_v3_directory_scopes SET local_login_generation = 2");
    // Both counts are still 1, which also shows that the refused updates above left the rows in
    // place and that the later drops to 0 are real removals.
    EXPECT_EQ(count("nurv_v3_directory_publications"), 1);
    EXPECT_EQ(count("nurv_v3_client_mutation_baselines"), 1);
    // Moving the cursors drops the baselines; a cache change drops the
    // publication and, through it, every baseline.
    db->execute("UPDATE nurv_v3_directory_scopes SET local_login_generation = 1");
    // The login generation was put back to 1 first, so the cursor move is the one difference that
    // can explain the missing baseline. All four cursors go to 8 in a single statement, which
    // keeps them equal.
    db->execute(
        "UPDATE nurv_v3_cursor_state SET server_head_cursor = 8, delivered_cursor = 8, applied_cursor = 8, "
        "ack_cursor = 8");
    EXPECT_EQ(count("nurv_v3_client_mutation_baselines"), 0);
    // The publication outlives the cursor move, so losing a baseline does not take its publication
    // along.
    EXPECT_EQ(count("nurv_v3_directory_publications"), 1);
    // Changing only the time stored with the cache is enough to withdraw the publication. The
    // baselines are already at 0 here, so the publication count is the one that shows the effect.
    db->execute("UPDATE nurv_v3_directory_cache SET stored_at = 'later'");
    EXPECT_EQ(count("nurv_v3_directory_publications"), 0);
}

}  // namespace
}  // namespace nurv

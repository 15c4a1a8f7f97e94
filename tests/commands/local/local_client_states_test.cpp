// The local state read over a seeded pilot file: the good path gives the
// states the presentation reads, and each row tampered with the sqlite3
// program fails the whole read with its code.

#include "commands/local/local_client_states.h"
#include "../command_fixtures.h"
#include "../pilot_seed_fixture.h"
#include "../staged_feed_seed.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/local/local_feed_reconciliation.h"
#include "commands/presentation/command_state_summary.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Clients A, B and C stand on client-scoped commands; D only on a repair.
constexpr const char* kClientA = "00000000-0000-4000-8000-0000000000a1";
constexpr const char* kClientB = "00000000-0000-4000-8000-0000000000b1";
constexpr const char* kClientC = "00000000-0000-4000-8000-0000000000c1";
constexpr const char* kClientD = "00000000-0000-4000-8000-0000000000d1";
// The operation ids seedClients stores, declared in the order of their local sequences: kUpdateA
// takes 1, kBlacklistA 2, kUpdateB 3, kUpdateC 4 and kRepairD 5.
constexpr const char* kUpdateA = "00000000-0000-4000-8000-00000000a001";
constexpr const char* kBlacklistA = "00000000-0000-4000-8000-00000000a002";
constexpr const char* kUpdateB = "00000000-0000-4000-8000-00000000b001";
constexpr const char* kUpdateC = "00000000-0000-4000-8000-00000000c001";
constexpr const char* kRepairD = "00000000-0000-4000-8000-00000000d001";
// Used in two ways: as the device inside a foreign envelope stored under the seeded device, and as
// the device of a read over rows that belong to the seeded one.
constexpr const char* kOtherDevice = "66666666-6666-4666-8666-666666666666";

// Builds the same envelope for the same arguments, and the tests lean on that: they call it again
// to get the payload a stored command carries instead of reading the row back. Anything random or
// time-dependent added here would break those comparisons.
Json localTestEnvelope(const std::string& operationId, std::int64_t sequence, const std::string& contract,
                       const std::string& clientId) {
    SeedCommand command;
    command.operationId = operationId;
    command.sequence = sequence;
    command.contract = contract;
    Json envelope = seedCommandEnvelope(command);
    envelope["payload"]["client_id"] = clientId;
    return envelope;
}

// The stored text of a JSON value and its digest.
struct StoredText {
    // The digest covers exactly the bytes of `text`, so the two go into a row together. Changing
    // one of them alone, even by a trailing space, makes the row fail its hash check.
    std::string text;
    std::string sha;
};
StoredText storedText(const Json& value) {
    const std::string text = encodePilotCanonicalJson(value);
    return {text, sha256HexOfText(text)};
}

// Stores a seed command of `contract` for the client; returns its digest.
std::string storeClientCommand(PilotSeed& seed, const std::string& operationId, std::int64_t sequence,
                               const std::string& contract, const std::string& clientId,
                               const std::string& status = "pending") {
    // The returned digest is that of the envelope after the client id and dependencies were
    // changed below. A receipt for the command has to be seeded with this digest, so callers keep
    // it whenever they add one.
    SeedCommand row;
    row.operationId = operationId;
    row.sequence = sequence;
    row.status = status;
    // A pending command still has to be submitted; one stored with another status, here "applied",
    // has no delivery step left.
    row.nextDeliveryAction = status == "pending" ? "submit" : "none";
    Json envelope = localTestEnvelope(operationId, sequence, contract, clientId);
    // An activation names its consent among its dependencies, a profile
    // consent its client's creation.
    for (const char* dependency : {"consent_operation_id", "client_create_operation_id"}) {
        // The dependency list is replaced, not extended, so it ends up holding the one id the
        // payload names. A payload with neither field, such as that of a client update, keeps the
        // dependencies the seed envelope came with.
        if (const Json* named = findMember(envelope.at("payload"), dependency))
            envelope["dependencies"] = Json::array({*named});
    }
    return seed.commandWithEnvelope(row, envelope);
}

// The command's feed: one staged change at `cursor`.
void stageCommandFeed(PilotSeed& seed, const std::string& operationId, std::int64_t cursor,
                      const std::string& entityType, const std::string& entityId, std::int64_t revision) {
    Json pulled = feedPulledChange(
        {kPilotOrg, cursor, operationId, 1, 1, entityType, entityId, revision, Json::object({{"id", entityId}})});
    // These fields tie the change to the command that caused it and to the seeded point and
    // device. They are set before feedStagedRows turns the change into rows, so the stored rows
    // carry them.
    pulled["source_kind"] = "command";
    pulled["source_command_id"] = operationId;
    pulled["point_id"] = kPilotPoint;
    pulled["source_device_id"] = kPilotDevice;
    seed.stagedRows(feedStagedRows({pulled}, kPilotOrg, kPilotDevice));
}

// Starts each test from the same four clients in different stages: A waits for synchronization and
// has a local blacklist, B is fully synchronized, C has its receipt but not its feed, and D has a
// command the client read leaves out. A test that calls reseed gets a new file and has to call
// seedClients again, because SetUp has filled just the first one.
class LocalClientStatesTest : public PilotSeedTest {
protected:
    void SetUp() override {
        // The base fixture comes first: seedClients writes through the `seed` and `db` that it
        // provides.
        PilotSeedTest::SetUp();
        seedClients();
    }

    std::string store(const std::string& operationId, std::int64_t sequence, const std::string& contract,
                      const std::string& clientId, const std::string& status = "pending") {
        return storeClientCommand(*seed, operationId, sequence, contract, clientId, status);
    }

    void seedClients() {
        store(kUpdateA, 1, "client.update.v3", kClientA);
        store(kBlacklistA, 2, "client.blacklist.set.v1", kClientA);
        // Built from the same arguments as the command stored one line above, so its payload
        // equals the stored one. The shadow must repeat that payload exactly, and the tests later
        // compare and hash it again.
        blacklistEnvelope = localTestEnvelope(kBlacklistA, 2, "client.blacklist.set.v1", kClientA);
        // The shadow body repeats the operation id, contract and payload of its source command and
        // names its lane. The read compares it with the command, so a body with a valid digest but
        // another lane is still refused.
        const StoredText shadow = storedText({{"operation_id", kBlacklistA},
                                              {"contract", "client.blacklist.set.v1"},
                                              {"lane", "nurv_v3_local_pending"},
                                              {"payload", blacklistEnvelope.at("payload")}});
        // The revision written here, 2, is the local sequence of the blacklist command. The two
        // have to agree: one of the tampering cases sets the revision to 1 and the read fails.
        db->execute("INSERT INTO nurv_v3_local_projection_shadow VALUES (?, 'client_blacklist', ?, 2, ?, ?, ?, ?, ?)",
                    {kPilotOrg, kClientA, shadow.text, shadow.sha, kBlacklistA, kSeedAt, kSeedAt});

        // B: applied, its feed staged and applied; an authoritative blacklist.
        const std::string digestB = store(kUpdateB, 3, "client.update.v3", kClientB, "applied");
        // The receipt takes the digest returned by store, which binds it to the exact envelope of
        // B's update.
        seed->receipt(seedReceipt(kUpdateB, digestB, 1, "applied"));
        stageCommandFeed(*seed, kUpdateB, 41, "clients", kClientB, 2);
        // The last 50 is the applied cursor. B's change is staged at 41, and 41 is not above 50,
        // so its group counts as applied and the command can be reconciled.
        seed->cursor(kPilotOrg, kPilotDevice, 50, 50, 50, 0);
        // The Cyrillic reason takes non-ASCII text through the canonical encoding, the digest and
        // the read, and the good-path test expects it back unchanged.
        const StoredText projection =
            storedText({{"client_id", kClientB}, {"is_blacklisted", true}, {"reason", "долг"}});
        // Revision 3 belongs to the blacklist projection and is independent of revision 2 staged
        // for the client itself. The 0 marks a live row, not a tombstone, and 41 is the cursor the
        // row came from.
        db->execute(
            "INSERT INTO nurv_v3_entity_cache VALUES (?, 'client_blacklist_projections', ?, 3, ?, ?, 0, 41, ?, ?)",
            {kPilotOrg, kClientB, projection.text, projection.sha, kUpdateB, kSeedAt});

        // C: applied, its feed not yet here.
        const std::string digestC = store(kUpdateC, 4, "client.update.v3", kClientC, "applied");
        // An applied receipt with no staged change behind it. It has receipt sequence 2, which
        // sets it apart from B's receipt when a tampering statement searches the receipt bodies
        // for that number.
        seed->receipt(seedReceipt(kUpdateC, digestC, 2, "applied"));

        // D: no client-scoped command.
        store(kRepairD, 5, "repair.create.v3", kClientD);
    }

    std::vector<LocalClientState> read() { return readLocalClientStateRows(*db, kPilotOrg, kPilotDevice); }

    // "<code>: <message>" of the read's failure, or "read".
    std::string readFailure() {
        // Catches just the exception type the state read reports its coded failures with. Anything
        // else escapes and fails the test, so an unexpected kind of error can't pass for an
        // expected text.
        try {
            static_cast<void>(read());
        } catch (const NurvV3ClientPilotMutationException& failure) {
            return failure.code() + ": " + failure.message();
        }
        return "read";
    }

    // Runs the statements through the sqlite3 program with the triggers of
    // `table` out of the way, and puts the triggers back.
    void tamper(const std::string& table, const std::string& sql) {
        // The triggers are read before anything is dropped, because sqlite_master is where their
        // source text comes from. For a table without triggers both strings stay empty and the
        // statements run alone.
        std::string drop;
        std::string restore;
        for (const Json& trigger :
             db->query("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", {table})) {
            drop += "DROP TRIGGER " + trigger.at("name").get<std::string>() + "; ";
            restore += trigger.at("sql").get<std::string>() + "; ";
        }
        sqlite3Lines(file, "PRAGMA ignore_check_constraints = ON; " + drop + sql + "; " + restore);
    }

    // Set by seedClients, so it is filled once SetUp has run and rebuilt after a reseed with equal
    // content. The cases that were built from its payload before a reseed therefore still fit the
    // new file.
    Json blacklistEnvelope;
};

// Makes an SQL string literal by doubling each single quote: it's becomes 'it''s'. The tampering
// statements reach the sqlite3 program as plain text, with no bound parameters, so JSON bodies
// have to be quoted this way.
std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// Five commands give three states: A's two commands share one state, B and C have one each, and
// D's repair adds none. The states are expected in the order A, B, C.
TEST_F(LocalClientStatesTest, GoodFileGivesTheStatesThePresentationReads) {
    const std::vector<LocalClientState> states = read();
    ASSERT_EQ(states.size(), 3u);  // D has no client-scoped command
    EXPECT_EQ(states[0].clientId, kClientA);
    EXPECT_EQ(states[1].clientId, kClientB);
    EXPECT_EQ(states[2].clientId, kClientC);

    const LocalClientState& a = states[0];
    EXPECT_EQ(a.organizationId, kPilotOrg);
    EXPECT_EQ(a.deviceId, kPilotDevice);
    // Asserted, not just expected, because the lines below index into the views and would read
    // past the end of a shorter vector.
    ASSERT_EQ(a.views.size(), 2u);
    EXPECT_EQ(a.views[0].operationId, kUpdateA);
    EXPECT_EQ(a.views[1].operationId, kBlacklistA);
    // The command's resulting revision matches the revision of the shadow it left, which
    // localRevision confirms further down.
    EXPECT_EQ(a.views[1].resultingRevision, 2);
    EXPECT_EQ(commandSyncPresentation(a.views[0]), CommandSyncPresentation::awaitingSynchronization);
    EXPECT_TRUE(V3CommandStateSummary(a.views).hasPendingSynchronization());
    ASSERT_TRUE(a.blacklist.has_value());
    // A has a local shadow but no cached projection: the authoritative revision is then 0 and the
    // authoritative value is empty, not false. The effective value below therefore comes from the
    // local side.
    EXPECT_EQ(a.blacklist->authoritativeRevision, 0);
    EXPECT_EQ(a.blacklist->authoritativeBlacklisted, std::nullopt);
    EXPECT_EQ(a.blacklist->localBlacklisted, true);
    EXPECT_EQ(a.blacklist->localReason, blacklistEnvelope.at("payload").at("reason").get<std::string>());
    EXPECT_EQ(a.blacklist->localRevision, 2);
    EXPECT_EQ(a.blacklist->sourceOperationId, kBlacklistA);
    EXPECT_EQ(a.blacklist->sourceContract, "client.blacklist.set.v1");
    EXPECT_EQ(a.blacklist->sourcePresentation, CommandSyncPresentation::awaitingSynchronization);
    EXPECT_EQ(effectiveBlacklisted(*a.blacklist), true);

    const LocalClientState& b = states[1];
    ASSERT_EQ(b.views.size(), 1u);
    EXPECT_EQ(b.views[0].receiptSequence, 1);
    EXPECT_EQ(b.views[0].receiptStatus, "applied");
    EXPECT_EQ(b.views[0].latestServerChangeCursor, 41);
    // Reconciled because all the parts are there: an applied receipt, a change staged at cursor 41
    // for this command, and an applied cursor of 50. C has the receipt without the staged change
    // and stays unreconciled.
    EXPECT_TRUE(b.views[0].feedReconciled);
    EXPECT_EQ(commandSyncPresentation(b.views[0]), CommandSyncPresentation::synchronized);
    ASSERT_TRUE(b.blacklist.has_value());
    EXPECT_EQ(b.blacklist->authoritativeBlacklisted, true);
    EXPECT_EQ(b.blacklist->authoritativeReason, "долг");
    EXPECT_EQ(b.blacklist->authoritativeRevision, 3);
    // The one seeded shadow belongs to A, so B's blacklist has authoritative values and no local
    // revision. One side is enough for the blacklist to be present.
    EXPECT_EQ(b.blacklist->localRevision, std::nullopt);
    EXPECT_FALSE(V3CommandStateSummary(b.views).hasPendingSynchronization());

    const LocalClientState& c = states[2];
    ASSERT_EQ(c.views.size(), 1u);
    EXPECT_FALSE(c.views[0].feedReconciled);
    EXPECT_EQ(commandSyncPresentation(c.views[0]), CommandSyncPresentation::receiptAcceptedAwaitingReconciliation);
    // With neither a shadow nor a cached projection, C has no blacklist at all, which differs from
    // a blacklist whose value is false.
    EXPECT_EQ(c.blacklist, std::nullopt);
}

TEST_F(LocalClientStatesTest, EachTamperedRowFailsTheReadWithItsCode) {
    // Another device's envelope of A's update, stored with its own digest.
    Json foreign = localTestEnvelope(kUpdateA, 1, "client.update.v3", kClientA);
    // The envelope stays well formed and gets a matching digest, so it passes the hash check and
    // the read gets as far as comparing the device. With the old digest the case would end in a
    // hash mismatch instead.
    foreign["device_id"] = kOtherDevice;
    const StoredText foreignText = storedText(commandEnvelopeToJson(parseCommandEnvelope(foreign)));
    // A valid body with a valid digest that names client C, written into the row of client B. What
    // is left for the read to object to is the owner.
    const StoredText otherClient = storedText({{"client_id", kClientC}, {"is_blacklisted", true}, {"reason", "долг"}});
    // The body of the orphan shadow. It is an empty object with a correct digest; the expected
    // failure is about ownership, because no stored command has the id in its source column.
    const StoredText emptyObject = storedText(Json::object());

    struct Case {
        const char* name;
        // The table whose triggers are lifted while the statement runs, so it must be the one the
        // statement writes to.
        const char* table;
        // Several statements have no WHERE because the seed puts one row in the entity cache and
        // one in the shadow table. The receipt table has two rows, and there the replace matches
        // receipt sequence 2, which is C's. The doubled shadow uses upper(entity_id): the id
        // ending in a1 becomes one ending in A1, a different key in the table that still names the
        // same client.
        std::string sql;
        std::string expected;
    };
    // Appending a space leaves the JSON value as it was but changes the stored bytes, so those
    // rows fail as hash mismatches. Rows that get a new body and the matching digest pass that
    // check and fail on what the body says: the device, the client or the lane. The remaining rows
    // change an indexed column, or the receipt body, so that the two disagree or the column holds
    // a value the read refuses.
    const std::vector<Case> cases = {
        {"edited envelope", "nurv_v3_commands",
         std::string("UPDATE nurv_v3_commands SET envelope_json = envelope_json || ' ' WHERE operation_id = '") +
             kUpdateA + "'",
         "runtime_local_state_command_hash_mismatch: A local command envelope failed its durable hash check."},
        {"envelope of another device", "nurv_v3_commands",
         "UPDATE nurv_v3_commands SET envelope_json = " + sqlText(foreignText.text) +
             ", envelope_sha256 = " + sqlText(foreignText.sha) + " WHERE operation_id = '" + kUpdateA + "'",
         "runtime_local_state_command_scope_mismatch: A local command differs from the attached organization/device "
         "scope."},
        {"sequence moved", "nurv_v3_commands",
         std::string("UPDATE nurv_v3_commands SET local_sequence = 9 WHERE operation_id = '") + kUpdateA + "'",
         "runtime_local_state_command_sequence_invalid: A local command has an invalid durable sequence."},
        {"unknown status", "nurv_v3_commands",
         std::string("UPDATE nurv_v3_commands SET status = 'lost' WHERE operation_id = '") + kUpdateC + "'",
         "runtime_read_status_invalid: Unsupported durable v3 operation status: lost."},
        {"receipt of another sequence", "nurv_v3_receipt_events",
         "UPDATE nurv_v3_receipt_events SET receipt_json = replace(receipt_json, '\"receipt_sequence\":2', "
         "'\"receipt_sequence\":7')",
         "runtime_local_state_receipt_identity_mismatch: A durable receipt differs from its immutable local command."},
        {"receipt cursor moved", "nurv_v3_receipt_events",
         std::string("UPDATE nurv_v3_receipt_events SET server_change_cursor = 99 WHERE operation_id = '") + kUpdateC +
             "'",
         "runtime_local_state_receipt_cursor_mismatch: A durable receipt cursor differs from its indexed cursor."},
        {"tombstone with payload", "nurv_v3_entity_cache", "UPDATE nurv_v3_entity_cache SET tombstone = 1",
         "runtime_local_state_cache_invalid: A cached tombstone carries a payload."},
        {"cached payload edited", "nurv_v3_entity_cache",
         "UPDATE nurv_v3_entity_cache SET payload_json = payload_json || ' '",
         "runtime_local_state_cache_hash_mismatch: A cached projection failed its durable hash check."},
        {"authoritative payload of another client", "nurv_v3_entity_cache",
         "UPDATE nurv_v3_entity_cache SET payload_json = " + sqlText(otherClient.text) +
             ", payload_sha256 = " + sqlText(otherClient.sha),
         "runtime_blacklist_projection_scope_mismatch: Authoritative blacklist payload belongs to another client."},
        {"orphan shadow", "nurv_v3_local_projection_shadow",
         std::string("INSERT INTO nurv_v3_local_projection_shadow VALUES ('") + kPilotOrg + "', 'client_blacklist', '" +
             kClientC + "', 1, " + sqlText(emptyObject.text) + ", " + sqlText(emptyObject.sha) +
             ", '00000000-0000-4000-8000-00000000dead', '" + kSeedAt + "', '" + kSeedAt + "')",
         "runtime_blacklist_projection_scope_mismatch: An organization blacklist shadow is not owned by the attached "
         "device."},
        {"shadow of a command that sets no blacklist", "nurv_v3_local_projection_shadow",
         std::string("UPDATE nurv_v3_local_projection_shadow SET source_operation_id = '") + kUpdateA + "'",
         "runtime_blacklist_projection_scope_mismatch: An organization blacklist shadow is not owned by the attached "
         "device."},
        {"doubled shadow", "nurv_v3_local_projection_shadow",
         "INSERT INTO nurv_v3_local_projection_shadow SELECT organization_id, entity_type, upper(entity_id), revision, "
         "payload_json, payload_sha256, source_operation_id, created_at, updated_at FROM "
         "nurv_v3_local_projection_shadow",
         "runtime_blacklist_projection_source_invalid: Local blacklist shadow has ambiguous client ownership."},
        {"shadow of another client", "nurv_v3_local_projection_shadow",
         std::string("UPDATE nurv_v3_local_projection_shadow SET entity_id = '") + kClientC + "'",
         "runtime_blacklist_projection_source_invalid: Local blacklist shadow has ambiguous client ownership."},
        {"shadow payload edited", "nurv_v3_local_projection_shadow",
         "UPDATE nurv_v3_local_projection_shadow SET payload_json = payload_json || ' '",
         "runtime_blacklist_projection_hash_mismatch: A local blacklist shadow failed its durable hash check."},
        {"shadow revision behind its command", "nurv_v3_local_projection_shadow",
         "UPDATE nurv_v3_local_projection_shadow SET revision = 1",
         "runtime_blacklist_projection_revision_invalid: Local blacklist revision differs from its source operation."},
        {"shadow of another lane", "nurv_v3_local_projection_shadow",
         "UPDATE nurv_v3_local_projection_shadow SET payload_json = replace(payload_json, 'nurv_v3_local_pending', "
         "'nurv_v3_other'), payload_sha256 = " +
             sqlText(storedText({{"operation_id", kBlacklistA},
                                 {"contract", "client.blacklist.set.v1"},
                                 {"lane", "nurv_v3_other"},
                                 {"payload", blacklistEnvelope.at("payload")}})
                         .sha),
         "runtime_blacklist_projection_source_invalid: Local blacklist shadow differs from its immutable source "
         "command."},
    };
    // The first case uses the file SetUp has seeded; later ones get a file of their own, case1.db,
    // case2.db and so on, so one case's damage can't reach the next.
    for (std::size_t at = 0; at < cases.size(); ++at) {
        const Case& tampered = cases[at];
        SCOPED_TRACE(tampered.name);
        if (at > 0) {
            reseed("case" + std::to_string(at) + ".db");
            seedClients();
        }
        // The untouched file has to read well first. That pins the failure after the tampering on
        // the tampered row and not on the seeding.
        ASSERT_EQ(readFailure(), "read");
        tamper(tampered.table, tampered.sql);
        EXPECT_EQ(readFailure(), tampered.expected);
    }
}

// The schema keeps a receipt's sequence and body together, so these rows
// are the command query's row of a seeded command with one of them taken.
TEST_F(LocalClientStatesTest, ReceiptBodyAndSequenceMustComeTogether) {
    // The aliases are the column names readLocalCommandRecord looks up, and the literal 50 stands
    // in for the applied cursor of the real query. The inner join needs a receipt to give a row,
    // which is why B's command is used.
    const Json row = *db->queryOne(
        "SELECT c.*, r.receipt_sequence AS latest_receipt_sequence, r.receipt_json AS latest_receipt_json, "
        "r.server_change_cursor AS latest_server_change_cursor, 50 AS local_applied_cursor FROM nurv_v3_commands c "
        "JOIN nurv_v3_receipt_events r ON r.operation_id = c.operation_id WHERE c.operation_id = ?",
        {kUpdateB});
    // Shows that the unchanged row is accepted, so the three failures below come from the one
    // field taken away or changed in each copy.
    ASSERT_EQ(readLocalCommandRecord(row, kPilotDevice, kPilotOrg).latestReceipt->receiptSequence, 1);

    const auto failure = [&](const Json& tampered) -> std::string {
        try {
            static_cast<void>(readLocalCommandRecord(tampered, kPilotDevice, kPilotOrg));
        } catch (const NurvV3ClientPilotMutationException& problem) {
            return problem.code() + ": " + problem.message();
        }
        return "read";
    };
    // Each variant starts from a fresh copy of the good row. With a body but a null sequence, the
    // read reports the missing sequence and doesn't take it from the body.
    Json withoutSequence = row;
    withoutSequence["latest_receipt_sequence"] = nullptr;
    EXPECT_EQ(failure(withoutSequence),
              "runtime_local_state_receipt_invalid: A local receipt body has no durable sequence.");
    Json withoutBody = row;
    // An empty string counts as no body, and the failure has the same code as a missing sequence
    // but its own message.
    withoutBody["latest_receipt_json"] = "";
    EXPECT_EQ(failure(withoutBody), "runtime_local_state_receipt_invalid: A durable receipt has no exact body.");
    Json textSequence = row;
    // The text "1" is not converted to the number 1. A value of the wrong type gets a different
    // code from a missing one.
    textSequence["latest_receipt_sequence"] = "1";
    EXPECT_EQ(failure(textSequence), "runtime_local_projection_malformed: latest receipt_sequence must be an integer.");
}

TEST_F(LocalClientStatesTest, ScopeDecidesWhatTheReadOwns) {
    // An organization without rows is an ordinary empty result, not a failure.
    EXPECT_TRUE(readLocalClientStateRows(*db, "77777777-7777-4777-8777-777777777777", kPilotDevice).empty());
    // Another device of the organization owns none of its commands, so the
    // organization's blacklist shadow has no owner in its read.
    try {
        static_cast<void>(readLocalClientStateRows(*db, kPilotOrg, kOtherDevice));
        ADD_FAILURE() << "read";
    } catch (const NurvV3ClientPilotMutationException& failure) {
        // The same code as for the orphan shadow: a shadow whose command lies outside the read's
        // device and a shadow with no command at all are both refused as unowned.
        EXPECT_EQ(failure.code(), "runtime_blacklist_projection_scope_mismatch");
    }
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// Ids for the card and consent tests. They differ from those of clients A to D, and the tests that
// use them run on files where seedClients has not been called.
constexpr const char* kCardClient = "00000000-0000-4000-8000-0000000000e1";
constexpr const char* kCardIssue = "00000000-0000-4000-8000-00000000e001";
constexpr const char* kCardActivation = "00000000-0000-4000-8000-00000000e002";

// The read hands the envelopes it checked to the reconciliation; the same
// ids reconciled from the stored envelopes give the same answer.
TEST_F(LocalClientStatesTest, ReadEnvelopesReconcileAsTheStoredOnes) {
    std::vector<std::string> ids;
    std::set<std::string> fromRead;
    for (const LocalClientState& state : read()) {
        for (const V3CommandDeliveryView& view : state.views) {
            // Collects the ids of the four client-scoped commands. D's repair is missing from them
            // because no state carries it.
            ids.push_back(view.operationId);
            if (view.feedReconciled) fromRead.insert(view.operationId);
        }
    }
    const std::set<std::string> stored = reconciledOperationIds(*db, kPilotDevice, ids, kPilotOrg);
    // B's update is the one command with both a receipt and an applied feed, so it is the expected
    // answer for both ways of reconciling.
    EXPECT_EQ(stored, std::set<std::string>{kUpdateB});
    EXPECT_EQ(fromRead, stored);

    std::vector<CommandEnvelope> parsed;
    const std::vector<Json> rows = db->query("SELECT envelope_json FROM nurv_v3_commands");
    // Reserving is required, not a speed-up: the map below keeps pointers to the elements, and a
    // push_back that grew the vector would move them and leave those pointers dangling.
    parsed.reserve(rows.size());
    // Borrows the envelopes from `parsed`, which is declared earlier and so outlives the map. It
    // covers D's repair as well, since the query takes every stored command; an envelope that
    // wasn't asked for must not change the answer.
    std::map<std::string, const CommandEnvelope*> verified;
    for (const Json& row : rows) {
        parsed.push_back(parseCommandEnvelope(Json::parse(row.at("envelope_json").get<std::string>())));
        verified.emplace(parsed.back().operationId(), &parsed.back());
    }
    EXPECT_EQ(reconciledOperationIds(*db, kPilotDevice, ids, kPilotOrg, verified), stored);
}

// Starts without any clients. Each case seeds a file of its own, so the expected counts of states
// and views cover just that case's commands.
class LocalFeedReconciliationTest : public PilotSeedTest {};

// An applied activation whose staged group carries the card revision is
// reconciled only when the cached card names this very activation, at that
// revision or later, and the group lies within the applied cursor.
TEST_F(LocalFeedReconciliationTest, ActivationIsReconciledByItsOwnCachedCard) {
    struct Case {
        const char* name;
        // The activation the cached card's body names. The cache row's source operation is
        // kCardActivation in every case, so the second case differs in the body alone.
        std::string activationId;
        std::int64_t cachedRevision;
        std::int64_t appliedCursor;
        CommandSyncPresentation expected;
    };
    // The staged change has revision 2 at cursor 41. In the first case the ids match, 2 is not
    // below 2 and 41 is not above 50, so the command is synchronized. The others break one
    // condition each: another activation id, cached revision 1 below 2, or applied cursor 40 below
    // 41.
    const std::vector<Case> cases = {
        {"cached card of this activation", kCardActivation, 2, 50, CommandSyncPresentation::synchronized},
        {"cached card of another activation", "00000000-0000-4000-8000-00000000e0ff", 2, 50,
         CommandSyncPresentation::receiptAcceptedAwaitingReconciliation},
        {"cached card behind the activation", kCardActivation, 1, 50,
         CommandSyncPresentation::receiptAcceptedAwaitingReconciliation},
        {"group above the applied cursor", kCardActivation, 2, 40,
         CommandSyncPresentation::receiptAcceptedAwaitingReconciliation},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reseed("activation" + std::to_string(++file) + ".db");
        storeClientCommand(*seed, kCardIssue, 1, "club_card.issue.v2", kCardClient);
        // The issue above stays pending while the activation is applied. Both belong to one
        // client, so the read gives one state with two views.
        const std::string digest =
            storeClientCommand(*seed, kCardActivation, 2, "club_card.activate.v2", kCardClient, "applied");
        seed->receipt(seedReceipt(kCardActivation, digest, 1, "applied"));
        stageCommandFeed(*seed, kCardActivation, 41, "client_club_card_projections", kCardClient, 2);
        seed->cursor(kPilotOrg, kPilotDevice, 50, 50, c.appliedCursor, 0);
        // Rebuilds the stored command's payload, so the cached card names the same issue and
        // consent as the activation. The activation id is then the one field of the card that can
        // differ.
        const Json payload = localTestEnvelope(kCardActivation, 2, "club_card.activate.v2", kCardClient).at("payload");
        const std::string card = encodePilotCanonicalJson({{"status", "active_verified"},
                                                           {"current_issue_id", payload.at("card_issue_id")},
                                                           {"consent_id", payload.at("consent_id")},
                                                           {"activation_id", c.activationId}});
        db->execute(
            "INSERT INTO nurv_v3_entity_cache VALUES (?, 'client_club_card_projections', ?, ?, ?, ?, 0, 41, ?, ?)",
            {kPilotOrg, kCardClient, c.cachedRevision, card, sha256HexOfText(card), kCardActivation, kSeedAt});

        const std::vector<LocalClientState> states = readLocalClientStateRows(*db, kPilotOrg, kPilotDevice);
        ASSERT_EQ(states.size(), 1u);
        ASSERT_EQ(states[0].views.size(), 2u);
        // Views follow the local sequence: the issue was stored at 1 and the activation at 2.
        const V3CommandDeliveryView& issued = states[0].views[0];
        const V3CommandDeliveryView& activated = states[0].views[1];
        EXPECT_TRUE(issued.consentChainVerified);
        // No stored consent stands between the issue and the activation.
        EXPECT_FALSE(activated.consentChainVerified);
        EXPECT_EQ(activated.cardIssueId, payload.at("card_issue_id").get<std::string>());
        // The broken cases are not read failures. The receipt still counts as accepted, and the
        // command waits until a fitting card arrives.
        EXPECT_EQ(commandSyncPresentation(activated), c.expected);
        EXPECT_EQ(states[0].blacklist, std::nullopt);  // a card projection is no blacklist
    }
}

constexpr const char* kProfileConsent = "00000000-0000-4000-8000-00000000e003";

// An applied profile consent is reconciled when its group's one evidence row
// is cached from this very consent at that cursor and the evidence says what
// the command says, at the command's instants.
TEST_F(LocalFeedReconciliationTest, ProfileConsentIsReconciledByItsCachedEvidence) {
    // Its payload is the source of the expected evidence, and its consent_id is the id of both the
    // staged change and the cache row; neither is keyed by the client.
    const Json command = localTestEnvelope(kProfileConsent, 1, "consent.record.v3", kCardClient);
    const Json& payload = command.at("payload");
    const std::string consentId = payload.at("consent_id").get<std::string>();
    // The fixture file gives the complete shape of the evidence. The four fields set below align
    // it with this particular command, so the unmodified copy is the one that reconciles.
    Json evidence = readCommandFixture("contracts/profile_consent_evidence.json");
    evidence["id"] = consentId;
    evidence["client_id"] = kCardClient;
    evidence["confirmation_method"] = payload.at("confirmation_method");
    evidence["occurred_at"] = "2025-03-01T10:00:00Z";  // the command's occurred_at, written otherwise

    struct Case {
        const char* name;
        Json evidence;
        std::int64_t sourceCursor;
        bool reconciled;
    };
    // The variants copy the matching evidence and change one field each, so an unreconciled result
    // can be traced to that field.
    Json otherMethod = evidence;
    otherMethod["confirmation_method"] = "customer_device_button";
    Json otherInstant = evidence;
    // Four minutes and 59 seconds after the command's 10:00:00. Times are compared as instants, so
    // another spelling of the same moment matches while this one does not.
    otherInstant["occurred_at"] = "2025-03-01T10:04:59+00:00";
    Json notEvidence = evidence;
    notEvidence["evidence_quality"] = "typed_by_operator";
    const std::vector<Case> cases = {
        {"the consent's evidence", evidence, 41, true},
        {"evidence of another method", otherMethod, 41, false},
        {"evidence of another moment", otherInstant, 41, false},
        {"evidence cached from another cursor", evidence, 40, false},
        {"no profile evidence", notEvidence, 41, false},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reseed("consent" + std::to_string(++file) + ".db");
        const std::string digest =
            storeClientCommand(*seed, kProfileConsent, 1, "consent.record.v3", kCardClient, "applied");
        seed->receipt(seedReceipt(kProfileConsent, digest, 1, "applied"));
        stageCommandFeed(*seed, kProfileConsent, 41, "client_profile_consent_evidence_v1", consentId, 1);
        seed->cursor(kPilotOrg, kPilotDevice, 50, 50, 50, 0);
        // Encoded and hashed per case, so changed evidence still has a correct digest. The read
        // then succeeds and reports the command as unreconciled; a stale digest would make it
        // throw.
        const std::string text = encodePilotCanonicalJson(c.evidence);
        db->execute(
            "INSERT INTO nurv_v3_entity_cache VALUES (?, 'client_profile_consent_evidence_v1', ?, 1, ?, ?, 0, ?, ?, ?)",
            {kPilotOrg, consentId, text, sha256HexOfText(text), c.sourceCursor, kProfileConsent, kSeedAt});

        const std::vector<LocalClientState> states = readLocalClientStateRows(*db, kPilotOrg, kPilotDevice);
        ASSERT_EQ(states.size(), 1u);
        ASSERT_EQ(states[0].views.size(), 1u);
        EXPECT_EQ(states[0].views[0].feedReconciled, c.reconciled);
        // Holds for the unreconciled cases too, because the consent id is known from the command's
        // own payload.
        EXPECT_EQ(states[0].views[0].consentId, consentId);
    }
}

TEST_F(LocalFeedReconciliationTest, RequestedIdsMustBeCanonical) {
    // An empty request gives an empty set and no failure, even on a file with no commands.
    EXPECT_TRUE(reconciledOperationIds(*db, kPilotDevice, {}, kPilotOrg).empty());
    try {
        static_cast<void>(reconciledOperationIds(*db, kPilotDevice, {"not-a-uuid"}, kPilotOrg));
        ADD_FAILURE() << "read";
    } catch (const CodedProblem& problem) {
        EXPECT_EQ(problem.code(), "uuid_invalid");
        EXPECT_EQ(problem.message(), "operationId is not a canonical UUID.");
    }
}

}  // namespace
}  // namespace nurv::testing

/*
 * Builds the SQLite files and rows that the pilot tests start from. Current files are opened
 * through a ClientPilotDatabase holder that PilotDatabaseTest sets up. Historic files are written
 * over a plain connection: today's creation statements run without the later objects, then one
 * historicStep per version adds those back. The insert helpers write into whichever open database
 * they are given, hash exactly the text they store, and share the kPilot ids so that rows refer to
 * each other. A grant therefore goes in before its commands, and a historic file is seeded with
 * the same version number it was written with.
 */
#include "pilot_database_fixture.h"

#include "commands/database/pilot_schema_statements.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/platform/memory_data_protector.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/sqlite3_cli.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nurv::testing {

namespace {

// The commands table before step 2: it has no delivery_order column, which historicStep adds with
// ALTER TABLE. SQLite keeps the statement's text in sqlite_master, so spacing and line breaks here
// become part of the file and show up in a schema dump. The last CHECK ties the lease to the
// status: an 'in_flight' row needs all three lease columns, and a row in another status must have
// all three NULL.
const std::string kHistoricCommandsTable = R"sql(CREATE TABLE nurv_v3_commands (
  operation_id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  offline_actor_grant_id TEXT NOT NULL REFERENCES nurv_v3_offline_grants(grant_id),
  envelope_json TEXT NOT NULL,
  envelope_sha256 TEXT NOT NULL CHECK(length(envelope_sha256)=64),
  local_sequence INTEGER NOT NULL CHECK(local_sequence >= 1),
  status TEXT NOT NULL CHECK(status IN (
    'pending', 'in_flight', 'retry', 'pending_external', 'applied',
    'duplicate', 'conflict', 'rejected', 'attention'
  )),
  next_delivery_action TEXT NOT NULL DEFAULT 'submit' CHECK(
    next_delivery_action IN ('submit', 'probe', 'none')
  ),
  attempt_count INTEGER NOT NULL DEFAULT 0 CHECK(attempt_count >= 0),
  lease_token TEXT,
  lease_started_at TEXT,
  lease_expires_at TEXT,
  next_retry_at TEXT,
  last_attempt_at TEXT,
  last_error_code TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(organization_id, device_id, local_sequence),
  CHECK(
    (status = 'in_flight' AND lease_token IS NOT NULL AND
      lease_started_at IS NOT NULL AND lease_expires_at IS NOT NULL) OR
    (status <> 'in_flight' AND lease_token IS NULL AND
      lease_started_at IS NULL AND lease_expires_at IS NULL)
  )
))sql";

// The claim index without delivery order, under the name that the later index also uses. Step 2
// drops this one before it creates its successor.
const std::string kHistoricClaimIndex =
    "CREATE INDEX idx_nurv_v3_commands_claim\n"
    "ON nurv_v3_commands(organization_id, device_id, status, next_retry_at, lease_expires_at, local_sequence)";

// The objects the creation step makes, by the first token of each statement
// that names them, so that a historic file leaves out what later steps add.
std::string historicObjectName(const std::string& sql) {
    // Splitting on white space makes line breaks and indentation in the statement irrelevant. Nine
    // tokens are enough, since even CREATE UNIQUE INDEX IF NOT EXISTS puts the name in seventh
    // place.
    std::istringstream words(sql);
    std::string word;
    std::vector<std::string> tokens;
    while (words >> word && tokens.size() < 9) tokens.push_back(word);
    // The bound leaves at least one token after the keyword, so reading tokens[at] is valid for a
    // statement without IF. The comparison is case-sensitive and expects upper-case keywords.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "TABLE" || tokens[i] == "INDEX" || tokens[i] == "TRIGGER") {
            std::size_t at = i + 1;
            // Steps over IF NOT EXISTS. In "CREATE TABLE IF NOT EXISTS t (" the keyword is token
            // 1, at starts at 2 and moves to 5, which is the name.
            if (tokens[at] == "IF") at += 3;
            std::string name = tokens[at];
            // A column list may touch the name: "t(a" is cut to "t".
            if (const auto paren = name.find('('); paren != std::string::npos) name.resize(paren);
            return name;
        }
    }
    // A statement that creates none of the three kinds gets an empty name. writeHistoricPilotFile
    // finds no special case for it and runs it unchanged.
    return {};
}

// Tells whether an object of today's schema first appears in one of the steps. An object that a
// step creates must be recognised here, or writeHistoricPilotFile creates it at the start and the
// step then meets an existing name. The commands table, its claim index and the staging table are
// deliberately absent: they exist from version 1 in an older form, which the writer substitutes by
// name.
bool historicAddedLater(const std::string& name) {
    static const std::vector<std::string> later = {
        "idx_nurv_v3_commands_delivery_order",          "nurv_v3_delivery_sequence_state",
        "nurv_v3_delivery_sequence_state_insert_valid", "nurv_v3_delivery_sequence_state_update_valid",
        "nurv_v3_delivery_sequence_state_no_delete",    "nurv_v3_commands_delivery_order_insert_valid",
        "nurv_v3_commands_delivery_order_update_valid", "nurv_v3_runtime_mutation_audit",
        "nurv_v3_runtime_mutation_audit_no_update",     "nurv_v3_runtime_mutation_audit_no_delete"};
    for (const std::string& entry : later) {
        if (entry == name) return true;
    }
    // The groups added from step 3 on are looked up in the same statement lists that historicStep
    // runs, so an object added to one of those lists is left out of older files without a change
    // here.
    auto inList = [&](const PilotSchemaObjects& objects) {
        for (const PilotSchemaObject& object : objects) {
            if (object.name == name) return true;
        }
        return false;
    };
    return inList(directoryScopeStatements()) || inList(directoryPublicationStatements()) ||
           inList(mutationBaselineStatements()) || inList(profileConsentSchemaStatements()) ||
           inList(rentalBikeReservationStatements()) || inList(rentalCloseReturnOverlayStatements()) ||
           inList(cashPayoutIntentStatements()) || inList(cashPayoutPermitCacheStatements()) ||
           inList(cashObservationOutboxStatements());
}

void historicExecute(SqliteDatabase& db, const PilotSchemaObjects& objects) {
    for (const PilotSchemaObject& object : objects) db.execute(object.sql);
}

// Takes the schema from version `from` to `from` + 1. The steps build on each other and must run
// in ascending order from 1: step 2, for instance, alters the commands table and drops the claim
// index that the creation part made.
void historicStep(SqliteDatabase& db, int from) {
    switch (from) {
        case 1:
            db.execute(runtimeMutationAuditTableStatement());
            historicExecute(db, appendOnlyTriggerStatements("nurv_v3_runtime_mutation_audit"));
            return;
        case 2:
            // SQLite accepts a NOT NULL column in ADD COLUMN only with a default that is not NULL,
            // hence DEFAULT 0. The column's text is appended to the stored CREATE TABLE statement,
            // so an upgraded table reads differently from one that was created with the column.
            db.execute(
                "ALTER TABLE nurv_v3_commands ADD COLUMN delivery_order INTEGER NOT NULL DEFAULT 0 "
                "CHECK (delivery_order >= 0)");
            db.execute(deliverySequenceStateTableStatement());
            historicExecute(db, deliverySequenceStateTriggerStatements());
            // The old index has to go first because the new claim index takes the same name.
            db.execute("DROP INDEX idx_nurv_v3_commands_claim");
            db.execute(commandsDeliveryOrderIndexStatement());
            db.execute(commandsClaimIndexStatement());
            historicExecute(db, deliveryOrderTriggerStatements());
            return;
        case 3:
            return historicExecute(db, directoryScopeStatements());
        case 4:
            return historicExecute(db, directoryPublicationStatements());
        case 5:
            return historicExecute(db, mutationBaselineStatements());
        case 6: {
            // Widens the group limit by editing the older statement, so the two forms differ in
            // nothing but the bound. The searched text "BETWEEN 1 AND 64" is 16 characters long,
            // which is the length passed to replace.
            std::string wide = historicPilotStagingStatement();
            wide.replace(wide.find("BETWEEN 1 AND 64"), 16, "BETWEEN 1 AND 1024");
            // SQLite has no ALTER for a CHECK constraint, so the table is dropped and made anew.
            // Dropping it also removes its indexes and triggers, which is why both are created
            // again below. The new table has an unquoted name, so quotedStaging leaves no trace in
            // files of version 7 and above.
            db.execute("DROP TABLE nurv_v3_change_staging");
            db.execute(wide);
            db.execute(
                "CREATE INDEX idx_nurv_v3_change_staging_apply ON nurv_v3_change_staging (organization_id, "
                "device_id, cursor)");
            return historicExecute(db, appendOnlyTriggerStatements("nurv_v3_change_staging"));
        }
        case 7:
            return historicExecute(db, profileConsentSchemaStatements());
        case 8:
            return historicExecute(db, rentalBikeReservationStatements());
        case 9:
            return historicExecute(db, rentalCloseReturnOverlayStatements());
        case 10:
            return historicExecute(db, cashPayoutIntentStatements());
        case 11:
            return historicExecute(db, cashPayoutPermitCacheStatements());
        default:
            return historicExecute(db, cashObservationOutboxStatements());
    }
}

std::shared_ptr<SqliteDatabase> historicConnection(const std::filesystem::path& file) {
    std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file);
    db->executeScript("PRAGMA foreign_keys = ON");
    return db;
}

}  // namespace

std::string pilotTestUuid(int n) {
    // The text takes 36 characters and the closing zero, so 40 bytes hold it. A non-negative int
    // has at most ten digits and is padded to twelve: 700 ends in 000000000700.
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

std::string pilotTestEnvelope(const std::string& operationId, std::int64_t sequence, const std::string& contract) {
    Json envelope = Json::object();
    envelope["operation_id"] = operationId;
    envelope["contract"] = contract;
    envelope["organization_id"] = kPilotOrg;
    envelope["device_id"] = kPilotDevice;
    envelope["client_sequence"] = sequence;
    envelope["payload"] = Json::object();
    return encodePilotCanonicalJson(envelope);
}

// The metadata text is built once and used for both the column and its hash, so the two agree for
// any grantId. The grant is valid from 2025-12-31 to 2026-01-02, which covers the 2026-01-01
// timestamps of the command and baseline rows.
void insertPilotGrant(SqliteDatabase& db, const std::string& grantId, const std::string& protectedSecret) {
    const std::string metadata = R"({"grant_id":")" + grantId + R"("})";
    db.execute(
        "INSERT INTO nurv_v3_offline_grants (grant_id, organization_id, device_id, user_id, metadata_json, "
        "metadata_sha256, protected_secret, secret_cleared_at, issued_at, not_before, expires_at, accept_until, "
        "stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, '2025-12-31T00:00:00.000Z', '2025-12-31T00:00:00.000Z', "
        "'2026-01-02T00:00:00.000Z', '2026-01-03T00:00:00.000Z', '2025-12-31T00:00:00.000Z')",
        {grantId, kPilotOrg, kPilotDevice, kPilotUser, metadata, sha256HexOfText(metadata), protectedSecret});
}

// Stores one command and moves the allocator past it. The row names kPilotGrant, so
// insertPilotGrant with its default id comes first. Starting from an empty allocator, sequence 1
// creates the row with next_order 2, and sequence 2 then matches it and raises it to 3. The first
// sequence may be any number, but later ones must follow without a gap.
void insertPilotCommand(SqliteDatabase& db, const std::string& operationId, std::int64_t sequence,
                        const std::string& status, const std::string& contract) {
    const std::string envelope = pilotTestEnvelope(operationId, sequence, contract);
    db.execute(
        "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, offline_actor_grant_id, "
        "envelope_json, envelope_sha256, local_sequence, delivery_order, status, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
        {operationId, kPilotOrg, kPilotDevice, kPilotGrant, envelope, sha256HexOfText(envelope), sequence, sequence,
         status});
    // The condition next_order = sequence makes this both the check and the advance: one changed
    // row means the sequence was the next one due.
    const int advanced = db.execute(
        "UPDATE nurv_v3_delivery_sequence_state SET next_order = next_order + 1, updated_at = ? "
        "WHERE organization_id = ? AND device_id = ? AND next_order = ?",
        {"2026-01-01T00:00:00.000Z", kPilotOrg, kPilotDevice, sequence});
    if (advanced == 1) return;
    // No row changed, so either the allocator is still empty or the sequence is out of turn. With
    // next_order at 3, sequence 4 ends here. The command row has already been inserted by then, so
    // a caller who wants neither to remain needs a surrounding transaction.
    if (db.queryOne("SELECT 1 FROM nurv_v3_delivery_sequence_state")) {
        throw std::logic_error("test commands take consecutive sequences");
    }
    db.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, ?, '2026-01-01T00:00:00.000Z')",
               {kPilotOrg, kPilotDevice, sequence + 1});
}

Json pilotTestDirectoryRecord(const std::string& clientId, std::int64_t revision) {
    Json record = Json::object();
    record["schema_version"] = 1;
    record["id"] = clientId;
    record["organization_id"] = kPilotOrg;
    record["name"] = "Анна";
    record["phone_display"] = "+7 900 000-00-00";
    record["phone_canonical"] = "+79000000000";
    // These keys are set to null rather than left out, so the encoded record contains them.
    for (const char* key :
         {"document_number", "document_note", "referral_source", "registration_point_id", "registration_channel"}) {
        record[key] = nullptr;
    }
    record["club_card"] = false;
    record["is_blacklisted"] = false;
    record["blacklist_reason"] = nullptr;
    record["blacklist_updated_at"] = nullptr;
    record["balance"] = "0.00";
    record["bonus_balance"] = "0.00";
    record["comment"] = nullptr;
    record["created_at"] = "2025-12-01T10:00:00+00:00";
    record["updated_at"] = "2025-12-01T10:00:00+00:00";
    record["revision"] = revision;
    record["tombstone"] = false;
    return record;
}

// Rows go in with parents before children: the cache and the publication refer to the scope, and
// the baseline refers to the publication. Values repeated across the tables have to change
// together: the snapshot 'snap-1', cursor 7, client revision 3 and the shared hash. Changing one
// alone makes the next open report a disagreement.
void insertPilotBaseline(SqliteDatabase& db) {
    const std::string at = "2026-01-01T00:00:00.000Z";
    const std::string hash(64, 'a');
    db.execute("INSERT INTO nurv_v3_directory_scopes VALUES (?, ?, 1, ?, 1, ?, 'snap-1', 5, ?, ?, ?)",
               {kPilotOrg, kPilotDevice, kPilotUser, kPilotPoint, hash, at, at});
    const Json record = pilotTestDirectoryRecord(kPilotClient, 3);
    // This text is stored in the cache row, and its hash goes both there and into the baseline
    // row, which binds the baseline to exactly this directory record.
    const std::string payload = encodePilotCanonicalJson(record);
    db.execute("INSERT INTO nurv_v3_directory_cache VALUES (?, ?, ?, 3, ?, ?, 0, 6, 'feed', ?, 'snap-1', ?, ?)",
               {kPilotOrg, kPilotDevice, kPilotClient, payload, sha256HexOfText(payload), pilotTestUuid(900), at, at});
    db.execute("INSERT INTO nurv_v3_cursor_state VALUES (?, ?, 7, 7, 7, 7, NULL, NULL, ?)",
               {kPilotOrg, kPilotDevice, at});
    db.execute("INSERT INTO nurv_v3_directory_publications VALUES (?, ?, 'snap-1', 7, 1, ?, ?)",
               {kPilotOrg, kPilotDevice, hash, at});
    // The baseline document repeats what the columns say. The club card revision 0, for example,
    // stands both here and in club_card_revision, and the open compares them.
    Json document = Json::object();
    document["format"] = "nurv.client_mutation_preconditions.v2";
    document["schema_version"] = 2;
    document["organization_id"] = kPilotOrg;
    document["client_id"] = kPilotClient;
    document["observed_head_cursor"] = 7;
    document["client_revision"] = 3;
    document["club_card"] = {{"revision", 0},
                             {"source", "legacy_client_fallback"},
                             {"status", "not_issued"},
                             {"card_issue_id", nullptr},
                             {"next_issue_kind", "initial"}};
    document["blacklist"] = {{"revision", 0},           {"source", "legacy_client_fallback"},
                             {"is_blacklisted", false}, {"reason", nullptr},
                             {"expires_at", nullptr},   {"updated_at", nullptr}};
    document["server_time"] = "2026-01-01T00:00:00+00:00";
    const std::string baseline = encodePilotCanonicalJson(document);
    // The second hash leaves out server_time, so two documents that differ only in when they were
    // served have the same one. It is taken over encodeCanonicalJson, while the stored text and
    // its own hash use encodePilotCanonicalJson.
    Json semantic = document;
    semantic.erase("server_time");
    db.execute(
        "INSERT INTO nurv_v3_client_mutation_baselines VALUES (?, ?, ?, 'snap-1', 7, 1, ?, 3, 0, 0, 0, ?, ?, ?, ?, "
        "?, ?)",
        {kPilotOrg, kPilotDevice, kPilotClient, hash, sha256HexOfText(payload), baseline, sha256HexOfText(baseline),
         sha256HexOfText(encodeCanonicalJson(semantic)), at, at});
}

// The fixed ordering by type and name makes dumps comparable whatever order the objects were
// created in. The statement text is included as stored, so a difference in white space alone
// changes the dump.
std::string pilotSchemaDump(const std::filesystem::path& file) {
    std::string dump;
    for (const std::string& line :
         sqlite3Lines(file, "SELECT type,name,tbl_name,sql FROM sqlite_master ORDER BY type,name")) {
        dump += line + "\n";
    }
    return dump;
}

std::filesystem::path pilotFilesDirectory() {
    // Goes up two levels from the executable's folder: from /b/tests/bin the result is
    // /b/pilot_files. mkpath succeeds when the folder already exists, so repeated calls are fine.
    QDir build(QCoreApplication::applicationDirPath());
    build.cdUp();
    build.cdUp();
    build.mkpath(QStringLiteral("pilot_files"));
    return std::filesystem::path(build.filePath(QStringLiteral("pilot_files")).toStdString());
}

std::string readPilotFixtureText(const std::string& relativePath) {
    const std::filesystem::path path =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / relativePath;
    // Binary mode keeps line endings as they are in the file, which matters for exact comparisons.
    // A file that cannot be opened gives an empty text, not an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The table's rules tie columns together: group_terminal is 1 exactly when change_index equals
// change_count, a delete has no payload while an upsert has one, and a 'legacy_correction' leaves
// its three source columns NULL. Rows seeded into this table have to meet all of these.
std::string historicPilotStagingStatement(bool quotedName) {
    std::string statement = R"sql(CREATE TABLE nurv_v3_change_staging (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  cursor INTEGER NOT NULL CHECK(cursor >= 1),
  operation_id TEXT NOT NULL,
  source_kind TEXT NOT NULL CHECK(source_kind IN ('command', 'legacy_correction')),
  source_command_id TEXT,
  point_id TEXT,
  source_device_id TEXT,
  change_index INTEGER NOT NULL CHECK(change_index >= 1),
  change_count INTEGER NOT NULL CHECK(change_count BETWEEN 1 AND 64),
  group_terminal INTEGER NOT NULL CHECK(group_terminal IN (0, 1)),
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL CHECK(operation IN ('upsert', 'delete')),
  revision INTEGER NOT NULL CHECK(revision >= 0),
  payload_json TEXT,
  tombstone INTEGER NOT NULL CHECK(tombstone IN (0, 1)),
  occurred_at TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  identity_sha256 TEXT NOT NULL CHECK(length(identity_sha256)=64),
  staged_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id, cursor),
  UNIQUE(organization_id, device_id, operation_id, change_index),
  CHECK(group_terminal = (change_index = change_count)),
  CHECK(
    (tombstone = 1 AND operation = 'delete' AND payload_json IS NULL) OR
    (tombstone = 0 AND operation = 'upsert' AND payload_json IS NOT NULL)
  ),
  CHECK(
    (source_kind = 'command' AND source_command_id = operation_id AND
      point_id IS NOT NULL AND source_device_id IS NOT NULL) OR
    (source_kind = 'legacy_correction' AND source_command_id IS NULL AND
      point_id IS NULL AND source_device_id IS NULL)
  )
))sql";
    // 35 is the length of CREATE TABLE nurv_v3_change_staging: 13 characters up to the name and 22
    // for the name. Altering the start of the statement means adjusting this number.
    if (quotedName) statement.replace(0, 35, "CREATE TABLE \"nurv_v3_change_staging\"");
    return statement;
}

// Creation, steps and marker share one transaction. Version 1 runs no step, and version 3 runs
// steps 1 and 2. The three objects with an older form are swapped in at their place in today's
// creation order, so whatever depends on them still follows them.
void writeHistoricPilotFile(const std::filesystem::path& file, int version, bool quotedStaging) {
    std::shared_ptr<SqliteDatabase> db = historicConnection(file);
    db->transaction([&] {
        for (const std::string& statement : pilotSchemaCreationStatements()) {
            const std::string name = historicObjectName(statement);
            if (historicAddedLater(name)) continue;
            if (name == "nurv_v3_commands") {
                db->execute(kHistoricCommandsTable);
            } else if (name == "idx_nurv_v3_commands_claim") {
                db->execute(kHistoricClaimIndex);
            } else if (name == "nurv_v3_change_staging") {
                db->execute(historicPilotStagingStatement(quotedStaging));
            } else {
                db->execute(statement);
            }
        }
        for (int step = 1; step < version; ++step) historicStep(*db, step);
        db->execute("INSERT INTO nurv_v3_meta VALUES ('schema_version', ?, '2025-06-01T00:00:00.000Z')",
                    {std::to_string(version)});
    });
    // user_version is set after the transaction has ended, so it does not announce a version whose
    // objects were never committed.
    db->setUserVersion(version);
}

// Writes the commands directly because insertPilotCommand always names delivery_order, which files
// before version 3 lack, and refuses the gap between sequences 2 and 5.
void seedHistoricPilotFile(const std::filesystem::path& file, int version) {
    std::shared_ptr<SqliteDatabase> db = historicConnection(file);
    db->transaction([&] {
        insertPilotGrant(*db);
        const std::vector<std::pair<int, std::string>> commands = {{1, "pending"}, {2, "applied"}, {5, "attention"}};
        for (const auto& [sequence, status] : commands) {
            const std::string id = pilotTestUuid(sequence);
            const std::string envelope = pilotTestEnvelope(id, sequence);
            // The extra column, its placeholder and its parameter depend on the same condition and
            // stand at the same position, before status. From version 3 on, the delivery order
            // equals the sequence.
            db->execute(std::string("INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, "
                                    "offline_actor_grant_id, envelope_json, envelope_sha256, local_sequence, ") +
                            (version >= 3 ? "delivery_order, " : "") +
                            "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, " +
                            (version >= 3 ? "?, " : "") + "?, '2025-06-01T00:00:00.000Z', '2025-06-01T00:00:00.000Z')",
                        version >= 3 ? SqlParams{id, kPilotOrg, kPilotDevice, kPilotGrant, envelope,
                                                 sha256HexOfText(envelope), sequence, sequence, status}
                                     : SqlParams{id, kPilotOrg, kPilotDevice, kPilotGrant, envelope,
                                                 sha256HexOfText(envelope), sequence, status});
        }
        // The allocator continues after the highest order in use: 5 + 1 = 6.
        if (version >= 3) {
            db->execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES (?, ?, 6, '2025-06-01T00:00:00.000Z')",
                        {kPilotOrg, kPilotDevice});
        }
        // Both rows belong to one operation, with index serving as cursor and change_index. Of the
        // group of two, just the second is terminal, as the table's CHECK demands.
        for (int index = 1; index <= 2; ++index) {
            db->execute(
                "INSERT INTO nurv_v3_change_staging VALUES (?, ?, ?, ?, 'legacy_correction', NULL, NULL, NULL, ?, 2, "
                "?, 'client', ?, 'upsert', 1, '{}', 0, '2025-06-01T00:00:00.000Z', '2025-06-01T00:00:00.000Z', ?, "
                "'2025-06-01T00:00:00.000Z')",
                {kPilotOrg, kPilotDevice, index, pilotTestUuid(700), index, index == 2 ? 1 : 0,
                 pilotTestUuid(800 + index), std::string(64, 'b')});
        }
    });
}

// The base class goes first. The in-memory protector is kept in its own member besides being
// wrapped, so that a test can reach it while the database uses the wrapper.
void PilotDatabaseTest::SetUp() {
    TempDirTest::SetUp();
    memoryProtector = std::make_shared<MemoryDataProtector>();
    protector = std::make_shared<DpapiProtector>(memoryProtector);
}

// The options point at the fixture's own clock, so a holder made from them must not outlive the
// test. Advancing that clock affects holders already created.
ClientPilotDatabaseOptions PilotDatabaseTest::optionsFor(const std::filesystem::path& path) {
    ClientPilotDatabaseOptions options;
    options.databasePath = path.string();
    options.dataLocation = dataLocationIn(tempDir());
    options.clock = &clock;
    options.protector = protector;
    return options;
}

std::unique_ptr<ClientPilotDatabase> PilotDatabaseTest::holderFor(const std::filesystem::path& path) {
    return std::make_unique<ClientPilotDatabase>(optionsFor(path));
}

// The holder is destroyed on return while the caller keeps the connection. Release the returned
// pointer before the file is copied or changed from outside.
std::shared_ptr<SqliteDatabase> PilotDatabaseTest::openFile(const std::filesystem::path& path) {
    std::unique_ptr<ClientPilotDatabase> holder = holderFor(path);
    return runTask(holder->openClientPilotDatabaseShared());
}

// The connection from a successful open is dropped at once, so the file is free again when this
// returns and the next call is a real reopening.
std::string PilotDatabaseTest::openFailure(const std::filesystem::path& path) {
    try {
        openFile(path);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace nurv::testing

/*
 * Creates the pilot database schema at its current version, or raises an older database to it one
 * version at a time. An upgrade checks its range, then runs a step per version; a step changes the
 * schema and moves the stored version marker, and the next step relies on that marker. The
 * statements come mostly from the shared schema lists, while two steps also rework stored rows. A
 * precondition that fails throws, and this code issues no BEGIN, COMMIT or ROLLBACK of its own, so
 * undoing a half-run upgrade rests with the caller.
 */
#include "commands/database/pilot_schema_upgrades.h"

#include "commands/database/pilot_caused_problem.h"
#include "commands/database/pilot_schema_statements.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include <regex>
#include <string>
#include <vector>

namespace nurv {

namespace {

// Serves as both the LIMIT of the history scan and its test for a last page, so the two must keep
// using the same value.
constexpr std::size_t kPilotUpgradeCommandPageSize = 100;

void executePilotObjects(SqliteDatabase& db, const PilotSchemaObjects& objects) {
    // List order matters: an index or trigger can be created only once its table exists.
    for (const PilotSchemaObject& object : objects) db.execute(object.sql);
}

// Compare-and-set on the version row: the UPDATE matches only while the marker still holds the
// step's starting version. For from = 3 it turns '3' into '4'; any other stored value changes no
// row and throws.
void movePilotSchemaMarker(SqliteDatabase& db, int from, const std::string& now) {
    const int changed =
        db.execute("UPDATE nurv_v3_meta SET value = ?, updated_at = ? WHERE key = 'schema_version' AND value = ?",
                   {std::to_string(from + 1), now, std::to_string(from)});
    if (changed == 1) return;
    if (from == 6) throw StateError("Schema marker6 missing during6->7");
    throw StateError("NURV v3 pilot schema marker " + std::to_string(from) + " is missing during v" +
                     std::to_string(from) + " -> v" + std::to_string(from + 1) + " upgrade.");
}

void upgradePilotDeliveryOrder(SqliteDatabase& db, const std::string& now) {
    // SQLite needs a non-null default to add a NOT NULL column. Existing rows hold 0 until the
    // backfill, which is why the CHECK admits 0.
    db.execute(
        "ALTER TABLE nurv_v3_commands ADD COLUMN delivery_order INTEGER NOT NULL DEFAULT 0 "
        "CHECK (delivery_order >= 0)");
    // Taken off before the backfill so it cannot act on that UPDATE, and put back once the values
    // have been checked.
    db.execute("DROP TRIGGER nurv_v3_commands_attention_terminal");
    db.execute("UPDATE nurv_v3_commands SET delivery_order = local_sequence");
    // Stricter than the column's CHECK: a local_sequence of 0 passes there but fails here. Text
    // does too, since SQLite sorts text above numbers and so finds it >= 0.
    if (db.queryOne("SELECT 1 FROM nurv_v3_commands WHERE typeof(delivery_order) <> 'integer' OR delivery_order < 1 "
                    "LIMIT 1")) {
        throw StateError("NURV v3 pilot v2 delivery-order backfill is invalid.");
    }
    db.execute(commandsAttentionTerminalTriggerStatement());
    db.execute(deliverySequenceStateTableStatement());
    // Seeds one allocator row per organization and device that has commands. Delivery orders 1, 2
    // and 5 give next_order 6; a pair without commands gets no row.
    db.execute(
        "INSERT INTO nurv_v3_delivery_sequence_state (organization_id, device_id, next_order, updated_at) "
        "SELECT organization_id, device_id, MAX(delivery_order) + 1, ? FROM nurv_v3_commands "
        "GROUP BY organization_id, device_id",
        {now});
    // SQLite turns an integer sum that overflows into a real, so the typeof test also catches a
    // MAX already at the 64-bit limit.
    if (db.queryOne("SELECT 1 FROM nurv_v3_delivery_sequence_state WHERE typeof(next_order) <> 'integer' "
                    "OR next_order < 1 LIMIT 1")) {
        throw StateError("NURV v3 pilot delivery-order allocator backfill is invalid.");
    }
    // Created after the seeding, so these triggers do not run for the rows inserted above.
    executePilotObjects(db, deliverySequenceStateTriggerStatements());
    db.execute("DROP INDEX idx_nurv_v3_commands_claim");
    db.execute(commandsDeliveryOrderIndexStatement());
    db.execute(commandsClaimIndexStatement());
    executePilotObjects(db, deliveryOrderTriggerStatements());
}

// SQLite cannot alter a CHECK in place, so the table is rebuilt from its own stored SQL with the
// limit raised from 64 to 1024, filled, and renamed back. A table already at 1024 is left as it
// is, but its rows must still pass the 64 test first.
void upgradePilotStagingGroupLimit(SqliteDatabase& db) {
    const std::optional<Json> row =
        db.queryOne("SELECT sql FROM sqlite_master WHERE type='table' AND name='nurv_v3_change_staging'");
    if (!row || !(*row)["sql"].is_string()) throw StateError("Missing legacy change staging");
    const std::string statement = (*row)["sql"].get<std::string>();
    // The closing \b keeps a limit such as 640 from matching as 64.
    static const std::regex smallForm(R"(change_count\s+BETWEEN\s+1\s+AND\s+64\b)");
    static const std::regex largeForm(R"(change_count\s+BETWEEN\s+1\s+AND\s+1024\b)");
    const bool small = std::regex_search(statement, smallForm);
    const bool large = std::regex_search(statement, largeForm);
    if (!small && !large) throw StateError("Unexpected change staging count constraint");
    if (db.queryOne("SELECT 1 FROM nurv_v3_change_staging WHERE change_count > 64 LIMIT 1")) {
        throw StateError("Legacy schema contains unsupported large groups");
    }
    if (!small) return;
    // Accepts the table name quoted or bare, as sqlite_master may hold either spelling.
    static const std::regex tableHead(R"(^CREATE TABLE (?:"nurv_v3_change_staging"|nurv_v3_change_staging)\s*\()");
    std::string rebuilt = std::regex_replace(statement, tableHead, "CREATE TABLE nurv_v3_change_staging_v7 (",
                                             std::regex_constants::format_first_only);
    rebuilt = std::regex_replace(rebuilt, smallForm, "change_count BETWEEN 1 AND 1024",
                                 std::regex_constants::format_first_only);
    // regex_replace returns its input unchanged when nothing matches, so this prefix test is what
    // detects a table head the pattern did not recognise.
    if (rebuilt.rfind("CREATE TABLE nurv_v3_change_staging_v7", 0) != 0) {
        throw StateError("Unexpected legacy staging declaration");
    }
    db.execute(rebuilt);
    // SELECT * is matched by position; it fits because the new table's columns come from the old
    // table's own text.
    db.execute("INSERT INTO nurv_v3_change_staging_v7 SELECT * FROM nurv_v3_change_staging");
    db.execute("DROP TABLE nurv_v3_change_staging");
    db.execute("ALTER TABLE nurv_v3_change_staging_v7 RENAME TO nurv_v3_change_staging");
    // Dropping the old table also dropped its index and triggers, so they are made again here,
    // after the rename, under the final table name.
    db.execute(
        "CREATE INDEX idx_nurv_v3_change_staging_apply ON nurv_v3_change_staging (organization_id, device_id, cursor)");
    for (const char* event : {"update", "delete"}) {
        db.execute(
            std::string("CREATE TRIGGER nurv_v3_change_staging_no_") + event + " BEFORE " + event +
            " ON nurv_v3_change_staging BEGIN SELECT RAISE(ABORT, 'nurv_v3_change_staging is append-only'); END");
    }
}

// One stored command must be exactly the canonical envelope its columns name.
void requirePilotUpgradeCommandDecodable(const Json& row) {
    const Json& text = row["envelope_json"];
    if (!text.is_string()) throw FormatError("envelope_json is not text");
    const std::string envelope = text.get<std::string>();
    // The hash is taken over the stored text itself, before any parsing.
    if (!row["envelope_sha256"].is_string() || sha256HexOfText(envelope) != row["envelope_sha256"].get<std::string>()) {
        throw FormatError("envelope_sha256 does not match envelope_json");
    }
    const Json object = decodeStoredCanonicalJsonObject(envelope);
    // Decoding and encoding again must give back the same text, so JSON with equal content but
    // another spelling is refused even when its hash matches.
    if (encodePilotCanonicalJson(object) != envelope) throw FormatError("envelope_json is not canonical");
    // An absent or non-string member reads as empty text, so the contract test below covers
    // absent, wrongly typed and empty at once.
    const auto textMember = [&](const char* key) {
        return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
    };
    if (textMember("contract").empty()) throw FormatError("envelope contract is missing");
    if (textMember("operation_id") != row["operation_id"] || textMember("organization_id") != row["organization_id"] ||
        textMember("device_id") != row["device_id"]) {
        throw FormatError("envelope identity differs from its row");
    }
    if (!object.contains("client_sequence") || !object["client_sequence"].is_number_integer() ||
        !row["local_sequence"].is_number_integer() ||
        object["client_sequence"].get<std::int64_t>() != row["local_sequence"].get<std::int64_t>()) {
        throw FormatError("envelope client_sequence differs from local_sequence");
    }
}

// Takes the schema from version from to from + 1. Cases that break share the marker move at the
// end; cases 2 and 6 move it themselves and return, so it is never moved twice.
void runPilotUpgradeStep(SqliteDatabase& db, int from, const PilotSchemaNow& now) {
    switch (from) {
        case 1:
            db.execute(runtimeMutationAuditTableStatement());
            executePilotObjects(db, appendOnlyTriggerStatements("nurv_v3_runtime_mutation_audit"));
            break;
        case 2: {
            // Read once, so the allocator rows and the marker carry the same time.
            const std::string stepNow = now();
            upgradePilotDeliveryOrder(db, stepNow);
            movePilotSchemaMarker(db, from, stepNow);
            return;
        }
        case 3:
            executePilotObjects(db, directoryScopeStatements());
            break;
        case 4:
            executePilotObjects(db, directoryPublicationStatements());
            break;
        case 5:
            executePilotObjects(db, mutationBaselineStatements());
            break;
        case 6:
            upgradePilotStagingGroupLimit(db);
            movePilotSchemaMarker(db, from, now());
            if (!db.query("PRAGMA foreign_key_check").empty()) {
                throw StateError("Foreign key violation after staging upgrade");
            }
            return;
        case 7:
            executePilotObjects(db, profileConsentSchemaStatements());
            break;
        case 8:
            executePilotObjects(db, rentalBikeReservationStatements());
            break;
        case 9:
            // Runs before the overlay objects are created, so a refused history throws with the
            // marker still at 9.
            requireNoUnprotectedRentalCloseCommands(db);
            executePilotObjects(db, rentalCloseReturnOverlayStatements());
            break;
        case 10:
            executePilotObjects(db, cashPayoutIntentStatements());
            break;
        case 11:
            executePilotObjects(db, cashPayoutPermitCacheStatements());
            break;
        case 12:
            executePilotObjects(db, cashObservationOutboxStatements());
            break;
        default:
            throw StateError("Unreachable NURV v3 pilot upgrade step.");
    }
    movePilotSchemaMarker(db, from, now());
}

}  // namespace

void createPilotSchema(SqliteDatabase& db, const PilotSchemaNow& now) {
    // The marker is inserted after these statements because its table must exist first; it is
    // written directly as the current version, without passing through the upgrade steps.
    for (const std::string& statement : pilotSchemaCreationStatements()) db.execute(statement);
    db.execute("INSERT INTO nurv_v3_meta (key, value, updated_at) VALUES ('schema_version', ?, ?)",
               {std::to_string(kPilotSchemaVersion), now()});
}

void upgradePilotSchema(SqliteDatabase& db, int from, int to, const PilotSchemaNow& now) {
    // Accepts a start of 1 to 12 and a target of 13. From 11, the loop runs steps 11 and 12; a
    // database already at 13 is refused, not treated as a no-op.
    if (from < 1 || from > kPilotSchemaVersion - 1 || to != kPilotSchemaVersion) {
        throw StateError("Unsupported NURV v3 pilot database upgrade " + std::to_string(from) + " -> " +
                         std::to_string(to) + ".");
    }
    for (int step = from; step < to; ++step) runPilotUpgradeStep(db, step, now);
}

// Walks the whole command history in operation_id order, a page at a time, and throws at the first
// row that is undecodable or a rental.close.v3 command. With 250 rows the pages hold 100, 100 and
// 50; with 200 rows a third, empty page ends the scan.
void requireNoUnprotectedRentalCloseCommands(SqliteDatabase& db, const std::function<void(std::size_t)>& onPage) {
    std::string after;
    while (true) {
        const std::vector<Json> page =
            db.query("SELECT * FROM nurv_v3_commands WHERE operation_id > ? ORDER BY operation_id ASC LIMIT " +
                         std::to_string(kPilotUpgradeCommandPageSize),
                     {after});
        // Reports the page size before its rows are checked, including for an empty last page; the
        // callback may be left unset.
        if (onPage) onPage(page.size());
        for (const Json& row : page) {
            try {
                requirePilotUpgradeCommandDecodable(row);
            } catch (const std::exception&) {
                // Any decoding failure becomes this one error code, with the original exception
                // kept as its cause.
                throw PilotCausedProblem("rental_close_overlay_migration_command_invalid",
                                         std::string(kRentalCloseOverlayMigrationCommandInvalidMessage),
                                         std::current_exception());
            }
            // Stands outside the try, so the exception below keeps its own code and is not wrapped
            // as an invalid command.
            if (decodeStoredCanonicalJsonObject(row["envelope_json"].get<std::string>())["contract"] ==
                "rental.close.v3") {
                throw NurvV3PilotDatabaseException(
                    "rental_close_overlay_migration_requires_empty_history",
                    "The predecessor schema contains a rental.close.v3 command without a durable return overlay; "
                    "reconstruction from mutable cache is unsafe.");
            }
        }
        if (page.size() < kPilotUpgradeCommandPageSize) return;
        // The next page starts strictly after this id. The decoding check has already refused a
        // row whose operation_id is not text, so the cursor moves on with each full page.
        after = page.back()["operation_id"].is_string() ? page.back()["operation_id"].get<std::string>() : after;
    }
}

}  // namespace nurv

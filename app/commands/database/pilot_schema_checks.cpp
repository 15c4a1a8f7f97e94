#include "commands/database/pilot_schema_checks.h"

#include "commands/database/pilot_baseline_validation.h"
#include "commands/database/pilot_schema_statements.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace nurv {

namespace {

// The cast matters because std::isspace is undefined for negative char values, which bytes outside
// ASCII can produce where char is signed.
bool pilotCheckIsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Works byte by byte on its own copy. It is used where letter case must not count, such as
// declared column types, foreign key actions and the RAISE(ABORT text of a trigger.
std::string pilotCheckUpper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives every JSON value a printable form, so signatures can be built without type errors. Null
// becomes "<null>", a marker that also appears in the expected index signature for the unnamed
// rowid entry; numbers come out in their JSON spelling.
std::string pilotCheckText(const Json& value) {
    if (value.is_null()) return "<null>";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

bool pilotCheckIsInteger(const Json& value) { return value.is_number_integer(); }

// Returns 0 for null, text or a real number, so 0 can mean "not an integer". Code that must tell
// the two apart tests pilotCheckIsInteger first, as checkPilotPublicationState does.
std::int64_t pilotCheckInteger(const Json& value) { return value.is_number_integer() ? value.get<std::int64_t>() : 0; }

// A plain substring test, sensitive to case and spacing. Rewording or reformatting a trigger
// therefore means updating the fragment expected here. A null value, which stands for an absent
// trigger, gives false instead of throwing.
bool pilotCheckContains(const Json& sql, std::string_view part) {
    return sql.is_string() && sql.get<std::string>().find(part) != std::string::npos;
}

// Every row of sqlite_master with this name.
std::vector<Json> pilotCheckMasterRows(SqliteDatabase& db, const std::string& name) {
    // The type is not filtered, so a caller that requires exactly one row also rejects a name
    // shared by two kinds of object.
    return db.query("SELECT sql FROM sqlite_master WHERE name = ?", {name});
}

// Loads the named triggers in one query, keyed by name. Absent triggers simply have no entry, so
// callers compare the map size with the number of names they asked for, or look each one up.
std::map<std::string, Json> pilotCheckTriggers(SqliteDatabase& db, const std::vector<std::string>& names) {
    std::string list;
    SqlParams params;
    for (const std::string& name : names) {
        // One placeholder per name: three names give "?,?,?", with the values bound in the same
        // order.
        list += list.empty() ? "?" : ",?";
        params.push_back(name);
    }
    std::map<std::string, Json> found;
    for (const Json& row :
         db.query("SELECT name, sql FROM sqlite_master WHERE type='trigger' AND name IN (" + list + ")", params)) {
        found[pilotCheckText(row["name"])] = row["sql"];
    }
    return found;
}

std::string pilotColumnSignature(SqliteDatabase& db, const std::string& table) {
    std::string out;
    for (const Json& row : db.query("PRAGMA table_info(" + table + ")")) {
        if (!out.empty()) out += "|";
        out += columnSignature(row);
    }
    return out;
}

std::string pilotForeignKeySignature(SqliteDatabase& db, const std::string& table) {
    std::string out;
    for (const Json& row : db.query("PRAGMA foreign_key_list(" + table + ")")) {
        if (!out.empty()) out += "|";
        out += foreignKeySignature(row);
    }
    return out;
}

// index_xinfo also lists the auxiliary columns SQLite appends to an index, such as the rowid, so
// this signature is stricter than pilotIndexColumns, which sees only the declared key columns.
std::string pilotIndexSignature(SqliteDatabase& db, const std::string& index) {
    std::string out;
    for (const Json& row : db.query("PRAGMA index_xinfo(" + index + ")")) {
        if (!out.empty()) out += "|";
        out += indexColumnSignature(row);
    }
    return out;
}

// Gives the key column names in index order, for example
// "organization_id|device_id|delivery_order". A missing index gives an empty string and so fails
// the caller's comparison.
std::string pilotIndexColumns(SqliteDatabase& db, const std::string& index) {
    std::string out;
    bool first = true;
    for (const Json& row : db.query("PRAGMA index_info(" + index + ")")) {
        if (!first) out += "|";
        first = false;
        out += pilotCheckText(row["name"]);
    }
    return out;
}

// index_list reports every index of the table, so the wanted one is filtered out here. The whole
// row is kept because callers read its unique, origin and partial flags; an empty result means the
// index is absent or belongs to another table.
std::vector<Json> pilotIndexListRows(SqliteDatabase& db, const std::string& table, const std::string& index) {
    std::vector<Json> rows;
    for (const Json& row : db.query("PRAGMA index_list(" + table + ")")) {
        if (pilotCheckText(row["name"]) == index) rows.push_back(row);
    }
    return rows;
}

// Accepts exactly 64 lowercase hex digits, the length of a SHA-256 written as hex. Uppercase
// digits are refused because stored digests are compared as text.
bool pilotIsLowerHex64(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Round trip test: the text must parse, and formatting the parsed instant must give back the very
// same characters. A valid time in another spelling therefore fails, which leaves one text form
// per instant.
bool pilotIsCanonicalTimestampText(const Json& value) {
    if (!value.is_string()) return false;
    const std::optional<Instant> instant = Instant::parseIso8601(value.get<std::string>());
    return instant && formatUtcIsoTimestamp(*instant) == value.get<std::string>();
}

// ^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$
bool pilotIsAllocatorUuid(const Json& value) {
    if (!value.is_string()) return false;
    // get_ref throws on a value of another type, so the string test above has to come first.
    return isLowercaseVersionedUuidText(value.get_ref<const std::string&>());
}

// Checks 4 to 6: the table and its triggers exactly as this build's four
// statements, collapsed.
bool pilotCashTableMatches(SqliteDatabase& db, const std::string& sql, const std::string& table,
                           const PilotSchemaObjects& expected) {
    std::map<std::string, std::string> stored;
    for (const Json& row : db.query(sql, {table})) stored[pilotCheckText(row["name"])] = pilotCheckText(row["sql"]);
    // Equal sizes plus a match for each expected object rule out extras as well as gaps: one
    // unknown trigger on the table makes the stored map larger and fails here. Indexes do not
    // count, since the callers' queries select tables and triggers only.
    if (stored.size() != expected.size()) return false;
    for (const PilotSchemaObject& object : expected) {
        if (schemaTextDiffers(stored, object)) return false;
    }
    return true;
}

// Returns a reference into the given list, so the list must outlive the result. An unknown name is
// a mismatch within the build's own definitions, not in the database, and raises its own message.
const PilotSchemaObject& pilotObjectNamed(const PilotSchemaObjects& objects, std::string_view name) {
    for (const PilotSchemaObject& object : objects) {
        if (object.name == name) return object;
    }
    throw StateError("Unknown pilot schema object.");
}

// Compares with whitespace removed and letters lowered on both sides, so the layout of the stored
// CREATE text does not matter. The query must return exactly one row with text; none, several or a
// null sql count as a mismatch.
bool pilotSingleSqueezedMatch(SqliteDatabase& db, const std::string& query, const std::string& expected) {
    const std::vector<Json> rows = db.query(query);
    return rows.size() == 1 && rows[0]["sql"].is_string() &&
           squeezePilotSql(rows[0]["sql"].get<std::string>()) == squeezePilotSql(expected);
}

void checkPilotProfileConsent(SqliteDatabase& db) {
    for (const PilotSchemaObject& object : profileConsentSchemaStatements()) {
        const std::vector<Json> rows = pilotCheckMasterRows(db, object.name);
        // Both sides go through the same form because SQLite keeps the CREATE text without IF NOT
        // EXISTS, while a build statement may carry it. The row count is tested first, so rows[0]
        // is not touched when the object is missing.
        if (rows.size() != 1 || !rows[0]["sql"].is_string() ||
            profileFormPilotSql(rows[0]["sql"].get<std::string>()) != profileFormPilotSql(object.sql)) {
            throw StateError("Profile consent schema guard missing or altered: " + object.name);
        }
    }
}

void checkPilotRentalTables(SqliteDatabase& db) {
    if (!pilotSingleSqueezedMatch(
            db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='nurv_v3_rental_bike_reservations'",
            rentalBikeReservationStatements().front().sql)) {
        throw StateError("Rental reservation schema differs from required shape");
    }
    const PilotSchemaObjects& overlay = rentalCloseReturnOverlayStatements();
    if (!pilotSingleSqueezedMatch(
            db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='nurv_v3_rental_close_return_overlays'",
            overlay.front().sql)) {
        throw StateError("Rental close return overlay schema is invalid");
    }
    // From here the index, trigger and key results are gathered in one flag, so a fault in any of
    // the three raises the same message at the end. The index must lead with organization_id, then
    // rental_id, then operation_id.
    bool guarded =
        pilotIndexColumns(db, "nurv_v3_rental_close_return_overlay_rental") == "organization_id|rental_id|operation_id";
    const std::map<std::string, Json> triggers = pilotCheckTriggers(
        db, {"nurv_v3_rental_close_return_overlay_no_update", "nurv_v3_rental_close_return_overlay_command_guard"});
    for (const char* name :
         {"nurv_v3_rental_close_return_overlay_no_update", "nurv_v3_rental_close_return_overlay_command_guard"}) {
        const auto found = triggers.find(name);
        // The order of the conditions is needed: the iterator may be dereferenced only after the
        // end test, and the text read only after the string test.
        guarded =
            guarded && found != triggers.end() && found->second.is_string() &&
            squeezePilotSql(found->second.get<std::string>()) == squeezePilotSql(pilotObjectNamed(overlay, name).sql);
    }
    // Exactly one row means a single foreign key over a single column. A second key, or a
    // composite one, would add rows and fail.
    const std::vector<Json> keys = db.query("PRAGMA foreign_key_list(nurv_v3_rental_close_return_overlays)");
    guarded = guarded && keys.size() == 1 && pilotCheckText(keys[0]["table"]) == "nurv_v3_commands" &&
              pilotCheckText(keys[0]["from"]) == "operation_id" && pilotCheckText(keys[0]["to"]) == "operation_id";
    if (!guarded) throw StateError("Rental close return overlay guards are missing");
}

void checkPilotCashTables(SqliteDatabase& db) {
    // The three cash tables are held to full text equality, whitespace runs aside. Each failure
    // has its own exception type or code, so a caller can tell which table was wrong.
    checkCashPayoutIntentSchema(db);
    if (!pilotCashTableMatches(db,
                               "SELECT name,sql FROM sqlite_master WHERE tbl_name=? AND type IN ('table','trigger')",
                               "nurv_v3_cash_payout_permit_cache", cashPayoutPermitCacheStatements())) {
        throw NurvV3CashPayoutCacheException("cash_payout_cache_schema_invalid");
    }
    verifyCashObservationOutboxSchema(db);
}

void checkPilotVersionAndStaging(SqliteDatabase& db) {
    // This setting belongs to the connection and is off by default in SQLite, so it has to be
    // switched on before this check runs. Without it, rows removed by REPLACE conflict handling do
    // not fire delete triggers, and a no_delete guard could be passed by.
    if (pilotCheckInteger(db.queryValue("PRAGMA recursive_triggers")) != 1) {
        throw StateError("NURV v3 pilot requires recursive SQLite trigger enforcement.");
    }
    const Json version = db.queryValue("PRAGMA user_version");
    // A version that is not an integer reads as 0 here, while the message prints the raw value.
    if (pilotCheckInteger(version) != kPilotSchemaVersion) {
        throw StateError("Unexpected NURV v3 pilot database version " + pilotCheckText(version) + ".");
    }
    const std::optional<Json> marker =
        db.queryOne("SELECT value FROM nurv_v3_meta WHERE key = ? LIMIT 1", {"schema_version"});
    // The marker is a second record of the same version and must be stored as text: the comparison
    // is with a string, so a numeric JSON value would not match even if the number were right.
    if (!marker || (*marker)["value"] != std::to_string(kPilotSchemaVersion)) {
        throw StateError("NURV v3 pilot database schema marker is missing.");
    }
    // The group size limit is recognised by pattern, so the spacing between the words is free but
    // the keywords must be uppercase. The closing word boundary keeps 10240 from passing as 1024.
    // Being static, the expression is compiled once.
    static const std::regex largeGroups(R"(change_count\s+BETWEEN\s+1\s+AND\s+1024\b)");
    const std::vector<Json> staging =
        db.query("SELECT sql FROM sqlite_master WHERE type='table' AND name='nurv_v3_change_staging'");
    if (staging.size() != 1 || !staging[0]["sql"].is_string() ||
        !std::regex_search(staging[0]["sql"].get<std::string>(), largeGroups)) {
        throw StateError("NURV v3 large-group staging constraint is missing.");
    }
    const std::map<std::string, Json> guards =
        pilotCheckTriggers(db, {"nurv_v3_change_staging_no_update", "nurv_v3_change_staging_no_delete"});
    // The count has to be part of the test, because the loop below would accept an empty map. Both
    // triggers must exist and abort the statement.
    bool appendOnly = guards.size() == 2;
    for (const auto& [name, sql] : guards) {
        appendOnly = appendOnly && sql.is_string() &&
                     pilotCheckUpper(sql.get<std::string>()).find("RAISE(ABORT") != std::string::npos;
    }
    if (!appendOnly) throw StateError("NURV v3 staging append-only guards are missing.");
}

void checkPilotDirectorySchema(SqliteDatabase& db) {
    // Each entry reads name, type, NOT NULL flag and position in the primary key, so
    // "device_id:TEXT:1:2" is a required text column that comes second in the key. The key on
    // organization and device allows one scope row per pair.
    if (pilotColumnSignature(db, "nurv_v3_directory_scopes") !=
        "organization_id:TEXT:1:1|device_id:TEXT:1:2|local_login_generation:INTEGER:1:0|user_id:TEXT:1:0|"
        "user_authorization_epoch:INTEGER:1:0|point_id:TEXT:1:0|snapshot_id:TEXT:1:0|snapshot_cursor:INTEGER:1:0|"
        "content_sha256:TEXT:1:0|server_time:TEXT:1:0|applied_at:TEXT:1:0") {
        throw StateError("NURV v3 tenant directory scope schema is invalid.");
    }
    // Only payload_json, payload_sha256 and source_operation_id may be null here. entity_id
    // completes the key, so an entity has one cached row per organization and device.
    if (pilotColumnSignature(db, "nurv_v3_directory_cache") !=
        "organization_id:TEXT:1:1|device_id:TEXT:1:2|entity_id:TEXT:1:3|revision:INTEGER:1:0|payload_json:TEXT:0:0|"
        "payload_sha256:TEXT:0:0|tombstone:INTEGER:1:0|source_cursor:INTEGER:1:0|source_kind:TEXT:1:0|"
        "source_operation_id:TEXT:0:0|baseline_snapshot_id:TEXT:1:0|changed_at:TEXT:1:0|stored_at:TEXT:1:0") {
        throw StateError("NURV v3 tenant directory cache schema is invalid.");
    }
    const std::vector<Json> visible =
        pilotIndexListRows(db, "nurv_v3_directory_cache", "idx_nurv_v3_directory_cache_visible");
    // Origin "c" means the index came from a CREATE INDEX statement and not from a constraint. It
    // must also be neither unique nor partial, so it covers every row of the table.
    if (visible.size() != 1 || pilotCheckInteger(visible[0]["unique"]) != 0 ||
        pilotCheckText(visible[0]["origin"]) != "c" || pilotCheckInteger(visible[0]["partial"]) != 0 ||
        pilotIndexSignature(db, "idx_nurv_v3_directory_cache_visible") !=
            "0:0:organization_id:0:BINARY:1|1:1:device_id:0:BINARY:1|2:6:tombstone:0:BINARY:1|"
            "3:2:entity_id:0:BINARY:1|4:-1:<null>:0:BINARY:0") {
        throw StateError("NURV v3 tenant directory cache index is invalid.");
    }
    // One composite key, id 0, ties a cached row to the organization, device and snapshot of its
    // scope. RESTRICT is the update action and CASCADE the delete action: deleting a scope removes
    // its cached rows, while changing the referenced columns is refused as long as such rows
    // exist.
    if (pilotForeignKeySignature(db, "nurv_v3_directory_cache") !=
        "0:0:nurv_v3_directory_scopes:organization_id:organization_id:RESTRICT:CASCADE:NONE|"
        "0:1:nurv_v3_directory_scopes:device_id:device_id:RESTRICT:CASCADE:NONE|"
        "0:2:nurv_v3_directory_scopes:baseline_snapshot_id:snapshot_id:RESTRICT:CASCADE:NONE") {
        throw StateError("NURV v3 tenant directory cache scope FK is invalid.");
    }
    // The primary key leaves out snapshot_id, so an organization and device pair has at most one
    // publication.
    if (pilotColumnSignature(db, "nurv_v3_directory_publications") !=
        "organization_id:TEXT:1:1|device_id:TEXT:1:2|snapshot_id:TEXT:1:0|published_cursor:INTEGER:1:0|"
        "local_login_generation:INTEGER:1:0|authority_sha256:TEXT:1:0|published_at:TEXT:1:0") {
        throw StateError("NURV v3 tenant directory publication schema is invalid.");
    }
    if (pilotForeignKeySignature(db, "nurv_v3_directory_publications") !=
        "0:0:nurv_v3_directory_scopes:organization_id:organization_id:RESTRICT:CASCADE:NONE|"
        "0:1:nurv_v3_directory_scopes:device_id:device_id:RESTRICT:CASCADE:NONE|"
        "0:2:nurv_v3_directory_scopes:snapshot_id:snapshot_id:RESTRICT:CASCADE:NONE") {
        throw StateError("NURV v3 tenant directory publication scope FK is invalid.");
    }
}

void checkPilotPublicationGuards(SqliteDatabase& db) {
    const std::map<std::string, Json> triggers = pilotCheckTriggers(
        db, {"nurv_v3_directory_publication_insert_valid", "nurv_v3_directory_publication_update_valid",
             "nurv_v3_directory_publication_invalidate_insert", "nurv_v3_directory_publication_invalidate_update",
             "nurv_v3_directory_publication_invalidate_delete", "nurv_v3_directory_publication_invalidate_scope"});
    // Returns null for an absent trigger, which pilotCheckContains treats as no match, so the
    // conditions below need no lookup tests of their own.
    const auto text = [&](const char* name) {
        const auto found = triggers.find(name);
        return found == triggers.end() ? Json() : found->second;
    };
    const Json scope = text("nurv_v3_directory_publication_invalidate_scope");
    // The count comes first because the last condition is negative and would hold for a missing
    // trigger too.
    const bool valid = triggers.size() == 6 &&
                       pilotCheckContains(text("nurv_v3_directory_publication_insert_valid"),
                                          "scope.local_login_generation = NEW.local_login_generation") &&
                       pilotCheckContains(text("nurv_v3_directory_publication_update_valid"),
                                          "scope.local_login_generation = NEW.local_login_generation") &&
                       pilotCheckContains(text("nurv_v3_directory_publication_invalidate_insert"),
                                          "AFTER INSERT ON nurv_v3_directory_cache") &&
                       pilotCheckContains(text("nurv_v3_directory_publication_invalidate_update"),
                                          "AFTER UPDATE ON nurv_v3_directory_cache") &&
                       pilotCheckContains(text("nurv_v3_directory_publication_invalidate_delete"),
                                          "AFTER DELETE ON nurv_v3_directory_cache") &&
                       pilotCheckContains(scope, "AFTER UPDATE OF user_id, user_authorization_epoch, point_id,") &&
                       !pilotCheckContains(scope, "local_login_generation");
    if (!valid) throw StateError("NURV v3 tenant directory publication guards are invalid.");
}

void checkPilotPublicationState(SqliteDatabase& db) {
    // The left joins keep a publication whose scope or cursor row is missing. Its joined columns
    // come back null and fail the integer test below, where an inner join would silently drop the
    // row. The scope must also match on snapshot_id, so a publication of an older snapshot counts
    // as having no scope.
    const std::vector<Json> rows = db.query(R"sql(SELECT
  publication.published_cursor AS published_cursor,
  publication.local_login_generation AS publication_generation,
  publication.authority_sha256 AS authority_sha256,
  publication.published_at AS published_at,
  scope.local_login_generation AS scope_generation,
  scope.snapshot_cursor AS snapshot_cursor,
  cursor.server_head_cursor AS server_head_cursor,
  cursor.delivered_cursor AS delivered_cursor,
  cursor.applied_cursor AS applied_cursor,
  cursor.ack_cursor AS ack_cursor,
  (SELECT MAX(cache.source_cursor) FROM nurv_v3_directory_cache AS cache
    WHERE cache.organization_id = publication.organization_id
      AND cache.device_id = publication.device_id) AS highest_source_cursor
FROM nurv_v3_directory_publications AS publication
LEFT JOIN nurv_v3_directory_scopes AS scope
  ON scope.organization_id = publication.organization_id
 AND scope.device_id = publication.device_id
 AND scope.snapshot_id = publication.snapshot_id
LEFT JOIN nurv_v3_cursor_state AS cursor
  ON cursor.organization_id = publication.organization_id
 AND cursor.device_id = publication.device_id)sql");
    for (const Json& row : rows) {
        bool valid = true;
        // These columns must be integers before they are compared, since pilotCheckInteger would
        // turn a null into 0 and could make a broken row look consistent.
        for (const char* column : {"published_cursor", "publication_generation", "scope_generation", "snapshot_cursor",
                                   "server_head_cursor", "delivered_cursor", "applied_cursor", "ack_cursor"}) {
            valid = valid && pilotCheckIsInteger(row[column]);
        }
        if (valid) {
            const std::int64_t published = pilotCheckInteger(row["published_cursor"]);
            // The published cursor may not lie before the snapshot and may not run ahead of the
            // four cursor positions. With snapshot 40 and published 50, an applied cursor of 50
            // passes and one of 49 fails.
            valid = pilotCheckInteger(row["scope_generation"]) == pilotCheckInteger(row["publication_generation"]) &&
                    published >= pilotCheckInteger(row["snapshot_cursor"]);
            for (const char* cursor : {"server_head_cursor", "delivered_cursor", "applied_cursor", "ack_cursor"}) {
                valid = valid && pilotCheckInteger(row[cursor]) >= published;
            }
            const Json& highest = row["highest_source_cursor"];
            // No cached rows means no highest cursor, and that is allowed. Otherwise the newest
            // cached change must already be covered: with published 50, a source cursor of 51 is
            // refused.
            valid = valid &&
                    (highest.is_null() || (highest.is_number_integer() && highest.get<std::int64_t>() <= published));
        }
        valid =
            valid && pilotIsLowerHex64(row["authority_sha256"]) && pilotIsCanonicalTimestampText(row["published_at"]);
        if (!valid) throw StateError("NURV v3 tenant directory publication state is invalid.");
    }
}

void checkPilotBaselineSchema(SqliteDatabase& db) {
    // The key adds client_id, giving one baseline per client within an organization and device.
    // Every column is NOT NULL.
    if (pilotColumnSignature(db, "nurv_v3_client_mutation_baselines") !=
        "organization_id:TEXT:1:1|device_id:TEXT:1:2|client_id:TEXT:1:3|snapshot_id:TEXT:1:0|"
        "published_cursor:INTEGER:1:0|local_login_generation:INTEGER:1:0|authority_sha256:TEXT:1:0|"
        "client_revision:INTEGER:1:0|club_card_revision:INTEGER:1:0|blacklist_revision:INTEGER:1:0|"
        "blacklist_is_blacklisted:INTEGER:1:0|directory_payload_sha256:TEXT:1:0|baseline_json:TEXT:1:0|"
        "baseline_sha256:TEXT:1:0|semantic_sha256:TEXT:1:0|server_time:TEXT:1:0|stored_at:TEXT:1:0") {
        throw StateError("NURV v3 client mutation baseline schema is invalid.");
    }
    const std::vector<Json> keys = db.query("PRAGMA foreign_key_list(nurv_v3_client_mutation_baselines)");
    std::vector<std::string> links;
    for (const Json& key : keys) {
        // Only table and column names are compared for these keys, not their ids or actions.
        links.push_back(foreignKeyTargetSignature(key));
    }
    // Sorting makes the comparison independent of the order in which SQLite reports the columns;
    // the expected list is written in sorted order, device_id before organization_id.
    std::sort(links.begin(), links.end());
    if (links != std::vector<std::string>{"nurv_v3_directory_publications:device_id:device_id",
                                          "nurv_v3_directory_publications:organization_id:organization_id"}) {
        throw StateError("NURV v3 client mutation baseline foreign keys are invalid.");
    }
    const std::map<std::string, Json> triggers = pilotCheckTriggers(
        db, {"nurv_v3_client_mutation_baseline_insert_valid", "nurv_v3_client_mutation_baseline_update_valid",
             "nurv_v3_client_mutation_baseline_invalidate_cursor"});
    const auto text = [&](const char* name) {
        const auto found = triggers.find(name);
        return found == triggers.end() ? Json() : found->second;
    };
    // Each trigger is recognised by one telling fragment of its text, not by full equality: the
    // insert guard by its head cursor condition, the update guard by the payload digest and the
    // last by the event that fires it.
    if (triggers.size() != 3 ||
        !pilotCheckContains(text("nurv_v3_client_mutation_baseline_insert_valid"),
                            "cursor.server_head_cursor = NEW.published_cursor") ||
        !pilotCheckContains(text("nurv_v3_client_mutation_baseline_update_valid"),
                            "cache.payload_sha256 = NEW.directory_payload_sha256") ||
        !pilotCheckContains(text("nurv_v3_client_mutation_baseline_invalidate_cursor"),
                            "AFTER UPDATE OF server_head_cursor")) {
        throw StateError("NURV v3 client mutation baseline guards are invalid.");
    }
}

void checkPilotBaselineRows(SqliteDatabase& db) {
    // The aliases are the keys under which the validator receives each value, so renaming one
    // changes its input. Left joins keep baselines whose counterparts are gone, with nulls in
    // those columns. The publication is joined without its snapshot_id, which is selected instead
    // so that it can be compared; the scope is joined on the snapshot.
    const std::vector<Json> rows = db.query(R"sql(SELECT
  baseline.organization_id AS organization_id,
  baseline.device_id AS device_id,
  baseline.client_id AS client_id,
  baseline.snapshot_id AS snapshot_id,
  baseline.published_cursor AS published_cursor,
  baseline.local_login_generation AS local_login_generation,
  baseline.authority_sha256 AS authority_sha256,
  baseline.client_revision AS client_revision,
  baseline.club_card_revision AS club_card_revision,
  baseline.blacklist_revision AS blacklist_revision,
  baseline.blacklist_is_blacklisted AS blacklist_is_blacklisted,
  baseline.directory_payload_sha256 AS directory_payload_sha256,
  baseline.baseline_json AS baseline_json,
  baseline.baseline_sha256 AS baseline_sha256,
  baseline.semantic_sha256 AS semantic_sha256,
  baseline.server_time AS server_time,
  baseline.stored_at AS stored_at,
  publication.snapshot_id AS publication_snapshot_id,
  publication.published_cursor AS publication_published_cursor,
  publication.local_login_generation AS publication_local_login_generation,
  publication.authority_sha256 AS publication_authority_sha256,
  scope.snapshot_cursor AS scope_snapshot_cursor,
  cache.payload_json AS cache_payload_json,
  cache.payload_sha256 AS cache_payload_sha256,
  cache.revision AS cache_revision,
  cache.source_cursor AS cache_source_cursor,
  cache.tombstone AS cache_tombstone,
  cursor.server_head_cursor AS server_head_cursor,
  cursor.delivered_cursor AS delivered_cursor,
  cursor.applied_cursor AS applied_cursor,
  cursor.ack_cursor AS ack_cursor
FROM nurv_v3_client_mutation_baselines AS baseline
LEFT JOIN nurv_v3_directory_publications AS publication
  ON publication.organization_id = baseline.organization_id
 AND publication.device_id = baseline.device_id
LEFT JOIN nurv_v3_directory_scopes AS scope
  ON scope.organization_id = baseline.organization_id
 AND scope.device_id = baseline.device_id
 AND scope.snapshot_id = baseline.snapshot_id
LEFT JOIN nurv_v3_directory_cache AS cache
  ON cache.organization_id = baseline.organization_id
 AND cache.device_id = baseline.device_id
 AND cache.entity_id = baseline.client_id
LEFT JOIN nurv_v3_cursor_state AS cursor
  ON cursor.organization_id = baseline.organization_id
 AND cursor.device_id = baseline.device_id)sql");
    // No result is used, so a row can stop the opening only by an exception from the validator. An
    // empty table passes.
    for (const Json& row : rows) validateClientMutationBaselineRow(row);
}

void checkPilotDeliveryOrderSchema(SqliteDatabase& db) {
    std::vector<Json> columns;
    for (const Json& row : db.query("PRAGMA table_info(nurv_v3_commands)")) {
        if (pilotCheckText(row["name"]) == "delivery_order") columns.push_back(row);
    }
    // A default of 0 is accepted next to no default at all; SQLite requires a non-null default
    // when a NOT NULL column is added to an existing table. A row left at 0 does not pass later,
    // because checkPilotAllocatorData rejects orders below 1.
    const bool columnValid = columns.size() == 1 && pilotCheckUpper(pilotCheckText(columns[0]["type"])) == "INTEGER" &&
                             pilotCheckInteger(columns[0]["notnull"]) == 1 &&
                             (columns[0]["dflt_value"].is_null() || pilotCheckText(columns[0]["dflt_value"]) == "0");
    if (!columnValid) throw StateError("NURV v3 pilot delivery-order command column is invalid.");

    const std::vector<Json> allocator = db.query("PRAGMA table_info(nurv_v3_delivery_sequence_state)");
    std::string names;
    for (const Json& row : allocator) names += (names.empty() ? "" : "|") + pilotCheckText(row["name"]);
    // The size test must come first, since the rows are then read by position. Order, names and
    // key positions are fixed: organization first and device second in the key, and next_order a
    // required integer.
    const bool allocatorValid = allocator.size() == 4 && names == "organization_id|device_id|next_order|updated_at" &&
                                pilotCheckInteger(allocator[0]["pk"]) == 1 &&
                                pilotCheckInteger(allocator[1]["pk"]) == 2 &&
                                pilotCheckUpper(pilotCheckText(allocator[2]["type"])) == "INTEGER" &&
                                pilotCheckInteger(allocator[2]["notnull"]) == 1;
    if (!allocatorValid) throw StateError("NURV v3 pilot delivery-order allocator schema is invalid.");

    // Uniqueness is scoped: two devices may both have order 1, but one device within an
    // organization may not use an order twice. The unique flag and the columns are checked
    // separately, each with its own message.
    const std::vector<Json> unique = pilotIndexListRows(db, "nurv_v3_commands", "idx_nurv_v3_commands_delivery_order");
    if (unique.size() != 1 || pilotCheckInteger(unique[0]["unique"]) != 1) {
        throw StateError("NURV v3 pilot scoped delivery-order uniqueness is missing.");
    }
    if (pilotIndexColumns(db, "idx_nurv_v3_commands_delivery_order") != "organization_id|device_id|delivery_order") {
        throw StateError("NURV v3 pilot scoped delivery-order index is invalid.");
    }
    // The column order matters as much as the names, because SQLite can seek only along the
    // leading columns of an index.
    if (pilotIndexColumns(db, "idx_nurv_v3_commands_claim") !=
        "organization_id|device_id|delivery_order|status|next_retry_at|lease_expires_at") {
        throw StateError("NURV v3 pilot claim-order index is invalid.");
    }
    const std::map<std::string, Json> orderGuards = pilotCheckTriggers(
        db, {"nurv_v3_commands_delivery_order_insert_valid", "nurv_v3_commands_delivery_order_update_valid"});
    const auto orderText = [&](const char* name) {
        const auto found = orderGuards.find(name);
        return found == orderGuards.end() ? Json() : found->second;
    };
    // The insert guard is known by its type test, needed because an ordinary SQLite column can
    // hold values of another type than declared. The update guard is known by its comparison with
    // the old order.
    if (orderGuards.size() != 2 ||
        !pilotCheckContains(orderText("nurv_v3_commands_delivery_order_insert_valid"),
                            "typeof(NEW.delivery_order) <> 'integer'") ||
        !pilotCheckContains(orderText("nurv_v3_commands_delivery_order_update_valid"),
                            "NEW.delivery_order <= OLD.delivery_order")) {
        throw StateError("NURV v3 pilot delivery-order guards are missing.");
    }
    const std::map<std::string, Json> allocatorGuards = pilotCheckTriggers(
        db, {"nurv_v3_delivery_sequence_state_insert_valid", "nurv_v3_delivery_sequence_state_update_valid",
             "nurv_v3_delivery_sequence_state_no_delete"});
    const auto allocatorText = [&](const char* name) {
        const auto found = allocatorGuards.find(name);
        return found == allocatorGuards.end() ? Json() : found->second;
    };
    // The update fragment is tied to the counter moving in single steps: from 7 the next value is
    // 8. Together with the delete guard it protects the sequence that checkPilotAllocatorData
    // later compares with the stored commands.
    if (allocatorGuards.size() != 3 ||
        !pilotCheckContains(allocatorText("nurv_v3_delivery_sequence_state_insert_valid"),
                            "typeof(NEW.next_order) <> 'integer'") ||
        !pilotCheckContains(allocatorText("nurv_v3_delivery_sequence_state_update_valid"),
                            "NEW.next_order <> OLD.next_order + 1") ||
        !pilotCheckContains(allocatorText("nurv_v3_delivery_sequence_state_no_delete"), "BEFORE DELETE")) {
        throw StateError("NURV v3 pilot delivery allocator guards are missing.");
    }
}

void checkPilotAllocatorData(SqliteDatabase& db) {
    // The |= operator does not short-circuit, so each query below runs even after a hit, and the
    // single error at the end covers them all.
    bool inconsistent = false;
    inconsistent |= db.queryOne(
                          "SELECT 1 FROM nurv_v3_commands WHERE typeof(delivery_order) <> 'integer' "
                          "OR delivery_order < 1 LIMIT 1")
                        .has_value();
    // Looks at the stored rows themselves, while the earlier check only looked at how the index is
    // declared.
    inconsistent |= db.queryOne(
                          "SELECT 1 FROM nurv_v3_commands GROUP BY organization_id, device_id, delivery_order "
                          "HAVING COUNT(*) > 1 LIMIT 1")
                        .has_value();
    // next_order must be one above the highest order in use: with a highest order of 7 it has to
    // be 8. An allocator row without commands is inconsistent too and needs its own IS NULL test,
    // because comparing with NULL is never true in SQL.
    inconsistent |= db.queryOne(R"sql(SELECT 1 FROM nurv_v3_delivery_sequence_state AS allocator
LEFT JOIN (
  SELECT organization_id, device_id, MAX(delivery_order) AS highest
  FROM nurv_v3_commands GROUP BY organization_id, device_id
) AS commands
  ON commands.organization_id = allocator.organization_id
 AND commands.device_id = allocator.device_id
WHERE typeof(allocator.next_order) <> 'integer'
   OR commands.highest IS NULL
   OR allocator.next_order <> commands.highest + 1
LIMIT 1)sql")
                        .has_value();
    // The reverse direction: commands without an allocator row are invisible to the query above,
    // which starts from the allocator table.
    inconsistent |= db.queryOne(R"sql(SELECT 1 FROM nurv_v3_commands AS command
WHERE NOT EXISTS (
  SELECT 1 FROM nurv_v3_delivery_sequence_state AS allocator
  WHERE allocator.organization_id = command.organization_id
    AND allocator.device_id = command.device_id
)
LIMIT 1)sql")
                        .has_value();
    for (const Json& row : db.query("SELECT organization_id, device_id FROM nurv_v3_delivery_sequence_state")) {
        inconsistent |= !pilotIsAllocatorUuid(row["organization_id"]) || !pilotIsAllocatorUuid(row["device_id"]);
    }
    if (inconsistent) throw StateError("NURV v3 pilot delivery-order allocator data is inconsistent.");
}

}  // namespace

// The type is put in uppercase, so "text" and "TEXT" give the same signature. The name is taken as
// stored, and the key position is 0 for a column outside the primary key.
std::string columnSignature(const Json& row) {
    return pilotCheckText(row["name"]) + ":" + pilotCheckUpper(pilotCheckText(row["type"])) + ":" +
           std::to_string(pilotCheckInteger(row["notnull"])) + ":" + std::to_string(pilotCheckInteger(row["pk"]));
}

// The update action comes before the delete action, so "RESTRICT:CASCADE" restricts updates and
// cascades deletes. Actions and match are put in uppercase; the expected literals must be written
// that way.
std::string foreignKeySignature(const Json& row) {
    return std::to_string(pilotCheckInteger(row["id"])) + ":" + std::to_string(pilotCheckInteger(row["seq"])) + ":" +
           pilotCheckText(row["table"]) + ":" + pilotCheckText(row["from"]) + ":" + pilotCheckText(row["to"]) + ":" +
           pilotCheckUpper(pilotCheckText(row["on_update"])) + ":" + pilotCheckUpper(pilotCheckText(row["on_delete"])) +
           ":" + pilotCheckUpper(pilotCheckText(row["match"]));
}

std::string indexColumnSignature(const Json& row) {
    return std::to_string(pilotCheckInteger(row["seqno"])) + ":" + std::to_string(pilotCheckInteger(row["cid"])) + ":" +
           pilotCheckText(row["name"]) + ":" + std::to_string(pilotCheckInteger(row["desc"])) + ":" +
           pilotCheckText(row["coll"]) + ":" + std::to_string(pilotCheckInteger(row["key"]));
}

std::string foreignKeyTargetSignature(const Json& row) {
    return pilotCheckText(row["table"]) + ":" + pilotCheckText(row["from"]) + ":" + pilotCheckText(row["to"]);
}

// Turns each run of whitespace into one space and drops it at both ends; letter case is kept. "
// CREATE\n  TABLE t " becomes "CREATE TABLE t".
std::string normalizeSchemaText(std::string_view sql) {
    std::string out;
    bool pendingSpace = false;
    for (const char c : sql) {
        if (pilotCheckIsSpace(c)) {
            // A space is only remembered here and written when another character follows, so
            // trailing whitespace never reaches the output. While the output is still empty
            // nothing is remembered, which drops leading whitespace.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// A name that is not stored counts as different, so callers need no separate test for a missing
// object.
bool schemaTextDiffers(const std::map<std::string, std::string>& stored, const PilotSchemaObject& expected) {
    const auto found = stored.find(expected.name);
    return found == stored.end() || normalizeSchemaText(found->second) != normalizeSchemaText(expected.sql);
}

// The loosest of the three text forms: no whitespace and all lowercase, so "CREATE TABLE a (b
// TEXT)" becomes "createtablea(btext)". Use it on both sides of a comparison or on neither.
std::string squeezePilotSql(std::string_view sql) {
    std::string out;
    for (const char c : sql) {
        if (!pilotCheckIsSpace(c)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string profileFormPilotSql(std::string_view sql) {
    std::string text(sql);
    static constexpr std::string_view kClause = "IF NOT EXISTS ";
    // The clause is matched exactly, in uppercase with single spaces, before any whitespace is
    // collapsed. After an erase the search resumes at the same position, because the following
    // text has moved there; the text shrinks each time, so the loop ends.
    for (std::size_t at = text.find(kClause); at != std::string::npos; at = text.find(kClause, at)) {
        text.erase(at, kClause.size());
    }
    return normalizeSchemaText(text);
}

// Lies outside the unnamed namespace, unlike most checks here, so other code can run this test
// alone. It also serves as the first of the cash checks on opening.
void checkCashPayoutIntentSchema(SqliteDatabase& db) {
    if (!pilotCashTableMatches(db,
                               "SELECT name, sql FROM sqlite_master WHERE tbl_name=? AND type IN ('table', 'trigger')",
                               "nurv_v3_cash_payout_intents", cashPayoutIntentStatements())) {
        throw NurvV3CashPayoutIntentException("cash_payout_schema_invalid");
    }
}

void verifyCashObservationOutboxSchema(SqliteDatabase& db) {
    if (!pilotCashTableMatches(db,
                               "SELECT name,sql FROM sqlite_master WHERE tbl_name=? AND type IN ('table','trigger')",
                               "nurv_v3_cash_observation_outbox", cashObservationOutboxStatements())) {
        throw FormatError("cash_observation_outbox_schema_invalid");
    }
}

// The first failure ends the run, so the order decides which error is reported when several things
// are wrong. Keep each row check (19, 23 and 31) behind the schema checks of its tables: moved
// ahead, a missing column would surface as a query failure instead of the intended message.
void verifyPilotSchemaOnOpen(SqliteDatabase& db) {
    checkPilotProfileConsent(db);       // 1
    checkPilotRentalTables(db);         // 2, 3
    checkPilotCashTables(db);           // 4 to 6
    checkPilotVersionAndStaging(db);    // 7 to 11
    checkPilotDirectorySchema(db);      // 12 to 17
    checkPilotPublicationGuards(db);    // 18
    checkPilotPublicationState(db);     // 19
    checkPilotBaselineSchema(db);       // 20 to 22
    checkPilotBaselineRows(db);         // 23
    checkPilotDeliveryOrderSchema(db);  // 24 to 30
    checkPilotAllocatorData(db);        // 31
}

}  // namespace nurv

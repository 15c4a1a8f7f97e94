/*
 * Fills a test database with an offline grant, a stored rental close and the rows that accompany
 * it, and can then alter that database through the sqlite3 shell. The seeded commands and the
 * audit row name the grant that seedRecoveryGrant writes. Documents are encoded to canonical JSON
 * once, and that one text is both stored and hashed, so each digest matches its neighbour column
 * until a test changes one of them.
 */
#include "recovery_close_seed.h"

#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/crypto/digests.h"
#include "proofs/close_proof_fixture.h"
#include "support/sqlite3_cli.h"

#include <QProcess>

namespace nurv::testing {

namespace {

// The grant expires one day after issue and is accepted for one day more. The issue time also
// serves as not_before and stored_at.
constexpr const char* kRecoveryIssuedAt = "2025-03-01T09:00:00.000Z";
constexpr const char* kRecoveryExpiresAt = "2025-03-02T09:00:00.000Z";
constexpr const char* kRecoveryAcceptUntil = "2025-03-03T09:00:00.000Z";
// The snapshot digest is taken over this exact text, while the metadata holds its parsed form: an
// added space would change the digest but not the permissions.
constexpr const char* kRecoveryPermissions = R"({"rental":{"access":true,"create":true,"delete":false,"edit":true}})";

// Passes the command through the envelope parser and back, so the rows below take their values
// from the serialized envelope rather than from the caller's raw JSON.
Json recoveryStoredEnvelope(const Json& command) { return commandEnvelopeToJson(parseCommandEnvelope(command)); }

}  // namespace

void seedRecoveryGrant(SqliteDatabase& db, const DpapiProtector& protector) {
    const Json metadata =
        Json::object({{"format", "nurv.offline_actor_grant.v1"},
                      {"grant_id", kRecoveryGrant},
                      {"organization_id", kCloseProofOrganization},
                      {"device_id", kCloseProofDevice},
                      {"user_id", kCloseProofUser},
                      {"point_id", kCloseProofPoint},
                      {"point_ids", Json::array({kCloseProofPoint})},
                      {"role", "cashier"},
                      {"permissions", Json::parse(kRecoveryPermissions)},
                      {"permission_snapshot_sha256", sha256HexOfText(kRecoveryPermissions)},
                      {"authorization_context_sha256", std::string(64, 'e')},
                      {"policy_version", 1},
                      {"device_credential_epoch", 1},
                      {"user_authorization_epoch", 1},
                      {"allowed_command_kinds",
                       Json::array({"rental.close.v3", "rental.close.v3:final_preserve_cash_deposit_return",
                                    "rental.close.v3:final_preserve_no_deposit", "rental.close.v3:partial_preserve"})},
                      {"issued_at", kRecoveryIssuedAt},
                      {"not_before", kRecoveryIssuedAt},
                      {"expires_at", kRecoveryExpiresAt},
                      {"accept_until", kRecoveryAcceptUntil}});
    const std::string text = encodePilotCanonicalJson(metadata);
    // The ids and times repeat those inside the metadata, so a change to one needs the same change
    // in the other. The secret goes in only in its protected form.
    db.execute(
        "INSERT INTO nurv_v3_offline_grants (grant_id, organization_id, device_id, user_id, metadata_json, "
        "metadata_sha256, protected_secret, secret_cleared_at, issued_at, not_before, expires_at, accept_until, "
        "stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)",
        {kRecoveryGrant, kCloseProofOrganization, kCloseProofDevice, kCloseProofUser, text, sha256HexOfText(text),
         protector.protect(kSeedGrantSecret), kRecoveryIssuedAt, kRecoveryIssuedAt, kRecoveryExpiresAt,
         kRecoveryAcceptUntil, kRecoveryIssuedAt});
}

// Depends on nothing but the command, so a test can call it again to get the text that
// seedRecoveryClose stores.
std::string recoveryShadowText(const Json& command) {
    const Json stored = recoveryStoredEnvelope(command);
    return encodePilotCanonicalJson(Json::object({{"lane", "nurv_v3_local_pending"},
                                                  {"sync_state", "pending"},
                                                  {"contract", "rental.close.v3"},
                                                  {"operation_id", stored.at("operation_id")},
                                                  {"payload", stored.at("payload")}}));
}

// Stores an already applied command first, then the close itself with delivery order 2. The
// shadow, overlay and audit rows each have their own switch, so a test can leave out any one of
// them. Returns the digest of the close's envelope, which the overlay rows also carry.
std::string seedRecoveryClose(PilotSeed& seed, SqliteDatabase& db, const RecoveryCloseSeed& close) {
    SeedCommand other;
    other.operationId = kRecoveryOtherCommand;
    other.organizationId = kCloseProofOrganization;
    other.deviceId = kCloseProofDevice;
    other.grantId = kRecoveryGrant;
    other.status = "applied";
    other.nextDeliveryAction = "none";
    static_cast<void>(seed.command(other));

    const Json& command = close.command;
    const std::string operationId = command.at("operation_id").get<std::string>();
    SeedCommand row;
    row.operationId = operationId;
    row.sequence = command.at("client_sequence").get<std::int64_t>();
    row.organizationId = kCloseProofOrganization;
    row.deviceId = kCloseProofDevice;
    row.grantId = kRecoveryGrant;
    row.status = close.status;
    row.nextDeliveryAction = close.nextDeliveryAction;
    row.deliveryOrder = 2;
    const std::string digest = seed.commandWithEnvelope(row, command);

    const Json payload = recoveryStoredEnvelope(command).at("payload");
    const Json rentalId = payload.at("rental_id");
    if (close.withShadow) {
        const std::string text = recoveryShadowText(command);
        // The shadow sits one revision past the one the command expects: an expected_revision of 4
        // is stored as 5. With no column list, the values must follow the table's column order.
        db.execute("INSERT INTO nurv_v3_local_projection_shadow VALUES (?, 'rentals', ?, ?, ?, ?, ?, ?, ?)",
                   {kCloseProofOrganization, rentalId, command.at("expected_revision").get<std::int64_t>() + 1, text,
                    sha256HexOfText(text), operationId, kSeedAt, kSeedAt});
    }
    if (close.withOverlays) {
        for (const Json& item : payload.at("returned_items")) {
            // Each returned item yields two overlays, one for the rental item and one for the
            // bike, so three items give six rows. Both carry both ids and differ only in
            // entity_kind and entity_id.
            for (const char* kind : {"rental_item", "bike"}) {
                // The conversion to std::string makes this compare characters; two plain char
                // pointers would compare addresses.
                const Json entity = std::string(kind) == "bike" ? item.at("bike_id") : item.at("rental_item_id");
                const Json document = Json::object({{"format", "nurv.rental_close_return_overlay.v1"},
                                                    {"organization_id", kCloseProofOrganization},
                                                    {"device_id", kCloseProofDevice},
                                                    {"operation_id", operationId},
                                                    {"rental_id", rentalId},
                                                    {"entity_kind", kind},
                                                    {"entity_id", entity},
                                                    {"rental_item_id", item.at("rental_item_id")},
                                                    {"bike_id", item.at("bike_id")},
                                                    {"expected_revision", item.at("expected_revision")},
                                                    {"actual_end_at", item.at("actual_end_at")},
                                                    {"pending_state", "return_pending"}});
                const std::string text = encodePilotCanonicalJson(document);
                db.execute(
                    "INSERT INTO nurv_v3_rental_close_return_overlays VALUES "
                    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {kCloseProofOrganization, kCloseProofDevice, operationId, rentalId, kind, entity,
                     item.at("rental_item_id"), item.at("bike_id"), item.at("expected_revision"),
                     item.at("actual_end_at"), digest, text, sha256HexOfText(text), kSeedAt});
            }
        }
    }
    if (close.withAudit) {
        // The operation id is bound once as it is and once inside a one-element JSON array built
        // by hand, which needs an id without quotes or backslashes.
        db.execute(
            "INSERT INTO nurv_v3_runtime_mutation_audit VALUES (?, 'runtime_typed_mutation_committed', ?, ?, ?, ?, "
            "'[\"rental.close.v3\"]', ?, ?, ?, NULL, '2025-03-01T10:00:00.000Z', '2025-03-01T10:00:00.500Z')",
            {operationId, kCloseProofOrganization, kCloseProofDevice, kRecoveryGrant, "[\"" + operationId + "\"]",
             std::string(64, 'a'), std::string(64, 'b'), std::string(64, 'c')});
    }
    return digest;
}

// Runs sql with the triggers of bypassTables out of the way, so it can make changes they would
// block. Returns what the shell wrote to its error stream, empty when it wrote nothing, or a short
// text when the run did not get that far.
std::string corruptWithSqlite3(const std::filesystem::path& file, const std::string& sql,
                               const std::vector<std::string>& bypassTables) {
    std::string drop;
    std::string restore;
    for (const std::string& table : bypassTables) {
        // Only the schema's own table names reach the statement text.
        if (table.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) return "bad table";
        const std::string where = " FROM sqlite_master WHERE type = 'trigger' AND tbl_name = '" + table + "'";
        for (const std::string& name : sqlite3Lines(file, "SELECT name" + where)) drop += "DROP TRIGGER " + name + ";";
        // Results are read line by line, so line breaks inside a trigger become spaces; otherwise
        // one trigger would be split into several broken statements. The texts must be read before
        // the drops, which remove them from sqlite_master.
        for (const std::string& text : sqlite3Lines(file, "SELECT replace(sql, char(10), ' ')" + where))
            restore += text + ";";
    }
    // Drops, change and restored triggers share one transaction, so an error that stops the shell
    // before COMMIT leaves both rows and triggers as they were.
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {QString::fromStdString(file.string()),
                   QString::fromStdString("BEGIN;" + drop + sql + ";" + restore + "COMMIT;")});
    // There is no time limit, so a false result means an error such as a program that could not be
    // started.
    if (!process.waitForFinished(-1)) return "sqlite3 did not finish";
    return QString::fromUtf8(process.readAllStandardError()).toStdString();
}

}  // namespace nurv::testing

/*
 * Writes one staged change row into nurv_v3_entity_cache and then, for client directory records,
 * into nurv_v3_directory_cache. Both writers reduce the row to the same StagedRowValues, look up
 * the cached revision, digest and tombstone flag, and from these decide to insert, update, leave
 * the row alone or raise. The directory payload is checked only after the entity cache has been
 * written, so the caller's transaction is what takes that write back when the mirror raises.
 */
#include "commands/database/pilot_staged_apply.h"

#include "commands/contracts/client_contracts.h"
#include "commands/database/pilot_caused_problem.h"
#include "commands/directory/client_directory_record.h"
#include "commands/envelope/authoritative_entity.h"
#include "commands/fields/pilot_problem.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/value_coercion.h"

#include <exception>
#include <optional>

namespace nurv {

namespace {

constexpr const char* kStagedApplyConsentEvidenceType = "client_profile_consent_evidence_v1";
constexpr const char* kStagedApplyDirectoryRecordType = "client_directory_records_v1";

// An absent column, a null and a value that is not text all come back as nullopt, so callers
// cannot tell these cases apart.
std::optional<std::string> stagedApplyText(const Json& row, const char* column) {
    const Json* value = findMember(row, column);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Raises nothing: a column without text becomes an empty string and enters keys and comparisons as
// such.
std::string stagedApplyRequiredText(const Json& row, const char* column) {
    return stagedApplyText(row, column).value_or("");
}

// Keeps "no payload" distinct from an empty text among the bound parameters.
Json stagedApplyTextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The staged change as both caches compare it.
struct StagedRowValues {
    std::string organizationId;
    std::string entityType;
    std::string entityId;
    std::int64_t revision = 0;
    bool tombstone = false;
    std::optional<std::string> payloadJson;
    // Set exactly when payloadJson is set.
    std::optional<std::string> payloadSha256;
};

StagedRowValues stagedRowValues(const Json& row) {
    StagedRowValues values;
    values.organizationId = stagedApplyRequiredText(row, "organization_id");
    values.entityType = stagedApplyRequiredText(row, "entity_type");
    values.entityId = stagedApplyRequiredText(row, "entity_id");
    values.revision = readRowInteger(row, "revision");
    // Only the value 1 marks a deletion; any other integer reads as a live entity.
    values.tombstone = readRowInteger(row, "tombstone") == 1;
    values.payloadJson = stagedApplyText(row, "payload_json");
    // The digest is computed from the exact payload text rather than read from the row. Two
    // payloads that differ only in spacing or key order therefore count as different states.
    if (values.payloadJson) values.payloadSha256 = sha256HexOfText(*values.payloadJson);
    return values;
}

// Equal revision: same digest (null equals null) and same tombstone flag.
bool stagedApplySameState(const Json& cached, const StagedRowValues& values) {
    // The digest stands in for the payload, which the cache lookups do not select. A cached
    // tombstone without payload equals a staged tombstone without payload, but differs from a
    // staged tombstone that carries one.
    return stagedApplyText(cached, "payload_sha256") == values.payloadSha256 &&
           (readRowInteger(cached, "tombstone") == 1) == values.tombstone;
}

// An adjudication reference must be live, carry a payload and a point_id, and come from a command.
// The typed reader then compares the payload with the row's identity; its result is dropped
// because only its exceptions matter here.
void stagedApplyCheckAdjudicationRef(const Json& row, const StagedRowValues& values) {
    const std::optional<std::string> point = stagedApplyText(row, "point_id");
    if (values.tombstone || !values.payloadJson || stagedApplyRequiredText(row, "source_kind") != "command" || !point)
        throw ContractFormatError(kCashPayoutAdjudicationRefInvalid);
    Json payload;
    try {
        // An undecodable payload is reported with the same contract error as a failed
        // precondition, so callers see one error for both.
        payload = decodeStoredCanonicalJsonObject(*values.payloadJson);
    } catch (const FormatError&) {
        throw ContractFormatError(kCashPayoutAdjudicationRefInvalid);
    }
    // Stands outside the try, so whatever the reader raises reaches the caller unchanged.
    static_cast<void>(readCashPayoutAdjudicationRef(payload, values.entityId, values.revision,
                                                    stagedApplyRequiredText(row, "operation_id"), values.organizationId,
                                                    point));
}

void stagedApplyCheckConsentEvidence(const StagedRowValues& values) {
    try {
        // This error goes no further than the handler below: a deleted or empty evidence row ends
        // in the same coded problem as a malformed one.
        if (values.tombstone || !values.payloadJson) throw FormatError("Profile evidence is immutable");
        static_cast<void>(readProfileConsentEvidence(decodeStoredCanonicalJsonObject(*values.payloadJson),
                                                     values.entityId, values.revision));
    } catch (const FormatError&) {
        raisePilotProblem("profile_consent_evidence_invalid", "Invalid authoritative profile consent evidence.");
    }
}

// The mirror calls this for live rows only, since a tombstone may come without a payload.
void stagedApplyCheckDirectoryPayload(const StagedRowValues& values) {
    if (!values.payloadJson)
        raisePilotProblem("directory_feed_payload_missing", "Tenant directory upsert requires a typed payload.");
    ClientDirectoryRecord record;
    try {
        record = parseClientDirectoryRecord(decodeStoredCanonicalJsonObject(*values.payloadJson));
    } catch (const std::exception&) {
        // The original exception travels along as the cause; current_exception() has to be taken
        // inside the handler, while that exception is still being handled.
        throw PilotCausedProblem("directory_feed_payload_invalid", "Tenant directory feed payload is invalid.",
                                 std::current_exception());
    }
    // The payload repeats the identity of its row, and both must agree. A row at revision 5 whose
    // payload says 4 is refused, even if both ids match. Standing after the handler, this check
    // keeps its own problem code.
    if (record.organizationId != values.organizationId || record.id != values.entityId ||
        record.revision != values.revision)
        raisePilotProblem("directory_feed_identity_mismatch",
                          "Tenant directory feed payload differs from its change identity.");
}

}  // namespace

// With revision 7 cached, a staged 6 raises, a 7 with the same digest and flag writes nothing
// here, a 7 with another digest or flag raises, and an 8 replaces the row.
void applyStagedChangeRow(SqliteDatabase& db, const Json& row, const std::string& storedAt) {
    const StagedRowValues values = stagedRowValues(row);
    if (values.entityType == kCashPayoutAdjudicationRefsEntityType) stagedApplyCheckAdjudicationRef(row, values);
    if (values.entityType == kStagedApplyConsentEvidenceType) stagedApplyCheckConsentEvidence(values);

    const std::optional<Json> cached = db.queryOne(
        "SELECT revision, payload_sha256, tombstone FROM nurv_v3_entity_cache WHERE organization_id = ? AND "
        "entity_type = ? AND entity_id = ?",
        {values.organizationId, values.entityType, values.entityId});
    // The order matches both the SET list of the update and the columns after the key in the
    // insert, so a change here must be made in both statements.
    const SqlParams state = {values.revision,
                             stagedApplyTextOrNull(values.payloadJson),
                             stagedApplyTextOrNull(values.payloadSha256),
                             values.tombstone ? 1 : 0,
                             row.at("cursor"),
                             row.at("operation_id"),
                             row.at("changed_at")};
    if (cached) {
        const std::int64_t cachedRevision = readRowInteger(*cached, "revision");
        if (values.revision < cachedRevision ||
            (values.revision == cachedRevision && !stagedApplySameState(*cached, values)))
            raisePilotProblem("entity_revision_collision",
                              "A revision cannot identify two authoritative entity states.");
        // An equal revision with the same state falls through, leaving the earlier source cursor,
        // operation id and change time in place.
        if (values.revision > cachedRevision) {
            SqlParams params = state;
            // The update binds the key last, for its WHERE clause; the insert below binds it
            // first.
            params.insert(params.end(), {values.organizationId, values.entityType, values.entityId});
            db.execute(
                "UPDATE nurv_v3_entity_cache SET revision = ?, payload_json = ?, payload_sha256 = ?, tombstone = ?, "
                "source_cursor = ?, source_operation_id = ?, changed_at = ? WHERE organization_id = ? AND "
                "entity_type = ? AND entity_id = ?",
                params);
        }
    } else {
        SqlParams params = {values.organizationId, values.entityType, values.entityId};
        params.insert(params.end(), state.begin(), state.end());
        db.execute(
            "INSERT INTO nurv_v3_entity_cache (organization_id, entity_type, entity_id, revision, payload_json, "
            "payload_sha256, tombstone, source_cursor, source_operation_id, changed_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)",
            params);
    }
    // Runs even when the entity cache already held this revision, so the directory can still take
    // up a change it lacks.
    mirrorDirectoryRecordChange(db, row, storedAt);
}

void mirrorDirectoryRecordChange(SqliteDatabase& db, const Json& row, const std::string& storedAt) {
    if (stagedApplyRequiredText(row, "entity_type") != kStagedApplyDirectoryRecordType) return;
    const StagedRowValues values = stagedRowValues(row);
    const std::string deviceId = stagedApplyRequiredText(row, "device_id");
    const std::optional<Json> scope = db.queryOne(
        "SELECT snapshot_cursor, snapshot_id FROM nurv_v3_directory_scopes WHERE organization_id = ? AND "
        "device_id = ?",
        {values.organizationId, deviceId});
    // Without a scope row for this organization and device there is no snapshot to build on, so
    // nothing is mirrored.
    if (!scope) return;
    const std::int64_t cursor = readRowInteger(row, "cursor");
    // Changes up to the snapshot cursor are skipped before their payload is checked. With a
    // snapshot at 40, cursor 40 is skipped and 41 goes on.
    if (cursor <= readRowInteger(*scope, "snapshot_cursor")) return;
    if (!values.tombstone) stagedApplyCheckDirectoryPayload(values);

    const std::optional<Json> cached = db.queryOne(
        "SELECT revision, payload_sha256, tombstone FROM nurv_v3_directory_cache WHERE organization_id = ? AND "
        "device_id = ? AND entity_id = ?",
        {values.organizationId, deviceId, values.entityId});
    // Ten values in the column order of both statements below; the snapshot id records which
    // baseline the row was applied over.
    const SqlParams state = {values.revision,
                             stagedApplyTextOrNull(values.payloadJson),
                             stagedApplyTextOrNull(values.payloadSha256),
                             values.tombstone ? 1 : 0,
                             cursor,
                             "feed",
                             row.at("operation_id"),
                             scope->at("snapshot_id"),
                             row.at("changed_at"),
                             storedAt};
    if (!cached) {
        SqlParams params = {values.organizationId, deviceId, values.entityId};
        params.insert(params.end(), state.begin(), state.end());
        db.execute(
            "INSERT INTO nurv_v3_directory_cache (organization_id, device_id, entity_id, revision, payload_json, "
            "payload_sha256, tombstone, source_cursor, source_kind, source_operation_id, baseline_snapshot_id, "
            "changed_at, stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            params);
        return;
    }
    const std::int64_t cachedRevision = readRowInteger(*cached, "revision");
    // The same revision rule as for the entity cache, but judged against this device's own
    // directory row.
    if (values.revision < cachedRevision ||
        (values.revision == cachedRevision && !stagedApplySameState(*cached, values)))
        raisePilotProblem("directory_revision_collision",
                          "A tenant directory revision cannot identify two entity states.");
    // A repeated change leaves the row untouched, stored_at included.
    if (values.revision == cachedRevision) return;
    SqlParams params = state;
    params.insert(params.end(), {values.organizationId, deviceId, values.entityId});
    const int changed = db.execute(
        "UPDATE nurv_v3_directory_cache SET revision = ?, payload_json = ?, payload_sha256 = ?, tombstone = ?, "
        "source_cursor = ?, source_kind = ?, source_operation_id = ?, baseline_snapshot_id = ?, changed_at = ?, "
        "stored_at = ? WHERE organization_id = ? AND device_id = ? AND entity_id = ?",
        params);
    // The lookup above found a row under this same key, so any count other than one means the
    // cache is not in the expected state.
    if (changed != 1)
        raisePilotProblem("directory_cache_update_failed", "Tenant directory cache changed during feed apply.");
}

}  // namespace nurv

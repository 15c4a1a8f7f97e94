/*
 * Re-verifies where an active stored close came from: its runtime audit row and the offline grant
 * that authorised it. Both entry points query their row, raise a problem if it is missing, and run
 * the detailed comparison inside provenanceChecked, which turns a plain failure into one coded
 * problem with a cause. Grant checks fall into two groups: those of the row alone, which a scan
 * can reuse through VerifiedGrantRows, and those against the particular close, which run for each
 * one.
 */
#include "commands/recovery/close_provenance.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/binding/offline_actor_grant.h"
#include "commands/database/offline_grant_secrets.h"
#include "commands/database/pilot_caused_problem.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "commands/recovery/rental_close_staging_rules.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace nurv {

namespace {

// A failure of a provenance check: its text becomes the cause.
class ProvenanceMismatch : public FormatError {
public:
    using FormatError::FormatError;
};

// A missing column reads as JSON null, the same as a stored NULL. The shared static null keeps the
// returned reference valid when there is no member to point to.
const Json& provenanceValue(const Json& row, const char* column) {
    static const Json absent;
    const Json* value = findMember(row, column);
    return value ? *value : absent;
}

bool provenanceTextIs(const Json& row, const char* column, const std::string& expected) {
    const Json& value = provenanceValue(row, column);
    return value.is_string() && value.get_ref<const std::string&>() == expected;
}

bool isSha256Text(const Json& value) { return value.is_string() && isLowerHexSha256Text(value.get<std::string>()); }

// Runs the check; its mismatch, or any failure that is no coded problem,
// becomes the problem `code` with that failure as cause.
template <typename Check>
void provenanceChecked(const char* code, const char* message, Check check) {
    try {
        // Coded database problems leave unchanged through the first handler, so a code raised
        // inside the check, such as that of the secret check, reaches the caller. That handler has
        // to stay ahead of the general one, which would wrap it under `code`.
        check();
    } catch (const NurvV3PilotDatabaseException&) {
        throw;
    } catch (const std::exception&) {
        throw PilotCausedProblem(code, message, std::current_exception());
    }
}

// Compares the audit row with values derived again from the envelope and the command row. The
// three digests are tested for their form only, not against recomputed hashes.
void auditIdentity(const Json& audit, const CommandEnvelope& envelope, const Json& commandRow) {
    const std::string& operationId = envelope.operationId();
    // The command's grant id must be a text before the two ids are compared, because two missing
    // ids would both read as null and count as equal. The operation and contract lists must each
    // be the canonical text of an array with exactly one element, so an audit that covers a
    // further operation does not match.
    const bool same =
        provenanceTextIs(audit, "operation_group_id", operationId) &&
        provenanceTextIs(audit, "event_kind", "runtime_typed_mutation_committed") &&
        provenanceTextIs(audit, "organization_id", envelope.organizationId()) &&
        provenanceTextIs(audit, "device_id", envelope.deviceId()) &&
        provenanceValue(commandRow, "offline_actor_grant_id").is_string() &&
        provenanceValue(audit, "offline_actor_grant_id") == provenanceValue(commandRow, "offline_actor_grant_id") &&
        provenanceTextIs(audit, "operation_ids_json", encodePilotCanonicalJson(Json::array({operationId}))) &&
        provenanceTextIs(audit, "contracts_json", encodePilotCanonicalJson(Json::array({kRentalCloseContract}))) &&
        provenanceValue(audit, "challenge_id").is_null() &&
        provenanceTextIs(audit, "occurred_at", formatUtcIsoTimestamp(envelope.occurredAt())) &&
        isSha256Text(provenanceValue(audit, "intent_sha256")) &&
        isSha256Text(provenanceValue(audit, "binding_before_sha256")) &&
        isSha256Text(provenanceValue(audit, "binding_after_sha256"));
    if (!same) throw ProvenanceMismatch("Runtime close audit identity mismatch.");
    // The envelope gives no expected value for the recording time, so only its exact UTC text form
    // is checked.
    const Json& recorded = provenanceValue(audit, "recorded_at");
    if (!recorded.is_string() || !parseExactUtcIsoText(recorded.get<std::string>()))
        throw ProvenanceMismatch("Runtime close audit timestamp mismatch.");
}

bool grantListHas(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The grant the row holds, once its metadata is verified and its columns
// and permission digest agree with it: the checks of the row alone.
OfflineActorGrant verifiedGrantRow(const Json& row) {
    const Json& metadata = provenanceValue(row, "metadata_json");
    const Json& digest = provenanceValue(row, "metadata_sha256");
    // The hash is taken over the stored text itself, before any parsing, so a change to a single
    // character is noticed.
    if (!metadata.is_string() || !digest.is_string() || sha256HexOfText(metadata.get<std::string>()) != digest)
        throw ProvenanceMismatch("Grant metadata hash mismatch.");
    const std::string& text = metadata.get_ref<const std::string&>();
    Json object;
    try {
        object = decodeStoredCanonicalJsonObject(text);
    } catch (const std::exception&) {
        throw ProvenanceMismatch("Grant metadata is not canonical.");
    }
    // Encoding the parsed object again must give the stored text character for character. Metadata
    // with an extra space, for example, is refused even though its hash fits and it parses to the
    // same object.
    if (encodePilotCanonicalJson(object) != text) throw ProvenanceMismatch("Grant metadata is not canonical.");
    OfflineActorGrant grant = readOfflineActorGrant(object);
    // The separate columns must repeat what the hashed metadata says, as the hash does not cover
    // them. The last term recomputes the digest of the permissions and compares it with the one
    // the grant itself states.
    const bool same = provenanceTextIs(row, "grant_id", grant.grantId) &&
                      provenanceTextIs(row, "organization_id", grant.organizationId) &&
                      provenanceTextIs(row, "device_id", grant.deviceId) &&
                      provenanceTextIs(row, "user_id", grant.userId) &&
                      provenanceTextIs(row, "issued_at", formatUtcIsoTimestamp(grant.issuedAt)) &&
                      provenanceTextIs(row, "not_before", formatUtcIsoTimestamp(grant.notBefore)) &&
                      provenanceTextIs(row, "expires_at", formatUtcIsoTimestamp(grant.expiresAt)) &&
                      provenanceTextIs(row, "accept_until", formatUtcIsoTimestamp(grant.acceptUntil)) &&
                      canonicalJsonSha256(grant.permissions) == grant.permissionSnapshotSha256;
    if (!same) throw ProvenanceMismatch("Grant recovery provenance mismatch.");
    return grant;
}

// The verified grant covers the close: its id, scope and rights.
void grantCoversClose(const OfflineActorGrant& grant, const CommandEnvelope& envelope, const std::string& grantId) {
    // The close contract and the specific mode are each checked twice, in the allowed command
    // kinds and in the permissions; a grant for the contract alone does not cover the mode. The
    // point must be the grant's own point and also be in its list of points.
    const std::string mode = rentalCloseModeOf(envelope);
    const bool same = grant.grantId == grantId && grant.organizationId == envelope.organizationId() &&
                      grant.deviceId == envelope.deviceId() && grant.userId == envelope.actorUserId() &&
                      grant.pointId == envelope.pointId() && grantListHas(grant.pointIds, envelope.pointId()) &&
                      grantListHas(grant.allowedCommandKinds, kRentalCloseContract) &&
                      grantListHas(grant.allowedCommandKinds, mode) &&
                      grantAllowsCommand(kRentalCloseContract, grant.permissions) &&
                      grantAllowsCommand(mode, grant.permissions);
    if (!same) throw ProvenanceMismatch("Grant recovery provenance mismatch.");
}

}  // namespace

void checkCloseRuntimeAudit(SqliteDatabase& transaction, const CommandEnvelope& envelope, const Json& commandRow) {
    const std::optional<Json> audit = transaction.queryOne(
        "SELECT * FROM nurv_v3_runtime_mutation_audit WHERE operation_group_id = ?", {envelope.operationId()});
    if (!audit)
        raisePilotProblem("runtime_mutation_audit_missing", "Persisted close has no immutable runtime mutation audit.");
    provenanceChecked("runtime_mutation_audit_identity_mismatch",
                      "Persisted close runtime audit failed exact identity validation.",
                      [&] { auditIdentity(*audit, envelope, commandRow); });
}

void checkCloseGrantProvenance(SqliteDatabase& transaction, const ClientPilotDatabase& database,
                               const CommandEnvelope& envelope, const Json& commandRow, bool secretRequired,
                               VerifiedGrantRows* verified) {
    const Json& grantId = provenanceValue(commandRow, "offline_actor_grant_id");
    const std::vector<Json> grants = transaction.query(
        "SELECT * FROM nurv_v3_offline_grants WHERE grant_id = ? AND organization_id = ? AND device_id = ?",
        {grantId, envelope.organizationId(), envelope.deviceId()});
    // Besides zero or several rows, this refuses a command whose grant id is not a text, so the
    // later read of the id as a string cannot fail.
    if (grants.size() != 1 || !grantId.is_string())
        raisePilotProblem("rental_close_recovery_grant_missing",
                          "Persisted close has no exact stored grant provenance.");
    const Json& row = grants.front();
    provenanceChecked("rental_close_recovery_grant_invalid",
                      "Persisted close grant provenance failed integrity validation.", [&] {
                          // A row verified earlier in the same scan, secret
                          // included, gives the same grant again.
                          const bool known = verified && verified->row && *verified->row == row;
                          // A known row skips the hash, canonical form and column checks. Whole
                          // rows are compared, so a difference in any column leads back to the
                          // full verification.
                          const OfflineActorGrant grant = known ? verified->grant : verifiedGrantRow(row);
                          // This runs for a known row too, because the result depends on the
                          // envelope: two closes under one grant may differ in point, user or
                          // mode.
                          grantCoversClose(grant, envelope, grantId.get<std::string>());
                          if (!provenanceValue(row, "protected_secret").is_null()) {
                              if (!known) verifyProtectedGrantSecret(database, row);
                              // Remembered only after the row and its secret have both passed. A
                              // row whose secret was cleared never gets here, so it is verified
                              // anew for each close.
                              if (verified && !known) *verified = {row, grant};
                              return;
                          }
                          // Without a secret the grant passes only if the caller does not need one
                          // and the row records when it was cleared. A null secret with no
                          // clearing time fails in either case.
                          if (secretRequired || provenanceValue(row, "secret_cleared_at").is_null())
                              throw ProvenanceMismatch("Required grant secret is unavailable.");
                      });
}

}  // namespace nurv

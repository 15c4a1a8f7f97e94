/*
 * Answers whether a device holds an active stored close of a requested mode, and raises a coded
 * problem as soon as stored commands, receipts, shadows and overlays disagree. The scan first
 * rules out projections without a command, then takes each candidate command in delivery order
 * through recoverStoredClose. The asynchronous entry validates the ids and runs the scan through
 * the busy retry. RentalCloseRecoveryProbe translates a close mode into the two flags the scan
 * compares, and attachRentalCloseRecoveryProbes creates one probe for each mode whose recovery
 * switch is on.
 */
#include "commands/recovery/rental_close_recovery.h"

#include "commands/database/pilot_return_feed.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/delivery/command_delivery_records.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "commands/recovery/close_lifecycle.h"
#include "commands/recovery/close_provenance.h"
#include "commands/recovery/rental_close_staging_rules.h"
#include "commands/recovery/return_overlays.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/crypto/digests.h"
#include "core/json/value_coercion.h"

#include <optional>
#include <vector>

namespace nurv {

namespace {

// The command statuses of a close not yet definitively received.
bool isPendingLikeStatus(const std::string& status) {
    // These statuses keep a close active whatever its receipt says, and they make the grant's
    // secret mandatory.
    return status == "pending" || status == "in_flight" || status == "retry" || status == "pending_external";
}

// json_extract raises an error on malformed JSON, which would abort the whole query. The CASE
// yields NULL instead, so such a shadow does not match the contract. A query using this fragment
// must name the table `shadow`.
constexpr const char* kRecoveryCloseShadowContract =
    "CASE WHEN json_valid(shadow.payload_json) THEN json_extract(shadow.payload_json, '$.contract') END";

// Runs ahead of the candidate scan, which starts from command rows and so could not see a
// projection whose command is gone. The device id narrows the overlay query only; a shadow is
// satisfied by a command of its organization on any device.
void requireNoOrphanProjections(SqliteDatabase& db, const std::string& deviceId, const std::string& organizationId) {
    const std::optional<Json> overlay = db.queryOne(
        "SELECT 1 FROM nurv_v3_rental_close_return_overlays AS overlay "
        "WHERE overlay.organization_id = ? AND overlay.device_id = ? AND NOT EXISTS ("
        "SELECT 1 FROM nurv_v3_commands AS command WHERE command.operation_id = overlay.operation_id "
        "AND command.organization_id = overlay.organization_id AND command.device_id = overlay.device_id) LIMIT 1",
        {organizationId, deviceId});
    if (overlay)
        raisePilotProblem("rental_close_overlay_command_missing",
                          "Persisted close overlay has no exact command provenance.");
    const std::optional<Json> shadow =
        db.queryOne(std::string("SELECT 1 FROM nurv_v3_local_projection_shadow AS shadow "
                                "WHERE shadow.organization_id = ? AND shadow.entity_type = 'rentals' AND ") +
                        kRecoveryCloseShadowContract +
                        " = 'rental.close.v3' AND NOT EXISTS (SELECT 1 FROM nurv_v3_commands AS command "
                        "WHERE command.operation_id = shadow.source_operation_id "
                        "AND command.organization_id = shadow.organization_id) LIMIT 1",
                    {organizationId});
    if (shadow)
        raisePilotProblem("rental_close_shadow_command_missing",
                          "Persisted close shadow has no exact command provenance.");
}

// Selects by status, or by a leftover overlay or shadow, so a rejected close that still has an
// overlay is examined too. The inner SELECT exists so that the outer WHERE can use the two
// computed flags. A shadow counts when either the command's envelope or the shadow's own payload
// names the close contract. Commands of other contracts can be among the rows and are sorted out
// in recoverStoredClose.
std::vector<Json> recoveryCandidateRows(SqliteDatabase& db, const std::string& deviceId,
                                        const std::string& organizationId) {
    return db.query(
        std::string("SELECT * FROM (SELECT command.*, "
                    "EXISTS (SELECT 1 FROM nurv_v3_rental_close_return_overlays AS overlay "
                    "WHERE overlay.operation_id = command.operation_id "
                    "AND overlay.organization_id = command.organization_id "
                    "AND overlay.device_id = command.device_id) AS has_close_overlay, "
                    "EXISTS (SELECT 1 FROM nurv_v3_local_projection_shadow AS shadow "
                    "WHERE shadow.organization_id = command.organization_id AND shadow.entity_type = 'rentals' "
                    "AND shadow.source_operation_id = command.operation_id AND ("
                    "(CASE WHEN json_valid(command.envelope_json) "
                    "THEN json_extract(command.envelope_json, '$.contract') END) = 'rental.close.v3' OR ") +
            kRecoveryCloseShadowContract +
            " = 'rental.close.v3')) AS has_close_shadow "
            "FROM nurv_v3_commands AS command WHERE command.organization_id = ? AND command.device_id = ?) "
            "WHERE status IN ('pending', 'in_flight', 'retry', 'pending_external', 'applied', 'duplicate') "
            "OR has_close_overlay = 1 OR has_close_shadow = 1 ORDER BY delivery_order",
        {organizationId, deviceId});
}

// Builds the projection again from the envelope and demands the same canonical text, digest,
// revision and source operation. The lookup goes by entity and not by operation, so a shadow that
// another command has written for this rental is found and reported as a mismatch. A missing
// column reads as null and equals none of the expected values.
void requireExactPendingShadow(SqliteDatabase& db, const CommandEnvelope& envelope, const Json& row) {
    const LocalPendingProjection pending = localPendingProjectionOf(envelope);
    const std::string text = encodePilotCanonicalJson(pending.projection);
    const std::vector<Json> shadows = db.query(
        "SELECT * FROM nurv_v3_local_projection_shadow WHERE organization_id = ? AND entity_type = ? "
        "AND entity_id = ?",
        {row.at("organization_id"), pending.entityType, pending.entityId});
    const bool exact = shadows.size() == 1 &&
                       shadows.front().value("source_operation_id", Json()) == envelope.operationId() &&
                       shadows.front().value("revision", Json()) == pending.revision &&
                       shadows.front().value("payload_json", Json()) == text &&
                       shadows.front().value("payload_sha256", Json()) == sha256HexOfText(text);
    if (!exact)
        raisePilotProblem("rental_close_shadow_identity_mismatch",
                          "Staged close command and rental-level projection are not exact.");
}

// Searches by rental rather than by operation, so a shadow from any command on this rental raises
// the problem.
void requireNoShadow(SqliteDatabase& db, const CommandEnvelope& envelope) {
    const std::optional<Json> shadow = db.queryOne(
        "SELECT 1 FROM nurv_v3_local_projection_shadow WHERE organization_id = ? AND entity_type = 'rentals' "
        "AND entity_id = ?",
        {envelope.organizationId(), envelope.payload().at("rental_id")});
    if (shadow)
        raisePilotProblem("rental_close_shadow_lifecycle_mismatch",
                          "Accepted or reconciled close must not retain a rental shadow.");
}

[[noreturn]] void overlayIdentityMismatch(const char* message) {
    raisePilotProblem("rental_close_overlay_identity_mismatch", message);
}

void requireExactOverlays(SqliteDatabase& db, const CommandEnvelope& envelope, const Json& row) {
    const VerifiedCloseCommand verified{row, envelope};
    const std::vector<ReturnOverlay> overlays = loadReturnOverlays(
        db, envelope.deviceId(), envelope.operationId(), envelope.organizationId(), envelope.pointId(), &verified);
    const Json& items = envelope.payload().at("returned_items");
    const Json digest = row.at("envelope_sha256");
    // Each returned item has two overlays, one for the rental item and one for the bike: three
    // items need exactly six.
    if (overlays.size() != 2 * items.size())
        overlayIdentityMismatch("Return overlay does not exactly match the immutable close command.");
    // The digest ties each overlay to the envelope of this very command row.
    for (const ReturnOverlay& overlay : overlays)
        if (overlay.envelopeSha256 != digest)
            overlayIdentityMismatch("Return overlay does not exactly match the immutable close command.");
    // The total alone is not enough: with two items, four overlays could be split three to one.
    // Counting by item and by kind demands one of each for every item.
    for (const Json& item : items) {
        int itemOverlays = 0;
        int bikeOverlays = 0;
        for (const ReturnOverlay& overlay : overlays) {
            if (overlay.rentalItemId != item.at("rental_item_id") || overlay.bikeId != item.at("bike_id")) continue;
            (overlay.subject == NurvV3RentalCloseReturnOverlayKind::rentalItem ? itemOverlays : bikeOverlays) += 1;
        }
        if (itemOverlays != 1 || bikeOverlays != 1)
            overlayIdentityMismatch("Return overlay lacks an exact item and bike pair.");
    }
}

void requireNoOverlays(SqliteDatabase& db, const CommandEnvelope& envelope) {
    const std::optional<Json> overlay =
        db.queryOne("SELECT 1 FROM nurv_v3_rental_close_return_overlays WHERE organization_id = ? AND operation_id = ?",
                    {envelope.organizationId(), envelope.operationId()});
    if (overlay)
        raisePilotProblem("rental_close_overlay_lifecycle_mismatch",
                          "Terminal or synchronized close must not retain a return overlay.");
}

// What the caller asks about. The ids must match, or the scan raises a problem; the two flags only
// decide whether a close counts as the requested mode. Partial is false and false, final without
// deposit true and false, final with cash deposit return true and true.
struct RecoveryScope {
    std::string deviceId;
    std::string organizationId;
    std::string pointId;
    std::string userId;
    bool finalReturn = false;
    bool cashDepositReturn = false;
};

// Every check of one stored close; true when it is active and of the
// requested mode.
bool recoverStoredClose(SqliteDatabase& db, const ClientPilotDatabase& database, const RecoveryScope& scope,
                        const Json& row, VerifiedGrantRows& grants) {
    const std::optional<CommandEnvelope> envelope = readStoredCloseCommand(row);
    if (!envelope) {
        // A command that is no close is passed over, unless a close overlay or shadow hangs on it;
        // skipping it then would hide the contradiction.
        if (readRowInteger(row, "has_close_overlay") == 1 || readRowInteger(row, "has_close_shadow") == 1)
            raisePilotProblem("rental_close_recovery_command_invalid",
                              "Close recovery projection belongs to a non-close command.");
        return false;
    }
    checkStagedRentalClose(*envelope);
    const PilotCommandRecord record = readPilotCommandRow(row);
    // This has to be tested separately because the lifecycle reads a missing receipt as a close
    // that is still open. An applied command without one would then be expected to keep its shadow
    // and overlays.
    if (record.status == "applied" || record.status == "duplicate") {
        if (!db.queryOne("SELECT 1 FROM nurv_v3_receipt_events WHERE operation_id = ? LIMIT 1", {record.operationId}))
            raisePilotProblem("rental_close_recovery_receipt_missing",
                              "Accepted close recovery requires its durable receipt.");
    }
    const bool pendingLike = isPendingLikeStatus(record.status);
    // The envelope was read from this row, so its identity holds.
    const CloseLifecycleExpectation expected = storedCloseLifecycleExpectation(db, *envelope, row);
    // An applied close stays active while the feed is not yet reconciled, because its overlays are
    // still retained; once reconciled it is inactive. A pending status is enough by itself, even
    // if the latest receipt is a rejection.
    const bool active = pendingLike || expected.overlaysRetained;
    if (expected.shadowRetained) {
        requireExactPendingShadow(db, *envelope, row);
    } else {
        requireNoShadow(db, *envelope);
    }
    // Asked again: the answer must still hold where the overlays are read.
    const CloseLifecycleExpectation again = storedCloseLifecycleExpectation(db, *envelope, row);
    if (again.overlaysRetained) {
        requireExactOverlays(db, *envelope, row);
    } else if (again.overlaysReleased) {
        requireNoOverlays(db, *envelope);
    }
    // For an inactive close the check ends with its local projections. Its user, point, audit and
    // grant are not examined, so an old close of another user does not block the scan.
    if (!active) return false;
    // An active close of another point or user is a problem and not a plain "no", so it ends the
    // scan.
    if (envelope->pointId() != scope.pointId || envelope->actorUserId() != scope.userId)
        raisePilotProblem("rental_close_recovery_scope_mismatch",
                          "Persisted close does not match the authenticated point or user.");
    checkCloseRuntimeAudit(db, *envelope, row);
    // Only a pending-like close requires the grant's secret. An accepted one that merely waits for
    // reconciliation may have had it cleared.
    checkCloseGrantProvenance(db, database, *envelope, row, pendingLike, &grants);
    const bool finalScope = rentalCloseScopeOf(envelope->payload()) == NurvV3RentalCloseScope::finalReturn;
    // Presence of the member decides here, not its value.
    const bool deposit = findMember(envelope->payload(), "deposit_resolution") != nullptr;
    return finalScope == scope.finalReturn && deposit == scope.cashDepositReturn;
}

}  // namespace

// The first problem in any row leaves the function as an exception, so a returned answer, true or
// false, means that all candidate rows passed their checks.
bool scanRecoverableRentalCloses(SqliteDatabase& transaction, const ClientPilotDatabase& database,
                                 const std::string& deviceId, const std::string& organizationId,
                                 const std::string& pointId, const std::string& userId, bool finalReturn,
                                 bool cashDepositReturn) {
    requireNoOrphanProjections(transaction, deviceId, organizationId);
    const RecoveryScope scope{deviceId, organizationId, pointId, userId, finalReturn, cashDepositReturn};
    // In the loop the call stands to the left of `||`; with the operands swapped, a first match
    // would skip the checks of the rows after it.
    bool recoverable = false;
    // Lives for one scan only, so a later scan verifies the grant rows afresh.
    VerifiedGrantRows grants;
    // Every row is checked, also after a match.
    for (const Json& row : recoveryCandidateRows(transaction, deviceId, organizationId))
        recoverable = recoverStoredClose(transaction, database, scope, row, grants) || recoverable;
    return recoverable;
}

// The texts are taken by value because the coroutine can suspend, and references to a caller's
// strings might not last that long. The database is held as a plain pointer, so it must outlive
// the task.
QCoro::Task<bool> hasRecoverableRentalClose(ClientPilotDatabase* database, std::string deviceId,
                                            std::string organizationId, std::string pointId, std::string userId,
                                            bool finalReturn, bool cashDepositReturn) {
    // The ids are validated before the database is opened, and the scan then uses the returned
    // texts instead of the arguments.
    const std::string organization = requireCanonicalUuid(Json(organizationId), "organizationId");
    const std::string device = requireCanonicalUuid(Json(deviceId), "deviceId");
    const std::string point = requireCanonicalUuid(Json(pointId), "pointId");
    const std::string user = requireCanonicalUuid(Json(userId), "userId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    // The lambda holds its own copies and the scan builds its state from scratch, so a repeated
    // run after a busy database carries nothing over from the run before.
    auto scan = [database, device, organization, point, user, finalReturn, cashDepositReturn](SqliteDatabase& db) {
        return scanRecoverableRentalCloses(db, *database, device, organization, point, user, finalReturn,
                                           cashDepositReturn);
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), scan);
}

QCoro::Task<bool> RentalCloseRecoveryProbe::hasRecoverableRentalClose(RentalCloseRecoveryQuestion question) {
    // Every mode except partial is a final return, and only one of the final modes has the deposit
    // flag: finalPreserveNoDeposit gives true and false.
    const bool finalReturn = mode_ != V3RentalCloseMode::partialPreserve;
    const bool cashDepositReturn = mode_ == V3RentalCloseMode::finalPreserveCashDepositReturn;
    // The qualifier is needed because the member function of the same name hides the free
    // function.
    co_return co_await nurv::hasRecoverableRentalClose(database_, std::move(question.deviceId),
                                                       std::move(question.organizationId), std::move(question.pointId),
                                                       std::move(question.actorUserId), finalReturn, cashDepositReturn);
}

// The database and the switches in `parts` must be filled in beforehand, since both are read
// during this call. A mode whose recovery switch is off gets an empty pointer, which also replaces
// a probe set earlier.
void attachRentalCloseRecoveryProbes(V3CommandTransportParts& parts) {
    const auto probeOf = [&parts](bool recovery, V3RentalCloseMode mode) {
        // The empty pointer is spelled out with its type because both branches of the conditional
        // need a common one.
        return recovery ? std::make_shared<RentalCloseRecoveryProbe>(parts.database, mode)
                        : std::shared_ptr<RentalCloseRecoveryProbe>();
    };
    parts.partialPreserveRecovery =
        probeOf(parts.switches.partialPreserve.recovery, V3RentalCloseMode::partialPreserve);
    parts.finalPreserveNoDepositRecovery =
        probeOf(parts.switches.finalPreserveNoDeposit.recovery, V3RentalCloseMode::finalPreserveNoDeposit);
    parts.finalPreserveCashDepositReturnRecovery = probeOf(parts.switches.finalPreserveCashDepositReturn.recovery,
                                                           V3RentalCloseMode::finalPreserveCashDepositReturn);
}

}  // namespace nurv

#include "commands/claims/command_transitions.h"

#include "commands/database/pilot_write_retry.h"
#include "commands/delivery/delivery_decisions.h"
#include "commands/fields/pilot_problem.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/json/contract_timestamps.h"

#include <utility>

namespace nurv {

std::optional<Json> readCommandRow(SqliteDatabase& transaction, const std::string& operationId) {
    return transaction.queryOne("SELECT * FROM nurv_v3_commands WHERE operation_id = ?", {operationId});
}

void requireExactDeliveryClaim(SqliteDatabase& transaction, const CommandDeliveryClaim& claim,
                               const std::string& message, const Instant& now) {
    const std::optional<Json> row = readCommandRow(transaction, claim.record.operationId);
    if (!row) raisePilotProblem("command_lease_mismatch", message);
    requireDeliveryClaimCurrent(*row, claim, message, now);
}

QCoro::Task<void> moveClaimedCommandToAttention(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                                std::string errorCode) {
    requireCanonicalUuid(Json(claim.record.operationId), "claimed.command.operationId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const Instant now = database->now();
    const std::string code = sanitizeDeliveryErrorCode(errorCode);
    auto attention = [&](SqliteDatabase& db) {
        requireExactDeliveryClaim(db, claim, "Local attention transition requires the exact delivery claim.", now);
        db.execute(
            "UPDATE nurv_v3_commands SET status = 'attention', next_delivery_action = 'none', lease_token = NULL, "
            "lease_started_at = NULL, lease_expires_at = NULL, next_retry_at = NULL, last_error_code = ?, "
            "updated_at = ? WHERE operation_id = ?",
            {code, formatUtcIsoTimestamp(now), claim.record.operationId});
    };
    co_await retrySqliteWriteOnBusy(connection, &database->clock(), attention);
}

QCoro::Task<void> moveClaimedCommandToProbe(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                            std::string errorCode, Instant nextProbeAt) {
    requireCanonicalUuid(Json(claim.record.operationId), "claimed.command.operationId");
    if (nextProbeAt.toUtc() < database->now()) {
        throw ArgumentError("Invalid argument (nextProbeAt): " + formatUtcIsoTimestamp(nextProbeAt) +
                            " must not be before now");
    }
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const Instant now = database->now();
    const std::string code = sanitizeDeliveryErrorCode(errorCode);
    auto probe = [&](SqliteDatabase& db) {
        requireExactDeliveryClaim(db, claim, "Probe-required transition requires the exact delivery claim.", now);
        db.execute(
            "UPDATE nurv_v3_commands SET status = 'pending_external', next_delivery_action = 'probe', "
            "lease_token = NULL, lease_started_at = NULL, lease_expires_at = NULL, next_retry_at = ?, "
            "last_error_code = ?, updated_at = ? WHERE operation_id = ?",
            {formatUtcIsoTimestamp(nextProbeAt.toUtc()), code, formatUtcIsoTimestamp(now), claim.record.operationId});
    };
    co_await retrySqliteWriteOnBusy(connection, &database->clock(), probe);
}

}  // namespace nurv

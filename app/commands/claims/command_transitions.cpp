/*
 * Each public transition here ends a held claim with a single UPDATE of the command's row. They
 * differ only in the column assignments and bound values they build, and transitionClaimedCommand
 * runs them all: it opens the database, fixes one instant, and inside a retried write transaction
 * checks the claim before it touches the row. A failed check throws, so the UPDATE is never
 * reached. Each transition sets the three lease columns to NULL, so the claim cannot be used for a
 * second transition.
 */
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

// Call this inside the transaction that also performs the write. Run separately, another worker
// could take the row between the check and the update.
void requireExactDeliveryClaim(SqliteDatabase& transaction, const CommandDeliveryClaim& claim,
                               const std::string& message, const Instant& now) {
    const std::optional<Json> row = readCommandRow(transaction, claim.record.operationId);
    if (!row) raisePilotProblem("command_lease_mismatch", message);
    requireDeliveryClaimCurrent(*row, claim, message, now);
}

namespace {

// Proves the exact claim and updates the row: `assignments` with `values`
// bound in order, then updated_at = now; one write transaction.
QCoro::Task<void> transitionClaimedCommand(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                           std::string message, std::string assignments, SqlParams values) {
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    // One instant serves both the lease check and updated_at. It is read before the retry loop, so
    // a rerun after a busy database judges the lease at this same instant.
    const Instant now = database->now();
    // Placeholders are positional: the caller's values fill the ones in `assignments`, then come
    // updated_at and operation_id. Swapping these two pushes would bind the id as a time.
    values.push_back(formatUtcIsoTimestamp(now));
    values.push_back(claim.record.operationId);
    const std::string sql = "UPDATE nurv_v3_commands SET " + assignments + ", updated_at = ? WHERE operation_id = ?";
    // The lambda captures by reference and may run more than once, so it must not move from or
    // change what it captures. The references stay valid because this coroutine awaits the retry
    // to its end.
    auto transition = [&](SqliteDatabase& db) {
        requireExactDeliveryClaim(db, claim, message, now);
        db.execute(sql, values);
    };
    co_await retrySqliteWriteOnBusy(connection, &database->clock(), transition);
}

}  // namespace

QCoro::Task<void> moveClaimedCommandToAttention(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                                std::string errorCode) {
    requireCanonicalUuid(Json(claim.record.operationId), "claimed.command.operationId");
    std::string message = "Local attention transition requires the exact delivery claim.";
    std::string assignments =
        "status = 'attention', next_delivery_action = 'none', lease_token = NULL, lease_started_at = NULL, "
        "lease_expires_at = NULL, next_retry_at = NULL, last_error_code = ?";
    SqlParams values = {sanitizeDeliveryErrorCode(errorCode)};
    co_await transitionClaimedCommand(database, std::move(claim), std::move(message), std::move(assignments),
                                      std::move(values));
}

QCoro::Task<void> moveClaimedCommandToProbe(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                            std::string errorCode, Instant nextProbeAt) {
    requireCanonicalUuid(Json(claim.record.operationId), "claimed.command.operationId");
    // A time equal to now passes; only an earlier one is refused. The check comes before the
    // database is opened.
    if (nextProbeAt.toUtc() < database->now()) {
        throw ArgumentError("Invalid argument (nextProbeAt): " + formatUtcIsoTimestamp(nextProbeAt) +
                            " must not be before now");
    }
    std::string message = "Probe-required transition requires the exact delivery claim.";
    std::string assignments =
        "status = 'pending_external', next_delivery_action = 'probe', lease_token = NULL, lease_started_at = NULL, "
        "lease_expires_at = NULL, next_retry_at = ?, last_error_code = ?";
    // The order follows the two placeholders above: next_retry_at first, then last_error_code.
    SqlParams values = {formatUtcIsoTimestamp(nextProbeAt.toUtc()), sanitizeDeliveryErrorCode(errorCode)};
    co_await transitionClaimedCommand(database, std::move(claim), std::move(message), std::move(assignments),
                                      std::move(values));
}

QCoro::Task<void> releaseClaimedCommandUnattempted(ClientPilotDatabase* database, CommandDeliveryClaim claim,
                                                   PilotCommandRecord candidate) {
    requireCanonicalUuid(Json(claim.record.operationId), "claimed.command.operationId");
    std::string message = "Claim release requires the exact delivery claim.";
    std::string assignments =
        "status = ?, attempt_count = ?, next_retry_at = ?, lease_token = NULL, lease_started_at = NULL, "
        "lease_expires_at = NULL";
    // An in_flight row is due only through its lease expiry, and this update sets that to NULL.
    // Keeping the status would leave a row that never becomes due again, so it goes back as retry.
    const std::string status = candidate.status == "in_flight" ? std::string("retry") : candidate.status;
    // These are the values from before the claim. If the candidate had attempt_count 3, the claim
    // stored 4 and this puts 3 back. An absent retry time is bound as NULL, which makes a retry
    // row due at once.
    SqlParams values = {status, candidate.attemptCount,
                        candidate.nextRetryAt ? Json(formatUtcIsoTimestamp(candidate.nextRetryAt->toUtc())) : Json()};
    co_await transitionClaimedCommand(database, std::move(claim), std::move(message), std::move(assignments),
                                      std::move(values));
}

}  // namespace nurv

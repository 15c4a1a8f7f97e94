/*
 * Selects the due commands of one device and turns a selected record into a leased claim.
 * Selection holds no lock, so a claim repeats the due condition and compares the identity columns
 * of the record it was given, first in a SELECT and again in the UPDATE. Both statements are built
 * from the same two SQL fragments, whose parameter numbers must line up with the value lists. The
 * new delivery order comes from a counter row per organization and device, advanced in the same
 * transaction as the command.
 */
#include "commands/claims/delivery_claims.h"

#include "commands/database/pilot_write_retry.h"
#include "commands/fields/pilot_problem.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// The due condition at the instant bound to ?<n>.
std::string claimDueAt(int parameter) {
    // A numbered parameter may appear several times in a statement and is bound once, so both
    // comparisons below use the same instant.
    const std::string now = "julianday(?" + std::to_string(parameter) + ")";
    // Both bounds are inclusive: a retry time or lease expiry exactly equal to now is due. An
    // in_flight row without a lease expiry is not due, because a comparison with NULL is never
    // true.
    return "((status IN ('pending', 'retry', 'pending_external') AND (next_retry_at IS NULL OR "
           "julianday(next_retry_at) "
           "<= " +
           now + ")) OR (status = 'in_flight' AND julianday(lease_expires_at) <= " + now + "))";
}

bool claimIsLowerHexDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An absent time becomes a null value, which the identity clause can match against a NULL column.
Json claimOptionalTime(const std::optional<Instant>& time) {
    return time ? Json(formatUtcIsoTimestamp(*time)) : Json();
}

// Guards against a record that belongs to another device or organization, or that was not filled
// from a stored row. It throws before the database is opened. The ids passed in must already be in
// canonical form, since they are compared as plain text.
void requireClaimCandidate(const PilotCommandRecord& candidate, const std::string& deviceId,
                           const std::string& organizationId) {
    requireCanonicalUuid(Json(candidate.operationId), "candidate.operationId");
    requireCanonicalUuid(Json(candidate.offlineActorGrantId), "candidate.offlineActorGrantId");
    // Sequence and order start at 1, while an attempt count of 0 is valid for a command never
    // tried.
    const bool valid = candidate.organizationId == organizationId && candidate.deviceId == deviceId &&
                       claimIsLowerHexDigest(candidate.envelopeSha256) && candidate.localSequence > 0 &&
                       candidate.deliveryOrder > 0 && candidate.attemptCount >= 0;
    if (!valid) {
        throw ArgumentError("Invalid argument (candidate): command " + candidate.operationId +
                            " is not a claimable stored command of this device");
    }
}

// The candidate's identity columns, bound from ?<first> on in the order of
// claimIdentityClause.
SqlParams claimIdentityParams(const PilotCommandRecord& candidate) {
    // updated_at is compared as text in the clause, so the formatter must give back exactly the
    // text stored in the row. Including updated_at and attempt_count makes a row that was claimed
    // or changed since selection stop matching.
    return {candidate.operationId,
            candidate.offlineActorGrantId,
            candidate.envelopeSha256,
            candidate.localSequence,
            candidate.attemptCount,
            candidate.status,
            candidate.nextDeliveryAction,
            formatUtcIsoTimestamp(candidate.updatedAt),
            claimOptionalTime(candidate.nextRetryAt)};
}

// Nine consecutive parameters are used: a first of 5 gives ?5 to ?13, a first of 9 gives ?9 to
// ?17. next_retry_at is compared with IS because `= NULL` would never match a row that has no
// retry time.
std::string claimIdentityClause(int first) {
    const auto p = [first](int offset) { return "?" + std::to_string(first + offset); };
    return "operation_id = " + p(0) + " AND offline_actor_grant_id = " + p(1) + " AND envelope_sha256 = " + p(2) +
           " AND local_sequence = " + p(3) + " AND attempt_count = " + p(4) + " AND status = " + p(5) +
           " AND next_delivery_action = " + p(6) + " AND updated_at = " + p(7) + " AND next_retry_at IS " + p(8);
}

}  // namespace

// Seeds the counter if needed, reads it, then advances it only if it still holds the value read.
// With a highest stored order of 7 and no counter row, the row is made with 8, the call returns 8
// and 9 is left for the next one. Every failure throws, so the caller's transaction must roll back
// on an exception.
std::int64_t allocateDeliveryOrder(SqliteDatabase& transaction, const std::string& deviceId,
                                   const std::string& organizationId, const Instant& now) {
    const std::string at = formatUtcIsoTimestamp(now);
    // An aggregate without GROUP BY yields one row even when no command matches, and COALESCE then
    // makes the first order 1. If the counter row already exists, the insert is ignored and its
    // value stays.
    transaction.execute(
        "INSERT OR IGNORE INTO nurv_v3_delivery_sequence_state (organization_id, device_id, next_order, updated_at) "
        "SELECT ?1, ?2, COALESCE(MAX(delivery_order), 0) + 1, ?3 FROM nurv_v3_commands "
        "WHERE organization_id = ?1 AND device_id = ?2",
        {organizationId, deviceId, at});
    const std::optional<Json> row = transaction.queryOne(
        "SELECT next_order FROM nurv_v3_delivery_sequence_state WHERE organization_id = ? AND device_id = ?",
        {organizationId, deviceId});
    if (!row)
        raisePilotProblem("delivery_sequence_state_missing",
                          "Delivery-order allocator state could not be initialized.");
    // SQLite columns can hold values of other types, so the type is checked before the value is
    // read as an integer.
    const Json& value = row->at("next_order");
    if (!value.is_number_integer() || value.get<std::int64_t>() < 1)
        raisePilotProblem("delivery_sequence_state_invalid", "Delivery-order allocator state is invalid.");
    const std::int64_t next = value.get<std::int64_t>();
    const int advanced = transaction.execute(
        "UPDATE nurv_v3_delivery_sequence_state SET next_order = ?, updated_at = ? "
        "WHERE organization_id = ? AND device_id = ? AND next_order = ?",
        {next + 1, at, organizationId, deviceId, next});
    if (advanced != 1)
        raisePilotProblem("delivery_sequence_allocation_conflict", "Delivery order could not be allocated atomically.");
    return next;
}

QCoro::Task<std::vector<PilotCommandRecord>> selectDeliveryCandidates(ClientPilotDatabase* database,
                                                                      std::string deviceId,
                                                                      std::string organizationId) {
    const std::string organization = requireCanonicalUuid(Json(organizationId), "organizationId");
    const std::string device = requireCanonicalUuid(Json(deviceId), "deviceId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const std::string now = formatUtcIsoTimestamp(database->now());
    std::vector<PilotCommandRecord> candidates;
    // Only the limit, a compile-time constant, and the fixed due condition are joined into the
    // text; ids and time are bound. The result is a snapshot that may be stale by the time a
    // record is claimed.
    connection->forEachRow("SELECT * FROM nurv_v3_commands WHERE organization_id = ?1 AND device_id = ?2 AND " +
                               claimDueAt(3) + " ORDER BY delivery_order ASC LIMIT " +
                               std::to_string(kDeliveryCandidateLimit),
                           {organization, device, now},
                           [&candidates](const Json& row) { candidates.push_back(readPilotCommandRow(row)); });
    co_return candidates;
}

// The lookup, the order allocation, the update and the final read share one transaction. An empty
// result means that the row no longer matches; a conflict found after the lookup throws instead.
QCoro::Task<std::optional<CommandDeliveryClaim>> claimDeliveryCandidate(ClientPilotDatabase* database,
                                                                        PilotCommandRecord candidate,
                                                                        std::string deviceId,
                                                                        std::string organizationId) {
    const std::string organization = requireCanonicalUuid(Json(organizationId), "organizationId");
    const std::string device = requireCanonicalUuid(Json(deviceId), "deviceId");
    requireClaimCandidate(candidate, device, organization);
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    // Taken once, before any retry, so the due check, the lease start and the lease end rest on
    // the same instant. A claim made at 10:00:00 expires at 10:02:00 even if the write had to
    // wait.
    const Instant claimedAt = database->now();
    const Instant expiresAt = claimedAt + kDeliveryLeaseDuration;
    const std::string at = formatUtcIsoTimestamp(claimedAt);
    const std::string expires = formatUtcIsoTimestamp(expiresAt);
    const RandomSource& random = database->random();

    auto claim = [&](SqliteDatabase& db) -> std::optional<CommandDeliveryClaim> {
        // Four values for ?1 to ?4, followed by the nine identity values for ?5 to ?13.
        SqlParams reselect = {organization, device, at, candidate.deliveryOrder};
        const SqlParams identity = claimIdentityParams(candidate);
        reselect.insert(reselect.end(), identity.begin(), identity.end());
        const std::optional<Json> current = db.queryOne(
            "SELECT delivery_order FROM nurv_v3_commands WHERE organization_id = ?1 AND device_id = ?2 AND " +
                claimDueAt(3) + " AND delivery_order = ?4 AND " + claimIdentityClause(5) +
                " ORDER BY delivery_order LIMIT 1",
            reselect);
        // Leaving here, before the allocator is called, means a lost candidate uses up no delivery
        // order.
        if (!current) return std::nullopt;
        const std::int64_t order = current->at("delivery_order").get<std::int64_t>();
        // The fresh order is above those already handed out, so the command goes behind the
        // others. With a candidate at 3 and a counter at 10, the row moves to 10 and the counter
        // to 11.
        const std::int64_t next = allocateDeliveryOrder(db, device, organization, claimedAt);
        const std::string token = generateLeaseToken(random);
        // These eight values fill ?1 to ?8, so the identity values start at ?9. Adding a value
        // here means renumbering the clause below.
        SqlParams update = {next, token, at, expires, candidate.attemptCount + 1, organization, device, order};
        update.insert(update.end(), identity.begin(), identity.end());
        // SQLite evaluates WHERE on the row as it was before the assignments, so the old status,
        // order and updated_at still match here. ?3 is both the due instant and the start of the
        // lease.
        const int changed = db.execute(
            "UPDATE nurv_v3_commands SET status = 'in_flight', attempt_count = ?5, delivery_order = ?1, "
            "lease_token = ?2, lease_started_at = ?3, lease_expires_at = ?4, next_retry_at = NULL, "
            "last_attempt_at = ?3, updated_at = ?3 WHERE organization_id = ?6 AND device_id = ?7 AND "
            "delivery_order = ?8 AND " +
                claimIdentityClause(9) + " AND " + claimDueAt(3),
            update);
        if (changed != 1) {
            raisePilotProblem("command_claim_cas_failed",
                              "Selected command generation changed inside the claim transaction.");
        }
        // The row is read again so that the claim carries the values just written, such as
        // in_flight and the raised attempt count, rather than those of the candidate.
        const std::optional<Json> stored =
            db.queryOne("SELECT * FROM nurv_v3_commands WHERE operation_id = ?", {candidate.operationId});
        if (!stored) {
            raisePilotProblem("command_claim_cas_failed",
                              "Selected command generation changed inside the claim transaction.");
        }
        CommandDeliveryClaim result;
        result.record = readPilotCommandRow(*stored);
        result.leaseToken = token;
        result.leaseExpiresAt = expiresAt.toUtc();
        // The update leaves next_delivery_action alone, so a command sent back for a probe still
        // says so here.
        result.probe = result.record.nextDeliveryAction == "probe";
        return result;
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), claim);
}

}  // namespace nurv

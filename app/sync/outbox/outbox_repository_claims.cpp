// The delivery state machine: claims under leases, releases with back-off,
// lease recovery, the end of a send and the receipt probe claims.

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/value_coercion.h"
#include "sync/outbox/named_argument_error.h"
#include "sync/outbox/outbox_hold_rules.h"
#include "sync/outbox/outbox_identity.h"
#include "sync/outbox/outbox_lease_owner.h"
#include "sync/outbox/outbox_payload_hash.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_retry_delay.h"
#include "sync/outbox/outbox_status.h"
#include "sync/outbox/outbox_time.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// How long a send or a probe may stay unanswered before a later claim takes the event back. Both
// kinds of claim use it.
constexpr auto kLease = std::chrono::seconds(120);
// The attempt count of an event outside a recovery cycle stops here, while retry_count goes on
// growing and sets the delay.
constexpr std::int64_t kFirstSendAttemptCap = 7;

// The text must be a valid ISO 8601 time, as the result is used unchecked. Callers pass outbox
// time texts or a stored first_sent_at.
Instant parseOutboxTime(const std::string& text) { return *Instant::parseIso8601(text); }

// The earliest local sequence of the rows the query names, if any.
std::optional<std::int64_t> earliestSequence(SqliteDatabase& executor, const std::string& sql,
                                             const SqlParams& params) {
    // MIN over no rows yields NULL, which must stay "none": turned into 0 it would look like a
    // sequence that precedes the whole queue.
    const Json value = executor.queryValue(sql, params);
    if (value.is_null()) return std::nullopt;
    return coerceToIntegerOrZero(value);
}

// Strictly before, so an event never waits for itself: 5 is before 8, but 8 is not before 8. No
// earlier sequence means nothing to wait for.
bool isBefore(const std::optional<std::int64_t>& earlier, std::int64_t sequence) {
    return earlier && *earlier < sequence;
}

}  // namespace

std::shared_ptr<SqliteDatabase> OutboxRepository::openWithSchema() {
    std::shared_ptr<SqliteDatabase> db = database_.open();
    // The weak pointer notices a replaced connection without keeping the old one open. It is set
    // only after the schema step returned, so a step that throws is tried again on the next call.
    if (schemaPreparedFor_.lock() != db) {
        ensureOutboxSchema(*db);
        schemaPreparedFor_ = db;
    }
    return db;
}

// Splits the expired sends by recovery_cycle_count: an exact retry returns to DeadLetter, a first
// send to Pending with a delay. Expiry is compared as text, so the stored times and `now` must
// share the format of outboxTimeText. A lease ending exactly at `now` has expired.
void OutboxRepository::recoverExpiredOutboxLeases(SqliteDatabase& executor, const std::string& now) {
    executor.execute(
        "UPDATE next_outbox_events SET status = 'DeadLetter', updated_at = ?, lease_expires_at = NULL, "
        "next_attempt_at = NULL, failure_class = 'exact_retry_failed', recovery_last_error = 'exact retry send lease "
        "expired' WHERE status = 'Sending' AND recovery_cycle_count > 0 AND lease_expires_at IS NOT NULL AND "
        "lease_expires_at <= ?",
        {now, now});
    const std::vector<Json> expired = executor.query(
        "SELECT event_id, attempt_count, retry_count FROM next_outbox_events WHERE status = 'Sending' AND "
        "lease_expires_at IS NOT NULL AND lease_expires_at <= ? AND recovery_cycle_count = 0",
        {now});
    const Instant nowInstant = parseOutboxTime(now);
    for (const Json& row : expired) {
        const std::string eventId = memberText(row, "event_id").value_or("");
        // The attempt was already counted when the event was claimed, so it is only capped here
        // and not raised again.
        const std::int64_t attempts = std::min(readRowInteger(row, "attempt_count"), kFirstSendAttemptCap);
        // The delay depends on the event id and its retry count, so it is worked out row by row
        // instead of in one update.
        const std::string due =
            outboxTimeText(nowInstant + outboxRetryDelay(eventId, readRowInteger(row, "retry_count")));
        executor.execute(
            "UPDATE next_outbox_events SET status = 'Pending', updated_at = ?, attempt_count = ?, lease_expires_at = "
            "NULL, next_attempt_at = ?, failure_class = 'send_lease_expired', last_error = 'send lease expired; "
            "retrying immutable event' WHERE event_id = ? AND status = 'Sending' AND lease_expires_at IS NOT NULL AND "
            "lease_expires_at <= ? AND recovery_cycle_count = 0",
            {now, attempts, due, eventId, now});
    }
}

// Created on first use in a folder beside the database file. An instance given through
// setLeaseOwners beforehand is used instead.
OutboxLeaseOwners& OutboxRepository::leaseOwners() {
    if (!leaseOwners_) {
        leaseOwners_ = processOutboxLeaseOwners(database_.expectedFilePath().parent_path() / "outbox_lease_owners");
    }
    return *leaseOwners_;
}

// Must run before the two expiry recoveries in the same transaction, because part of its work is
// only prepared here. A probe of an ended process whose lease runs to T+90 gets T as its end, and
// recoverExpiredReceiptProbes, called with the same T, then finds T <= T and returns it to
// DeadLetter.
void OutboxRepository::recoverLeasesOfEndedOwners(SqliteDatabase& executor, const std::string& now) {
    OutboxLeaseOwners& owners = leaseOwners();
    const std::string self = owners.self();
    std::vector<std::string> ended;
    // The owners are gathered before any update, so the table is not changed while it is being
    // read, and each owner's process is looked up once however many events it holds. This
    // process's own leases are left out of the query.
    executor.forEachRow(
        "SELECT DISTINCT lease_owner FROM next_outbox_events WHERE status IN ('Sending', 'ReceiptProbeInFlight') AND "
        "lease_owner IS NOT NULL AND lease_owner <> ?",
        {self}, [&](const Json& row) {
            const std::string owner = memberText(row, "lease_owner").value_or("");
            if (!owner.empty() && !owners.isAlive(owner)) ended.push_back(owner);
        });
    for (const std::string& owner : ended) {
        // First sends come back due at once; exact retries and probes end as
        // their expiry ends them (recoverExpiredOutboxLeases, ...Probes).
        executor.execute(
            "UPDATE next_outbox_events SET status = 'Pending', updated_at = ?, attempt_count = MIN(attempt_count, ?), "
            "lease_expires_at = NULL, lease_owner = NULL, next_attempt_at = NULL, failure_class = "
            "'send_lease_expired', "
            "last_error = 'sending process ended; retrying immutable event' WHERE status = 'Sending' AND "
            "recovery_cycle_count = 0 AND lease_owner = ?",
            {now, kFirstSendAttemptCap, owner});
        // The first sends of this owner have just lost their lease_owner, so what still matches is
        // its exact retries and probes.
        executor.execute(
            "UPDATE next_outbox_events SET lease_expires_at = ? WHERE status IN ('Sending', 'ReceiptProbeInFlight') "
            "AND "
            "lease_owner = ?",
            {now, owner});
    }
}

// The probe gave no answer, so the event becomes a dead letter again and can be claimed for
// another probe. Its recovery_cycle_count keeps the raise from the claim, and last_error still
// tells why the send failed.
void OutboxRepository::recoverExpiredReceiptProbes(SqliteDatabase& executor, const std::string& now) {
    executor.execute(
        "UPDATE next_outbox_events SET status = 'DeadLetter', updated_at = ?, lease_expires_at = NULL, "
        "recovery_last_error = 'receipt probe lease expired' WHERE status = 'ReceiptProbeInFlight' AND "
        "lease_expires_at IS NOT NULL AND lease_expires_at <= ?",
        {now, now});
}

// Finds the point in the local order behind which claimOutboxBatch lets nothing through but
// kReadOrPull events. ReceiptVerifiedAbsent both holds and can be claimed: since isBefore is
// strict, the earliest such event is not held by its own sequence, while those after it wait until
// it is delivered.
std::optional<std::int64_t> OutboxRepository::earliestHoldingSequence(SqliteDatabase& executor) {
    const std::optional<std::int64_t> row = earliestSequence(
        executor,
        "SELECT MIN(local_sequence) FROM next_outbox_events WHERE status IN ('DeadLetter', 'ReceiptProbeInFlight', "
        "'RejectedPendingReconcile', 'ReceiptVerifiedAbsent', 'ReceiptIdentityMismatch') OR (status = 'Sending' AND "
        "recovery_cycle_count > 0)",
        {});
    // An open reconciliation task holds the queue at its event whatever the event's own status is.
    const std::optional<std::int64_t> task = earliestSequence(
        executor,
        "SELECT MIN(o.local_sequence) FROM next_reconciliation_tasks t JOIN next_outbox_events o ON o.event_id = "
        "t.event_id WHERE t.state IN ('PendingSnapshot', 'SnapshotInFlight', 'Blocked')",
        {});
    // With only one of the two present that one counts; with row 12 and task 9 the queue is held
    // from 9 on.
    if (!row) return task;
    if (!task) return row;
    return std::min(*row, *task);
}

// Recovery, selection and lease are one transaction, so a failure part way leaves no event in
// Sending without a caller that knows of it. A limit below 1 claims nothing, though the lease
// recoveries still run.
std::vector<OutboxEventRecord> OutboxRepository::claimOutboxBatch(bool ignoreSchedule, int limit,
                                                                  const std::string& newBusinessSubmitTransport) {
    if (newBusinessSubmitTransport != outbox::kLegacySync && newBusinessSubmitTransport != outbox::kOperationsV1) {
        throw NamedArgumentError("newBusinessSubmitTransport", "unsupported submit transport",
                                 newBusinessSubmitTransport);
    }
    // One reading of the clock serves due times, lease recovery and the new lease end, so they
    // cannot disagree within a claim.
    const Instant nowInstant = clock_.now();
    const std::string now = outboxTimeText(nowInstant);
    const std::string leaseEnd = outboxTimeText(nowInstant + kLease);
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    const std::string owner = leaseOwners().self();
    return db->transaction([&] {
        // Ended owners come first, since the next two calls finish the leases it marks as run out.
        // All three must precede the two queries below, which would otherwise see sends that are
        // no longer in flight and miss dead letters that now hold the queue.
        recoverLeasesOfEndedOwners(*db, now);
        recoverExpiredOutboxLeases(*db, now);
        recoverExpiredReceiptProbes(*db, now);
        // The local order, whole: the claim takes the due events from the
        // front of the queue and stops at the first one that must wait (not
        // due, a second event of an entity already claimed, behind an
        // earlier first send in flight or an earlier holding event), since
        // everything after it waits too.
        const std::optional<std::int64_t> inFlightFrom = earliestSequence(
            *db,
            "SELECT MIN(local_sequence) FROM next_outbox_events WHERE status = 'Sending' AND recovery_cycle_count = 0",
            {});
        const std::optional<std::int64_t> holdingFrom = earliestHoldingSequence(*db);

        std::vector<OutboxEventRecord> claimed;
        // Candidates are read a page at a time in local order, so that a batch
        // reads only as far as it claims; a claimed row leaves the candidates.
        const std::int64_t pageSize = std::max(limit, 1) * 2;
        Json afterSequence;  // null before the first page; local_sequence is unique
        bool blocked = false;
        // A page that is not full means the end of the queue: with a limit of 10 a page is 20
        // rows, so 7 rows end the loop after this pass.
        for (bool more = true; more && !blocked && static_cast<int>(claimed.size()) < limit;) {
            std::vector<Json> candidates;
            // The page is copied before any row is claimed, so the updates below do not change the
            // table under a running read.
            db->forEachRow(
                "SELECT * FROM next_outbox_events WHERE status IN ('Pending', 'ReceiptVerifiedAbsent') AND (?1 IS "
                "NULL OR local_sequence > ?1) ORDER BY local_sequence ASC LIMIT ?2",
                {afterSequence, pageSize}, [&](const Json& row) { candidates.push_back(row); });
            more = static_cast<std::int64_t>(candidates.size()) == pageSize;
            for (const Json& row : candidates) {
                afterSequence = row.value("local_sequence", Json());
                if (static_cast<int>(claimed.size()) >= limit) break;
                OutboxEventRecord event = outboxEventFromRow(row);
                const std::optional<std::string> dueText = memberText(row, "next_attempt_at");
                // Compared as text in the common outbox time format; an event due exactly now is
                // taken. ignoreSchedule lifts only this wait, not the holds or the order.
                const bool notDue = !ignoreSchedule && dueText && *dueText > now;
                // Two events of one entity never travel in one claim: when
                // the server failed the earlier one and applied the later,
                // the retry of the earlier would overwrite the newer edit.
                const bool held =
                    event.entity_type != outbox::kReadOrPull && isBefore(holdingFrom, event.local_sequence);
                // inFlightFrom was read before this claim, so the events claimed here do not block
                // one another by it; only hasEarlierEventOfEntity looks at them. A kReadOrPull
                // event passes a holding event but still waits behind a first send in flight.
                if (notDue || held || isBefore(inFlightFrom, event.local_sequence) ||
                    hasEarlierEventOfEntity(claimed, event)) {
                    blocked = true;
                    break;
                }
                // Kept before the record is changed to Sending, as the guard of the update must
                // name the status the row has now: Pending or ReceiptVerifiedAbsent.
                const std::string expected = event.status;
                // A first send at 7 attempts stays at 7; in a recovery cycle the same claim makes
                // it 8.
                const std::int64_t attempts = event.recovery_cycle_count == 0
                                                  ? std::min(event.attempt_count + 1, kFirstSendAttemptCap)
                                                  : event.attempt_count + 1;
                // Not capped. planRelease reads this raised value back to work out the next delay.
                const std::int64_t retries = event.retry_count + 1;
                const std::optional<std::string> firstSentText = memberText(row, "first_sent_at");
                // The time of the very first send is kept through all retries. From here on
                // storeOutboxEvent no longer merges into this row.
                const std::string firstSent = firstSentText.value_or(now);
                std::string transport;
                // A transport once stored is kept, so a retry goes the way the first send went.
                // The caller's choice reaches only business operations that were never sent; one
                // sent earlier with no transport stored goes by kLegacySync, as do other entity
                // types.
                if (event.submit_transport) {
                    transport = *event.submit_transport;
                } else if (event.entity_type == outbox::kBusinessOperations && !firstSentText) {
                    transport = newBusinessSubmitTransport;
                } else {
                    transport = std::string(outbox::kLegacySync);
                }
                const std::optional<std::string> storedTransport = memberText(row, "submit_transport");
                std::string sql =
                    "UPDATE next_outbox_events SET status = 'Sending', updated_at = ?, attempt_count = ?, retry_count "
                    "= "
                    "?, first_sent_at = ?, lease_expires_at = ?, lease_owner = ?, next_attempt_at = NULL, last_error = "
                    "NULL, submit_transport = ?";
                sql += outboxIdentityWhere();
                SqlParams params = withOutboxIdentity({now, attempts, retries, firstSent, leaseEnd, owner, transport},
                                                      event, expected);
                // The stored transport joins the guard, so a choice written in the meantime is not
                // overwritten. NULL needs its own form, because "= NULL" matches no row in SQL.
                if (storedTransport) {
                    sql += " AND submit_transport = ?";
                    params.push_back(*storedTransport);
                } else {
                    sql += " AND submit_transport IS NULL";
                }
                // The row is no longer as it was read. The claim stops instead of skipping it,
                // because a later event would then overtake it.
                if (db->execute(sql, params) != 1) {
                    blocked = true;
                    break;
                }
                // The record is brought in line with the row just written, which saves reading it
                // again. Its times are parsed from the stored text, so they carry no more
                // precision than the row does.
                event.status = std::string(outbox::kSending);
                event.updated_at = parseOutboxTime(now);
                event.attempt_count = attempts;
                event.retry_count = retries;
                event.first_sent_at = parseOutboxTime(firstSent);
                event.next_attempt_at = std::nullopt;
                event.last_error = std::nullopt;
                event.submit_transport = transport;
                claimed.push_back(std::move(event));
            }
        }
        return claimed;
    });
}

// Works out what a failed send goes back with, writing nothing. The counts come from the row and
// not from the record, and there is no plan when the row is no longer this Sending event.
std::optional<OutboxRepository::ReleasePlan> OutboxRepository::planRelease(SqliteDatabase& executor,
                                                                           const OutboxEventRecord& record,
                                                                           const OutboxReleaseOptions& options,
                                                                           Instant now) {
    const std::optional<Json> row =
        executor.queryOne("SELECT attempt_count, retry_count, recovery_cycle_count FROM next_outbox_events" +
                              std::string(outboxIdentityWhere()) + " LIMIT 1",
                          outboxIdentityParams(record, outbox::kSending));
    if (!row) return std::nullopt;
    ReleasePlan plan;
    plan.recovery = readRowInteger(*row, "recovery_cycle_count") > 0;
    plan.attempts = readRowInteger(*row, "attempt_count");
    plan.retries = readRowInteger(*row, "retry_count");
    // The claim raised both counters, so both step back: an event claimed from 3 to 4 attempts
    // returns with 3. The checks keep a count of 0 from going negative.
    if (!options.countsAsAttempt && plan.attempts > 0) --plan.attempts;
    if (!plan.recovery) plan.attempts = std::min(plan.attempts, kFirstSendAttemptCap);
    if (!options.countsAsAttempt && plan.retries > 0) --plan.retries;
    // Taken after the retry count was corrected, so a failure that does not count does not
    // lengthen the wait either.
    plan.due = now + outboxRetryDelay(record.event_id, plan.retries);
    return plan;
}

// Writes a plan under the same Sending guard, in the transaction that made it. The plan's recovery
// flag picks the status, the due time and the failure class together.
bool OutboxRepository::applyRelease(SqliteDatabase& executor, const OutboxEventRecord& record, const ReleasePlan& plan,
                                    const std::string& lastError, const std::string& failureClass,
                                    const OutboxReleaseOptions& options, const std::string& now) {
    // A dead letter has no due time, since only a receipt probe takes it up again. Its failure
    // class is kExactRetryFailed whatever class the caller gave.
    const Json due = plan.recovery ? Json() : Json(outboxTimeText(plan.due));
    const std::string sql =
        "UPDATE next_outbox_events SET status = ?, updated_at = ?, attempt_count = ?, retry_count = ?, last_error "
        "= ?, server_response_json = ?, lease_expires_at = NULL, next_attempt_at = ?, failure_class = ?" +
        std::string(outboxIdentityWhere());
    const SqlParams params =
        withOutboxIdentity({std::string(plan.recovery ? outbox::kDeadLetter : outbox::kPending), now, plan.attempts,
                            plan.retries, sqlText(storedFailureText(lastError)), sqlText(options.serverResponseJson),
                            due, plan.recovery ? std::string(outbox::kExactRetryFailed) : failureClass},
                           record, outbox::kSending);
    return executor.execute(sql, params) == 1;
}

// Plan and write share one transaction, so the counts cannot change between them. Without a plan
// the result is false and nothing is written.
bool OutboxRepository::releaseOutboxClaimAfterFailure(const OutboxEventRecord& record, const std::string& lastError,
                                                      const std::string& failureClass,
                                                      const OutboxReleaseOptions& options) {
    const Instant nowInstant = clock_.now();
    const std::string now = outboxTimeText(nowInstant);
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return db->transaction([&] {
        const std::optional<ReleasePlan> plan = planRelease(*db, record, options, nowInstant);
        return plan && applyRelease(*db, record, *plan, lastError, failureClass, options, now);
    });
}

int OutboxRepository::releaseOutboxBatchAfterFailure(const std::vector<OutboxEventRecord>& records,
                                                     const std::string& lastError, const std::string& failureClass,
                                                     const OutboxReleaseOptions& options) {
    if (records.empty()) return 0;
    const Instant nowInstant = clock_.now();
    const std::string now = outboxTimeText(nowInstant);
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return db->transaction([&] {
        // Two passes are needed: the shared time is known only after the last plan is made. The
        // plans point into `records`, which outlives them.
        std::vector<std::pair<const OutboxEventRecord*, ReleasePlan>> plans;
        std::optional<Instant> shared;
        for (const OutboxEventRecord& record : records) {
            const std::optional<ReleasePlan> plan = planRelease(*db, record, options, nowInstant);
            // An event that is no longer being sent neither moves the shared time nor counts as
            // released.
            if (!plan) continue;
            // Exact retries are left out, as they become dead letters without a due time. First
            // sends due at 10:00:05 and 10:00:40 both go back for 10:00:40.
            if (!plan->recovery && (!shared || *shared < plan->due)) shared = plan->due;
            plans.emplace_back(&record, *plan);
        }
        int released = 0;
        for (auto& [record, plan] : plans) {
            // This also reaches the plans of exact retries, where it has no effect: applyRelease
            // ignores their due time.
            if (shared) plan.due = *shared;
            if (applyRelease(*db, *record, plan, lastError, failureClass, options, now)) ++released;
        }
        return released;
    });
}

// The common end of a send: markSendingApplied and markSendingReceiptIdentityMismatch differ only
// in the status and texts they pass. Lease, due time and failure class are cleared whatever the
// status.
bool OutboxRepository::finishSendingEvent(const OutboxEventRecord& record, const std::optional<std::string>& lastError,
                                          const std::optional<std::string>& serverResponse, std::string_view status) {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    static const std::string sql =
        "UPDATE next_outbox_events SET status = ?, updated_at = ?, last_error = ?, server_response_json = ?, "
        "lease_expires_at = NULL, next_attempt_at = NULL, failure_class = NULL" +
        std::string(outboxIdentityWhere());
    // Inside writeAnswerMarks the batch's time is used, otherwise the present one.
    std::string now = answerMarksTime_ ? *answerMarksTime_ : nowText();
    return db->execute(sql, withOutboxIdentity({std::string(status), std::move(now),
                                                sqlText(storedFailureText(lastError)), sqlText(serverResponse)},
                                               record, outbox::kSending)) == 1;
}

bool OutboxRepository::markSendingApplied(const OutboxEventRecord& record,
                                          const std::optional<std::string>& serverResponse) {
    return finishSendingEvent(record, std::nullopt, serverResponse, outbox::kApplied);
}

void OutboxRepository::writeAnswerMarks(const std::function<void()>& marks) {
    // One answer's marks are one transaction and one moment: the time is
    // read once rather than once a row.
    const std::optional<std::string> outer = answerMarksTime_;
    // A nested call keeps the time of the outer batch, so its marks bear the same moment.
    if (!outer) answerMarksTime_ = nowText();
    try {
        const std::shared_ptr<SqliteDatabase> db = openWithSchema();
        // The pruning follows the marks in the same transaction, so an error thrown there undoes
        // the marks as well.
        db->transaction([&] {
            marks();
            pruneDeliveredOutboxEventsWhenDue(*db, *answerMarksTime_);
        });
    } catch (...) {
        // The earlier value is put back on failure too. Left standing, it would stamp every later
        // finishSendingEvent with the time of this batch.
        answerMarksTime_ = outer;
        throw;
    }
    answerMarksTime_ = outer;
}

bool OutboxRepository::markSendingReceiptIdentityMismatch(const OutboxEventRecord& record, const std::string& lastError,
                                                          const std::optional<std::string>& serverResponse) {
    return finishSendingEvent(record, lastError, serverResponse, outbox::kReceiptIdentityMismatch);
}

// Works on the caller's connection, so the mark stands or falls with the caller's transaction. For
// the same reason the schema is ensured on that executor and not through openWithSchema.
bool OutboxRepository::markSendingSuperseded(SqliteDatabase& executor, const OutboxEventRecord& record,
                                             const std::string& lastError,
                                             const std::optional<std::string>& serverResponse) {
    ensureOutboxSchema(executor);
    const std::string sql =
        "UPDATE next_outbox_events SET status = 'Superseded', updated_at = ?, last_error = ?, server_response_json = "
        "?, lease_expires_at = NULL, next_attempt_at = NULL" +
        std::string(outboxIdentityWhere());
    return executor.execute(
               sql, withOutboxIdentity({nowText(), sqlText(storedFailureText(lastError)), sqlText(serverResponse)},
                                       record, outbox::kSending)) == 1;
}

std::vector<OutboxEventRecord> OutboxRepository::claimReceiptProbeBatch(
    const std::optional<std::string>& businessOperationId, bool includeIdentityMismatch, int limit) {
    // Returns before the database is opened, so such a call recovers no leases.
    if (limit < 1) return {};
    const Instant nowInstant = clock_.now();
    const std::string now = outboxTimeText(nowInstant);
    const std::string leaseEnd = outboxTimeText(nowInstant + kLease);
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    const std::string owner = leaseOwners().self();
    return db->transaction([&] {
        // The order matters as in claimOutboxBatch: probes of ended processes are marked as
        // expired first and become dead letters next, so this same call can claim them again.
        // Exact retries marked here wait for the next send claim, which runs their recovery.
        recoverLeasesOfEndedOwners(*db, now);
        recoverExpiredReceiptProbes(*db, now);
        std::vector<Json> rows;
        const auto collect = [&](const Json& row) { rows.push_back(row); };
        if (!businessOperationId) {
            db->forEachRow("SELECT * FROM next_outbox_events WHERE status = 'DeadLetter' ORDER BY local_sequence ASC",
                           {}, collect);
        } else if (includeIdentityMismatch) {
            db->forEachRow(
                "SELECT * FROM next_outbox_events WHERE status IN ('DeadLetter', 'ReceiptIdentityMismatch') AND "
                "entity_type = 'business_operations' AND entity_id = ? ORDER BY local_sequence ASC",
                {*businessOperationId}, collect);
        } else {
            db->forEachRow(
                "SELECT * FROM next_outbox_events WHERE status = 'DeadLetter' AND entity_type = "
                "'business_operations' AND entity_id = ? ORDER BY local_sequence ASC",
                {*businessOperationId}, collect);
        }
        std::vector<OutboxEventRecord> claimed;
        for (const Json& row : rows) {
            // Counts claimed events, not rows looked at: with a limit of 2 and a first row whose
            // hash fails, the second and third are claimed.
            if (static_cast<int>(claimed.size()) >= limit) break;
            OutboxEventRecord event = outboxEventFromRow(row);
            const std::string expected = event.status;
            // A probe asks about the payload the hash stands for, so an event that no longer
            // matches is not claimed. A row already in ReceiptIdentityMismatch whose hash still
            // fits passes this check and is probed.
            if (outboxPayloadHash(event.payload) != event.payload_hash) {
                db->execute(
                    "UPDATE next_outbox_events SET status = 'ReceiptIdentityMismatch', updated_at = ?, "
                    "lease_expires_at = NULL, next_attempt_at = NULL, failure_class = NULL, "
                    "recovery_last_error = 'local immutable payload does not match payload_hash'" +
                        std::string(outboxIdentityWhere()),
                    withOutboxIdentity({now}, event, expected));
                continue;
            }
            // Raising recovery_cycle_count puts the event in a recovery cycle for good. If it is
            // sent again, that send is an exact retry: its failure or expiry leads to DeadLetter
            // and not back to Pending, and its attempts are no longer capped.
            const int changed = db->execute(
                "UPDATE next_outbox_events SET status = 'ReceiptProbeInFlight', updated_at = ?, lease_expires_at = ?, "
                "lease_owner = ?, next_attempt_at = NULL, recovery_cycle_count = recovery_cycle_count + 1" +
                    std::string(outboxIdentityWhere()),
                withOutboxIdentity({now, leaseEnd, owner}, event, expected));
            // Someone else changed the row. It is skipped and the rest go on, since probes, unlike
            // sends, need not keep the local order.
            if (changed != 1) continue;
            event.status = std::string(outbox::kReceiptProbeInFlight);
            event.updated_at = parseOutboxTime(now);
            event.next_attempt_at = std::nullopt;
            event.recovery_cycle_count += 1;
            claimed.push_back(std::move(event));
        }
        return claimed;
    });
}

// Ends a probe only while the event is still ReceiptProbeInFlight; an answer that comes after the
// lease was recovered returns false and changes nothing. The probe's own error goes to
// recovery_last_error, so the failure of the original send stays in last_error unless
// clearLastError is set.
bool OutboxRepository::finishReceiptProbe(const OutboxEventRecord& record,
                                          const std::optional<std::string>& recoveryError,
                                          const std::optional<std::string>& serverResponse, std::string_view status,
                                          bool clearLastError) {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    const std::string sql =
        std::string("UPDATE next_outbox_events SET status = ?, updated_at = ?, ") +
        (clearLastError ? "last_error = NULL, " : "") +
        "recovery_last_error = ?, server_response_json = ?, lease_expires_at = NULL, next_attempt_at = NULL, "
        "failure_class = NULL" +
        std::string(outboxIdentityWhere());
    return db->execute(sql, withOutboxIdentity({std::string(status), nowText(),
                                                sqlText(storedFailureText(recoveryError)), sqlText(serverResponse)},
                                               record, outbox::kReceiptProbeInFlight)) == 1;
}

// Asks for the case in which claimOutboxBatch would use the caller's transport: a business
// operation never sent and with none stored. Due times and holds are not considered, so true does
// not mean that the next claim will take one.
bool OutboxRepository::needsBusinessSubmitTransport() {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return db
        ->queryOne(
            "SELECT 1 FROM next_outbox_events WHERE entity_type = 'business_operations' AND status IN ('Pending', "
            "'ReceiptVerifiedAbsent') AND first_sent_at IS NULL AND submit_transport IS NULL LIMIT 1")
        .has_value();
}

}  // namespace nurv

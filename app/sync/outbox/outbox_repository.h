#pragma once
// The durable outbox of local changes in the main database: features store
// an event in their own transaction, the sync engine claims due events in
// local order under leases and moves them through their statuses by
// identity-guarded updates.

#include "cache/store/outbox_event_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "sync/outbox/reconciliation_task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

class MainDatabase;
class OutboxLeaseOwners;
class SqliteDatabase;

struct OutboxReleaseOptions {
    // False gives the claim's attempt back (never below 0).
    bool countsAsAttempt = true;
    std::optional<std::string> serverResponseJson;
};

struct OutboxEnqueueOptions {
    // Merge into the oldest never-sent pending event of the same entity.
    bool coalesce = true;
    std::string operation = "upsert";
};

// How long delivered events stay for receipts and reconciliation.
inline constexpr Duration kDeliveredEventWindow = std::chrono::hours(24 * 30);
inline constexpr int kDeliveredPruneBatch = 500;

class OutboxRepository {
public:
    // The id of the user signed in to the shell, or nothing.
    using ActorUserIdProvider = std::function<std::optional<std::string>()>;

    OutboxRepository(MainDatabase& database, ActorUserIdProvider actorUserIdProvider, Clock& clock = Clock::system());

    MainDatabase& database() const { return database_; }
    Clock& clock() const { return clock_; }

    // Stores one event inside the caller's transaction `executor` and
    // returns the id of the stored event: `eventId` for a new row, the id of
    // an older never-sent pending event of the entity when the change was
    // merged into it. A duplicate event id throws and so fails the caller's
    // transaction.
    std::string enqueueOutboxEvent(SqliteDatabase& executor, const std::string& entityId, const std::string& entityType,
                                   const std::string& eventId, const Json& payload, std::int64_t revision,
                                   const OutboxEnqueueOptions& options = {});
    // The store itself, without the schema step.
    std::string storeOutboxEvent(SqliteDatabase& executor, const std::string& entityId, const std::string& entityType,
                                 const std::string& eventId, const Json& payload, std::int64_t revision,
                                 const OutboxEnqueueOptions& options = {});
    // The next number of the device's total order, in the caller's
    // transaction: a rolled-back store gives its number back.
    std::int64_t nextOutboxLocalSequence(SqliteDatabase& executor);

    // Events waiting to be sent: Pending or ReceiptVerifiedAbsent.
    std::int64_t countPendingOutboxEvents();
    // Client photos waiting to be uploaded.
    std::int64_t countPendingClientPhotos();
    // The events still to be sent (Pending or ReceiptVerifiedAbsent) in local
    // order, at most 2000: a point rebind refuses while a business operation
    // is among them.
    std::vector<OutboxEventRecord> listUnsentOutboxEventsForRebind();
    // The server id of the client a photo was queued under by its numeric
    // key: a cached client first, else the requested id of an applied
    // client operation; nothing when no or more than one id matches.
    std::optional<std::string> resolveClientIdByNumericKey(std::int64_t key);

    // Claims up to `limit` due events for sending, in local order, under a
    // 120 s lease in this process's name: the front of the queue up to the
    // first event that must wait (outbox_hold_rules.h), at most one of each
    // entity (a later one waits for the next claim); the leases of a process
    // that is gone and expired leases are taken back first. Never-sent business
    // operations without a transport take `newBusinessSubmitTransport`
    // ("legacy_sync" or "operations_v1"; anything else is refused before the
    // database is touched).
    std::vector<OutboxEventRecord> claimOutboxBatch(bool ignoreSchedule, int limit,
                                                    const std::string& newBusinessSubmitTransport);
    // A failed send goes back: Pending with the retry delay, or DeadLetter in
    // a recovery cycle. False when the event is no longer this Sending event.
    bool releaseOutboxClaimAfterFailure(const OutboxEventRecord& record, const std::string& lastError,
                                        const std::string& failureClass, const OutboxReleaseOptions& options = {});
    // The events of a failed batch go back the same way in one transaction,
    // with one retry time for all of them: the latest of their own, so that
    // none is tried before the rest of its batch. Returns how many went back.
    int releaseOutboxBatchAfterFailure(const std::vector<OutboxEventRecord>& records, const std::string& lastError,
                                       const std::string& failureClass, const OutboxReleaseOptions& options = {});
    // Ends a send with `status`; false when the event is no longer this
    // Sending event.
    bool finishSendingEvent(const OutboxEventRecord& record, const std::optional<std::string>& lastError,
                            const std::optional<std::string>& serverResponse, std::string_view status);
    bool markSendingApplied(const OutboxEventRecord& record, const std::optional<std::string>& serverResponse);
    // Runs `marks`, the marks of one server answer, in one transaction of
    // the main connection: one commit for the batch instead of one per
    // event. A mark that throws undoes the batch; its events stay Sending
    // and come back when their lease ends. The marks share one time, the
    // moment the batch began.
    // Also removes, at most once a day and kDeliveredPruneBatch at a time,
    // the delivered events older than kDeliveredEventWindow that nothing
    // reads back any more (pruneDeliveredOutboxEventsWhenDue).
    void writeAnswerMarks(const std::function<void()>& marks);
    // The delivered (Applied, Superseded) events last changed before now
    // minus the window, except the newest Applied event of each entity that
    // is no business operation, the events of an entity with a rejected
    // event, business operations with a stored cash command intent, client
    // creations and events of a reconciliation task; the oldest first, one batch. Runs when the stored due time has
    // come and sets the next one a day on unless the batch was full.
    // Returns the number removed.
    int pruneDeliveredOutboxEventsWhenDue(SqliteDatabase& executor, const std::string& now);
    bool markSendingReceiptIdentityMismatch(const OutboxEventRecord& record, const std::string& lastError,
                                            const std::optional<std::string>& serverResponse);
    // In the caller's transaction.
    bool markSendingSuperseded(SqliteDatabase& executor, const OutboxEventRecord& record, const std::string& lastError,
                               const std::optional<std::string>& serverResponse);
    // Claims dead letters (of one business operation when an id is given)
    // for a receipt probe under a 120 s lease; a dead letter whose stored
    // payload no longer matches its hash becomes ReceiptIdentityMismatch.
    std::vector<OutboxEventRecord> claimReceiptProbeBatch(const std::optional<std::string>& businessOperationId,
                                                          bool includeIdentityMismatch, int limit);
    bool finishReceiptProbe(const OutboxEventRecord& record, const std::optional<std::string>& recoveryError,
                            const std::optional<std::string>& serverResponse, std::string_view status,
                            bool clearLastError = false);
    // A never-sent business operation without a transport waits.
    bool needsBusinessSubmitTransport();
    // Run at the start of the claims, in their transaction; `now` is an
    // outbox time text.
    void recoverExpiredOutboxLeases(SqliteDatabase& executor, const std::string& now);
    void recoverExpiredReceiptProbes(SqliteDatabase& executor, const std::string& now);
    // The sends and probes whose lease owner's process has ended go back at
    // once, as their lease had run out now, a first send due at once: a
    // start resumes delivery in its first push. A live owner's are kept.
    void recoverLeasesOfEndedOwners(SqliteDatabase& executor, const std::string& now);

    // The lease owners (outbox_lease_owner.h); by default this process's in
    // the database's folder.
    void setLeaseOwners(std::shared_ptr<OutboxLeaseOwners> owners) { leaseOwners_ = std::move(owners); }

    // A rejected or conflicting Sending event becomes
    // RejectedPendingReconcile and opens its reconciliation task; false (and
    // no task) when the event is no longer this Sending event. A second task
    // for the event fails the mark and leaves the event as it was.
    bool markEventPendingReconcile(const OutboxEventRecord& record, const std::string& reason,
                                   const std::optional<std::string>& serverResponse);
    // The same for an event claimed by a receipt probe.
    bool markProbeEventPendingReconcile(const OutboxEventRecord& record, const std::string& reason,
                                        const std::optional<std::string>& serverResponse);
    // A held event that no delivery will take (the server's receipt or its
    // stored payload is not its own, or the server refuses its odometer
    // readings), set aside by a person: RejectedPendingReconcile with its
    // reconciliation task, as a refusal is, so that the reconciliation
    // restores the server's state and the refusal is told. Only a
    // ReceiptIdentityMismatch, Pending or ReceiptVerifiedAbsent event; false
    // (nothing changed) for any other or when the event changed meanwhile.
    bool setAsideHeldEvent(const OutboxEventRecord& record, const std::string& reason);

    // Repairs run at the start of every push cycle: events an older server
    // rejected wrongly are copied once as new Pending events. Each returns
    // the number of copies.
    int recoverWorkScheduleRevisionConflicts();
    int requeueRejectedBookingEvents();
    // Inserts a Pending copy of the event unless the marker key was written
    // or an equal live event exists; writes the key. 1 for a copy, else 0.
    int requeueOutboxEventOnce(SqliteDatabase& executor, const OutboxEventRecord& record, const std::string& markerKey,
                               bool excludeApplied = false);

    // Reconciliation tasks that are not Resolved, oldest first.
    std::vector<ReconciliationTask> listOpenReconciliationTasks();
    // Claims the open tasks (with `claimAll` also Blocked ones not yet due)
    // for a snapshot; a task changed meanwhile is left to its claimant.
    std::vector<ReconciliationTask> claimReconciliationTasks(bool claimAll);
    // The tasks wait for the next snapshot with the failure's text.
    void markReconciliationTasksBlocked(const std::vector<std::string>& eventIds, const std::string& error);

    // The support diagnostics' view of the queue (sync/status/outbox_diagnostics.h):
    // {"outbox", "recent_unresolved", "unresolved_total",
    // "reconciliation_total", "reconciliation_tasks"}.
    Json collectOutboxDiagnostics();
    // The oldest 80 events not Applied, Rejected or Superseded.
    std::vector<OutboxEventRecord> loadRecentUnresolvedOutboxEvents();

private:
    struct ReleasePlan {
        bool recovery = false;
        std::int64_t attempts = 0;
        std::int64_t retries = 0;
        Instant due;
    };
    std::optional<ReleasePlan> planRelease(SqliteDatabase& executor, const OutboxEventRecord& record,
                                           const OutboxReleaseOptions& options, Instant now);
    bool applyRelease(SqliteDatabase& executor, const OutboxEventRecord& record, const ReleasePlan& plan,
                      const std::string& lastError, const std::string& failureClass,
                      const OutboxReleaseOptions& options, const std::string& now);
    std::string nowText() const;
    bool markPendingReconcile(const OutboxEventRecord& record, const std::string& reason,
                              const std::optional<std::string>& serverResponse, std::string_view expectedStatus);
    // The main database's connection, with the outbox schema prepared once
    // per connection (the schema pass reads and back-fills whole tables).
    std::shared_ptr<SqliteDatabase> openWithSchema();
    // The earliest local sequence of a holding row or of an event with an
    // open reconciliation task.
    static std::optional<std::int64_t> earliestHoldingSequence(SqliteDatabase& executor);
    OutboxLeaseOwners& leaseOwners();

    MainDatabase& database_;
    ActorUserIdProvider actorUserIdProvider_;
    Clock& clock_;
    std::weak_ptr<SqliteDatabase> schemaPreparedFor_;
    // While writeAnswerMarks runs: the time its marks are stamped with.
    std::optional<std::string> answerMarksTime_;
    std::shared_ptr<OutboxLeaseOwners> leaseOwners_;
};

}  // namespace nurv

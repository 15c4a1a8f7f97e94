// Reconciliation marks of rejected and conflicting events.

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "sync/outbox/outbox_identity.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_status.h"

namespace nurv {

// Expecting Sending makes the mark fail once the send has ended or its lease was taken back, so a
// late answer cannot change an event that has moved on.
bool OutboxRepository::markEventPendingReconcile(const OutboxEventRecord& record, const std::string& reason,
                                                 const std::optional<std::string>& serverResponse) {
    return markPendingReconcile(record, reason, serverResponse, outbox::kSending);
}

bool OutboxRepository::markProbeEventPendingReconcile(const OutboxEventRecord& record, const std::string& reason,
                                                      const std::optional<std::string>& serverResponse) {
    return markPendingReconcile(record, reason, serverResponse, outbox::kReceiptProbeInFlight);
}

// Events in flight are refused, since their sender or probe still has to end them. The status the
// record was read with becomes the expected one, so an event claimed in the meantime is left
// unchanged.
bool OutboxRepository::setAsideHeldEvent(const OutboxEventRecord& record, const std::string& reason) {
    const std::string status = trimText(record.status);
    if (status != outbox::kReceiptIdentityMismatch && status != outbox::kPending &&
        status != outbox::kReceiptVerifiedAbsent) {
        return false;
    }
    return markPendingReconcile(record, reason, std::nullopt, record.status);
}

bool OutboxRepository::markPendingReconcile(const OutboxEventRecord& record, const std::string& reason,
                                            const std::optional<std::string>& serverResponse,
                                            std::string_view expectedStatus) {
    const std::string now = nowText();
    // One text serves both the event's last_error and the task's reason.
    const std::string storedReason = *storedFailureText(reason);
    // Off a send the due time and failure class are cleared already.
    const bool probe = expectedStatus != outbox::kSending;
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return db->transaction([&] {
        std::string sql =
            "UPDATE next_outbox_events SET status = 'RejectedPendingReconcile', updated_at = ?, last_error = ?, "
            "server_response_json = ?, lease_expires_at = NULL";
        if (probe) sql += ", recovery_last_error = NULL, next_attempt_at = NULL, failure_class = NULL";
        sql += outboxIdentityWhere();
        // The update comes first and decides: without a matching row nothing is inserted, so no
        // task is opened for an event that someone else has moved.
        if (db->execute(
                sql, withOutboxIdentity({now, storedReason, sqlText(serverResponse)}, record, expectedStatus)) != 1) {
            return false;
        }
        const Json* payloadId = findMember(record.payload, "id");
        // The task names the operation by the payload's own id, or by the entity id when that is
        // absent or null: {"id": null} on entity e-5 gives e-5.
        const std::string operationId =
            payloadId != nullptr && !payloadId->is_null() ? jsonTextForm(*payloadId) : record.entity_id;
        // A failing insert throws and takes the status change back with it. PendingSnapshot is one
        // of the task states earliestHoldingSequence counts, so later events wait from this commit
        // on.
        db->execute(
            "INSERT INTO next_reconciliation_tasks (event_id, entity_type, entity_id, operation_id, reason, "
            "created_at, updated_at, state, attempts, last_error, authoritative_state_restored) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'PendingSnapshot', 0, NULL, 0)",
            {record.event_id, record.entity_type, record.entity_id, operationId, storedReason, now, now});
        return true;
    });
}

}  // namespace nurv

// The repository's reconciliation tasks: the open ones, the guarded claim
// for a snapshot and the block with back-off after a failed one.

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_time.h"
#include "sync/outbox/reconciliation_task.h"

#include <string>
#include <vector>

namespace nurv {

// Blocked tasks whose next attempt still lies ahead are listed too, as only the resolved state is
// left out. The event id breaks ties between equal creation times, so the order stays the same
// from call to call.
std::vector<ReconciliationTask> OutboxRepository::listOpenReconciliationTasks() {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    std::vector<ReconciliationTask> tasks;
    for (const Json& row : db->query("SELECT * FROM next_reconciliation_tasks WHERE state <> ? ORDER BY created_at "
                                     "ASC, event_id ASC",
                                     {reconciliation::kResolved})) {
        tasks.push_back(reconciliationTaskFromRow(row));
    }
    return tasks;
}

// Candidates are read and marked in one transaction. Tasks already in flight are candidates as
// well, so one whose snapshot never finished is picked up again without a separate reset. With
// claimAll, blocked tasks are taken without regard to their back-off time.
std::vector<ReconciliationTask> OutboxRepository::claimReconciliationTasks(bool claimAll) {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    const std::string now = nowText();
    return db->transaction([&] {
        std::vector<Json> rows;
        if (claimAll) {
            rows = db->query(
                "SELECT * FROM next_reconciliation_tasks WHERE state IN ('PendingSnapshot', 'SnapshotInFlight', "
                "'Blocked') ORDER BY created_at ASC, event_id ASC");
        } else {
            // A blocked task without a next attempt time is due at once. The times are compared as
            // text, which works only while both sides share a format that sorts in time order.
            rows = db->query(
                "SELECT * FROM next_reconciliation_tasks WHERE state IN ('PendingSnapshot', 'SnapshotInFlight') OR "
                "(state = 'Blocked' AND (next_attempt_at IS NULL OR next_attempt_at <= ?)) ORDER BY created_at ASC, "
                "event_id ASC",
                {now});
        }
        std::vector<ReconciliationTask> claimed;
        for (const Json& row : rows) {
            ReconciliationTask task = reconciliationTaskFromRow(row);
            // The state is tested again in the update, and a task is handed out only if exactly
            // one row changed.
            const int changed = db->execute(
                "UPDATE next_reconciliation_tasks SET state = ?, attempts = ?, updated_at = ?, last_error = NULL, "
                "next_attempt_at = NULL WHERE event_id = ? AND state IN ('PendingSnapshot', 'SnapshotInFlight', "
                "'Blocked')",
                {reconciliation::kSnapshotInFlight, task.attempts + 1, now, task.event_id});
            if (changed != 1) continue;
            // The returned copy is brought in line with the row just written instead of being read
            // again: a task read with 2 attempts is stored and returned with 3.
            task.state = reconciliation::kSnapshotInFlight;
            task.attempts += 1;
            task.updated_at = clock_.now().toUtc();
            task.last_error.reset();
            task.next_attempt_at.reset();
            claimed.push_back(std::move(task));
        }
        return claimed;
    });
}

// Attempts are read but not raised here, because the claim has already counted the try. A task
// claimed for the first time, going from 0 to 1, therefore waits reconciliationRetryDelay(1).
// Resolved tasks are left as they are.
void OutboxRepository::markReconciliationTasksBlocked(const std::vector<std::string>& eventIds,
                                                      const std::string& error) {
    if (eventIds.empty()) return;
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    const Instant now = clock_.now().toUtc();
    const std::string nowText = outboxTimeText(now);
    db->transaction([&] {
        std::string sql = "SELECT event_id, attempts FROM next_reconciliation_tasks WHERE event_id IN (";
        SqlParams params;
        // Placeholders and parameters must grow together: three ids give "?, ?, ?", and the
        // resolved state follows as the fourth parameter.
        for (std::size_t i = 0; i < eventIds.size(); ++i) {
            sql += i == 0 ? "?" : ", ?";
            params.push_back(eventIds[i]);
        }
        sql += ") AND state <> ?";
        params.push_back(reconciliation::kResolved);
        for (const Json& row : db->query(sql, params)) {
            // The row holds just event_id and attempts, so no other field of this task may be
            // relied on.
            const ReconciliationTask task = reconciliationTaskFromRow(row);
            db->execute(
                "UPDATE next_reconciliation_tasks SET state = ?, updated_at = ?, last_error = ?, next_attempt_at = ?, "
                "authoritative_state_restored = 0 WHERE event_id = ? AND state <> ?",
                {reconciliation::kBlocked, nowText, error,
                 outboxTimeText(now + reconciliationRetryDelay(task.attempts)), task.event_id,
                 reconciliation::kResolved});
        }
    });
}

}  // namespace nurv

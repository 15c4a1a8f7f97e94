// Delivered events are removed once they are older than the window that
// receipts and reconciliation read back; what those readers look up beyond
// it stays: the newest delivered event of each entity, every delivered
// event of an entity with a rejected one (the push-start repairs compare
// them and the re-queue counts applied copies as equal events), a business
// operation whose cash command intent is still stored, and the client
// creations that resolve a numeric client key.

#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_time.h"

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

namespace {

constexpr const char* kPruneDueKey = "delivered_events_prune_due_at";
// The key prefix of a stored cash command intent (the cash shifts' store).
constexpr const char* kCashIntentKeyPrefix = "cash_command_intent:";

}  // namespace

int OutboxRepository::pruneDeliveredOutboxEventsWhenDue(SqliteDatabase& executor, const std::string& now) {
    const Json due = executor.queryValue("SELECT value FROM next_outbox_schema_meta WHERE key = ?", {kPruneDueKey});
    if (due.is_string() && now < due.get<std::string>()) return 0;
    const std::string cutoff = outboxTimeText(clock_.now() - kDeliveredEventWindow);
    const bool intents =
        !executor.queryValue("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'app_meta'").is_null();
    const std::string keptIntent =
        intents ? " OR EXISTS (SELECT 1 FROM app_meta m WHERE m.key = ? || e.entity_id)" : std::string();
    SqlParams arguments{cutoff};
    if (intents) arguments.emplace_back(kCashIntentKeyPrefix);
    arguments.emplace_back(kDeliveredPruneBatch);
    const int removed = executor.execute(
        "DELETE FROM next_outbox_events WHERE event_id IN (SELECT e.event_id FROM next_outbox_events e "
        "WHERE e.status IN ('Applied', 'Superseded') AND e.updated_at < ? "
        "AND NOT (e.status = 'Applied' AND e.entity_type <> 'business_operations' AND NOT EXISTS ("
        "SELECT 1 FROM next_outbox_events l WHERE l.entity_type = e.entity_type AND l.entity_id = e.entity_id "
        "AND l.status = 'Applied' AND l.local_sequence > e.local_sequence)) "
        "AND NOT (e.entity_type = 'business_operations' AND (e.payload_json LIKE '%client_resolve_or_create%'" +
            keptIntent +
            ")) "
            "AND NOT EXISTS (SELECT 1 FROM next_reconciliation_tasks t WHERE t.event_id = e.event_id) "
            "AND NOT EXISTS (SELECT 1 FROM next_outbox_events r WHERE r.entity_type = e.entity_type AND "
            "r.entity_id = e.entity_id AND r.status IN ('Rejected', 'RejectedPendingReconcile')) "
            "ORDER BY e.local_sequence LIMIT ?)",
        arguments);
    // A full batch leaves the rest to the next answer; otherwise the next
    // pass is a day away.
    if (removed < kDeliveredPruneBatch) {
        executor.execute("INSERT OR REPLACE INTO next_outbox_schema_meta (key, value) VALUES (?, ?)",
                         {kPruneDueKey, outboxTimeText(clock_.now() + std::chrono::hours(24))});
    }
    return removed;
}

}  // namespace nurv

/*
 * Brings the outbox tables of an existing database up to the declared schema, then repairs their
 * rows. ensureOutboxTables sets the order: columns first, then the transport, numbering and
 * attempt-cap repairs, then the remaining indexes. Two repairs leave a marker row and return early
 * on later runs; the numbering has no marker and instead looks for rows that still need work.
 */
#include "core/database/outbox_schema_backfills.h"

#include "core/base/text.h"
#include "core/database/main_schema_definition.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>

namespace nurv {

namespace {

// Changing either marker text makes its repair run again on databases that already had it.
constexpr const char* kSubmitTransportMarker = "submit_transport_v1_initialized";
constexpr const char* kAttemptCapMarker = "next_outbox_pending_attempt_cap_v1";

}  // namespace

void backfillOutboxSubmitTransport(SqliteDatabase& db) {
    createTable(db, kNextOutboxSchemaMetaTable);
    // Events stored without a transport after the marker was set are not touched again.
    if (db.queryOne("SELECT value FROM next_outbox_schema_meta WHERE key = ? LIMIT 1", {kSubmitTransportMarker})) {
        return;
    }
    db.transaction([&] {
        db.execute("UPDATE next_outbox_events SET submit_transport = ? WHERE submit_transport IS NULL",
                   {"legacy_sync"});
        db.execute("UPDATE next_outbox_events SET first_sent_at = created_at WHERE first_sent_at IS NULL");
        // Written in the same transaction as the updates, so the marker isn't committed without
        // them.
        db.execute("INSERT OR IGNORE INTO next_outbox_schema_meta (key, value) VALUES (?, ?)",
                   {kSubmitTransportMarker, "1"});
    });
}

void backfillOutboxLocalSequence(SqliteDatabase& db) {
    db.transaction([&] {
        // Once the unique index exists no number can repeat, so the
        // duplicate search (a read of the whole table) is needed only before;
        // the reads below go through that index and cost the same on a
        // table of any size.
        const bool numbersUnique =
            db.queryOne(
                  "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_next_outbox_local_sequence' "
                  "LIMIT 1")
                .has_value();
        if (!numbersUnique) {
            // Extra copies are set to 0 so that the loop below numbers them: with 5, 5 and 0, the
            // older 5 stays, and the other two rows become 6 and 7 by age.
            db.execute(
                "UPDATE next_outbox_events SET local_sequence = 0 WHERE event_id IN ("
                "SELECT event_id FROM (SELECT event_id, ROW_NUMBER() OVER (PARTITION BY local_sequence "
                "ORDER BY created_at ASC, event_id ASC) AS position FROM next_outbox_events WHERE local_sequence > 0) "
                "WHERE position > 1)");
        }
        // COALESCE turns the NULL that MAX gives for no rows into 0, so an unnumbered table starts
        // at 1.
        std::int64_t highest = toIntLenient(db.queryValue(
            "SELECT COALESCE(MAX(local_sequence), 0) AS value FROM next_outbox_events WHERE local_sequence > 0"));
        const auto unnumbered = db.query(
            "SELECT event_id FROM next_outbox_events WHERE local_sequence <= 0 ORDER BY created_at ASC, event_id ASC");
        for (const Json& row : unnumbered) {
            ++highest;
            db.execute("UPDATE next_outbox_events SET local_sequence = ? WHERE event_id = ? AND local_sequence <= 0",
                       {highest, row["event_id"]});
        }
        createTable(db, kNextOutboxSequenceTable);
        db.execute("INSERT OR IGNORE INTO next_outbox_sequence (singleton, last_value) VALUES (1, ?)", {highest});
        // Only raises the counter: with highest 7, a last_value of 5 becomes 7 and 12 stays 12.
        db.execute("UPDATE next_outbox_sequence SET last_value = ? WHERE singleton = 1 AND last_value < ?",
                   {highest, highest});
        // Has to follow the numbering, since two rows still at 0 would make the unique index fail.
        createIndex(db, kNextOutboxEventsTable, "idx_next_outbox_local_sequence");
    });
}

void capPendingOutboxAttemptsOnce(SqliteDatabase& db) {
    createTable(db, kAppMetaTable);
    if (db.queryOne("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {kAttemptCapMarker})) return;
    db.transaction([&] {
        // An attempt_count of 12 becomes 7, while 3 stays 3. The filter reads
        // recovery_cycle_count, so that column must already exist.
        db.execute(
            "UPDATE next_outbox_events SET attempt_count = 7 "
            "WHERE status = 'Pending' AND recovery_cycle_count = 0 AND attempt_count > 7");
        db.execute("INSERT OR IGNORE INTO app_meta (key, value) VALUES (?, ?)", {kAttemptCapMarker, "1"});
    });
}

void ensureOutboxTables(SqliteDatabase& db) {
    // The transport back-fill needs its three columns, the sequence back-fill
    // the rest; the table's other indexes come after both.
    createTable(db, kNextOutboxEventsTable);
    addColumnsIfMissing(db, kNextOutboxEventsTable, {"submit_transport", "local_sequence", "first_sent_at"});
    backfillOutboxSubmitTransport(db);
    addColumnsIfMissing(db, kNextOutboxEventsTable,
                        {"lease_expires_at", "retry_count", "recovery_cycle_count", "recovery_last_error",
                         "next_attempt_at", "failure_class", "lease_owner"});
    // Also creates the local_sequence index, which is why it is absent from the list below.
    backfillOutboxLocalSequence(db);
    createTable(db, kNextReconciliationTasksTable);
    addColumnsIfMissing(db, kNextReconciliationTasksTable, {"next_attempt_at"});
    capPendingOutboxAttemptsOnce(db);
    createIndex(db, kNextOutboxEventsTable, "idx_next_outbox_status_sequence");
    createIndex(db, kNextOutboxEventsTable, "idx_next_outbox_entity_status");
    createIndex(db, kNextOutboxEventsTable, "idx_next_outbox_status_lease");
    createIndex(db, kNextOutboxEventsTable, "idx_next_outbox_status_due_sequence");
    createIndex(db, kNextReconciliationTasksTable, "idx_next_reconciliation_state_created");
}

}  // namespace nurv

#pragma once
// One-off repairs that bring outbox rows of older files into the present form.

namespace nurv {

class SqliteDatabase;

// Once per file (guarded by the marker `submit_transport_v1_initialized`):
// events without a transport are delivered by the legacy transport, and
// events without a first send time count as possibly sent.
void backfillOutboxSubmitTransport(SqliteDatabase& db);

// Gives every event without a positive delivery number the next numbers
// after the highest one, oldest first; keeps the sequence row at least as
// high as any number and creates the unique index on the numbers.
// Duplicate positive numbers (which would make the unique index fail) are
// cleared first, all but the oldest of each number, by created_at then
// event_id, and numbered like the missing ones; once the unique index
// exists there can be none, and the pass on a numbered file only reads the
// index.
void backfillOutboxLocalSequence(SqliteDatabase& db);

// Once per file (guarded by the app_meta key
// `next_outbox_pending_attempt_cap_v1`): pending events that never went
// through a recovery cycle keep at most 7 attempts, so that events stored
// before the dead-letter limit existed count as pending again.
void capPendingOutboxAttemptsOnce(SqliteDatabase& db);

// The whole outbox part of the schema pass: the events table with every
// column, the marker, sequence and reconciliation tables, the back-fills and
// the indexes, in an order in which no step needs a column added later.
void ensureOutboxTables(SqliteDatabase& db);

}  // namespace nurv

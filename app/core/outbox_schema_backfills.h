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
void backfillOutboxLocalSequence(SqliteDatabase& db);

}  // namespace nurv

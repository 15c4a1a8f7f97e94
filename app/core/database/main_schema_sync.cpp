// The durable outbox of business operations, its marker and sequence tables
// and the reconciliation tasks of rejected events.

#include "core/database/main_schema_definition.h"

namespace nurv {

// Describes the event queue, its marker and counter tables, and the follow-up tasks keyed by the
// same event_id. The columns flagged true in the two larger tables are exactly those that
// ensureOutboxTables adds to an existing table, so a new flagged column must be added to its lists
// as well. local_sequence defaults to 0 but its index is unique: once that index exists, only one
// row can hold 0, and a second insert without a number fails. Every new event therefore needs its
// own number.
const MainSchemaTable kNextOutboxEventsTable = {
    "next_outbox_events",
    {
        {"event_id", "TEXT PRIMARY KEY"},
        {"entity_type", "TEXT NOT NULL"},
        {"entity_id", "TEXT NOT NULL"},
        {"operation", "TEXT NOT NULL DEFAULT 'upsert'"},
        {"payload_json", "TEXT NOT NULL"},
        {"payload_hash", "TEXT NOT NULL"},
        {"revision", "INTEGER NOT NULL DEFAULT 1"},
        {"status", "TEXT NOT NULL"},
        {"created_at", "TEXT NOT NULL"},
        {"updated_at", "TEXT NOT NULL"},
        {"attempt_count", "INTEGER NOT NULL DEFAULT 0"},
        {"retry_count", "INTEGER NOT NULL DEFAULT 0", true},
        {"local_sequence", "INTEGER NOT NULL DEFAULT 0", true},
        {"recovery_cycle_count", "INTEGER NOT NULL DEFAULT 0", true},
        {"first_sent_at", "TEXT", true},
        {"last_error", "TEXT"},
        {"recovery_last_error", "TEXT", true},
        {"server_response_json", "TEXT"},
        {"lease_expires_at", "TEXT", true},
        {"next_attempt_at", "TEXT", true},
        {"failure_class", "TEXT", true},
        {"submit_transport", "TEXT", true},
        {"lease_owner", "TEXT", true},
    },
    {},
    {
        {"idx_next_outbox_status_sequence",
         "CREATE INDEX IF NOT EXISTS idx_next_outbox_status_sequence ON next_outbox_events (status, local_sequence)"},
        {"idx_next_outbox_entity_status",
         "CREATE INDEX IF NOT EXISTS idx_next_outbox_entity_status ON next_outbox_events (entity_type, entity_id, "
         "status)"},
        {"idx_next_outbox_status_lease",
         "CREATE INDEX IF NOT EXISTS idx_next_outbox_status_lease ON next_outbox_events (status, lease_expires_at)"},
        {"idx_next_outbox_status_due_sequence",
         "CREATE INDEX IF NOT EXISTS idx_next_outbox_status_due_sequence ON next_outbox_events (status, "
         "next_attempt_at, local_sequence)"},
        {"idx_next_outbox_local_sequence",
         "CREATE UNIQUE INDEX IF NOT EXISTS idx_next_outbox_local_sequence ON next_outbox_events (local_sequence)"},
    },
};

// Holds the marker for the transport back-fill; the marker for the attempt cap lives in app_meta
// instead.
const MainSchemaTable kNextOutboxSchemaMetaTable = {
    "next_outbox_schema_meta",
    {
        {"key", "TEXT PRIMARY KEY"},
        {"value", "TEXT NOT NULL"},
    },
    {},
    {},
};

// The CHECK together with the primary key limits the table to one row, so INSERT OR IGNORE with
// singleton 1 creates the counter once and later leaves it untouched.
const MainSchemaTable kNextOutboxSequenceTable = {
    "next_outbox_sequence",
    {
        {"singleton", "INTEGER PRIMARY KEY CHECK (singleton = 1)"},
        {"last_value", "INTEGER NOT NULL"},
    },
    {},
    {},
};

// event_id as primary key means at most one task per event, so a second rejection of the same
// event has to update the existing row. No foreign key links it to the event, so deleting one
// leaves the other.
const MainSchemaTable kNextReconciliationTasksTable = {
    "next_reconciliation_tasks",
    {
        {"event_id", "TEXT PRIMARY KEY"},
        {"entity_type", "TEXT NOT NULL"},
        {"entity_id", "TEXT NOT NULL"},
        {"operation_id", "TEXT NOT NULL"},
        {"reason", "TEXT NOT NULL"},
        {"created_at", "TEXT NOT NULL"},
        {"updated_at", "TEXT NOT NULL"},
        {"state", "TEXT NOT NULL"},
        {"attempts", "INTEGER NOT NULL DEFAULT 0"},
        {"last_error", "TEXT"},
        {"next_attempt_at", "TEXT", true},
        {"authoritative_state_restored", "INTEGER NOT NULL DEFAULT 0"},
    },
    {},
    {
        {"idx_next_reconciliation_state_created",
         "CREATE INDEX IF NOT EXISTS idx_next_reconciliation_state_created ON next_reconciliation_tasks (state, "
         "created_at)"},
    },
};

}  // namespace nurv

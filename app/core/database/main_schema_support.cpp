// Audit of remote support control actions: batch numbering, the upload
// queue and the batches set aside after failed delivery.

#include "core/database/main_schema_definition.h"

namespace nurv {

// Describes three tables that follow an audit batch: a counter row per session, the queue that
// holds numbered batches, and the store for batches that were set aside. The counter starts at 0,
// one below the smallest batch_sequence the other two accept, so the first batch of a session can
// take 1.
const MainSchemaTable kRemoteSupportAuditSequenceTable = {
    "remote_support_audit_sequence",
    {
        {"session_id", "TEXT PRIMARY KEY"},
        {"device_id", "TEXT NOT NULL"},
        {"last_batch_sequence", "INTEGER NOT NULL DEFAULT 0 CHECK (last_batch_sequence >= 0)"},
        {"updated_at", "TEXT NOT NULL"},
    },
    {},
    {},
};

// The partial unique index allows one 'collecting' batch per session and action_type. Once a batch
// turns 'ready' it leaves that index and another may start: batch 1 ready and batch 2 collecting
// for the same action is accepted, a second collecting one fails. The table constraint separately
// stops a session from using a number twice.
const MainSchemaTable kRemoteSupportAuditOutboxTable = {
    "remote_support_audit_outbox",
    {
        {"request_id", "TEXT PRIMARY KEY"},
        {"session_id", "TEXT NOT NULL"},
        {"device_id", "TEXT NOT NULL"},
        {"batch_sequence", "INTEGER NOT NULL CHECK (batch_sequence >= 1)"},
        {"action_type", "TEXT NOT NULL"},
        {"action_count", "INTEGER NOT NULL CHECK (action_count >= 1)"},
        {"state", "TEXT NOT NULL CHECK (state IN ('collecting', 'ready'))"},
        {"created_at", "TEXT NOT NULL"},
        {"updated_at", "TEXT NOT NULL"},
        {"attempt_count", "INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0)"},
        {"last_error", "TEXT"},
    },
    {"UNIQUE (session_id, batch_sequence)"},
    {
        {"idx_remote_support_audit_collecting",
         "CREATE UNIQUE INDEX IF NOT EXISTS idx_remote_support_audit_collecting ON remote_support_audit_outbox "
         "(session_id, action_type) WHERE state = 'collecting'"},
        {"idx_remote_support_audit_ready",
         "CREATE INDEX IF NOT EXISTS idx_remote_support_audit_ready ON remote_support_audit_outbox (session_id, state, "
         "batch_sequence)"},
    },
};

// Has no state column and no unique rule on session and number; only request_id must differ.
// quarantine_error is mandatory, while original_last_error may be NULL, so the final reason is
// kept apart from the error the batch arrived with.
const MainSchemaTable kRemoteSupportAuditDeadLetterTable = {
    "remote_support_audit_dead_letter",
    {
        {"request_id", "TEXT PRIMARY KEY"},
        {"session_id", "TEXT NOT NULL"},
        {"device_id", "TEXT NOT NULL"},
        {"batch_sequence", "INTEGER NOT NULL CHECK (batch_sequence >= 1)"},
        {"action_type", "TEXT NOT NULL"},
        {"action_count", "INTEGER NOT NULL CHECK (action_count >= 1)"},
        {"created_at", "TEXT NOT NULL"},
        {"original_attempt_count", "INTEGER NOT NULL DEFAULT 0"},
        {"original_last_error", "TEXT"},
        {"quarantine_error", "TEXT NOT NULL"},
        {"quarantined_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_remote_support_audit_dead_letter_session",
         "CREATE INDEX IF NOT EXISTS idx_remote_support_audit_dead_letter_session ON remote_support_audit_dead_letter "
         "(session_id, batch_sequence)"},
    },
};

}  // namespace nurv

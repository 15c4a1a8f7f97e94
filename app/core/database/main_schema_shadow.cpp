// Outbox of shadow evaluations of signed rules.

#include "core/database/main_schema_definition.h"

namespace nurv {

// Describes a queue whose CHECK constraints refuse a row with another contract version, platform,
// classification or legacy outcome, so a new value needs a rebuilt table, because SQLite can't
// alter a CHECK in place. The candidate columns are nullable and unchecked, which leaves room for
// 'legacyOnly' rows that have no candidate result. Ordering by created_at and then operation_id
// stays definite even when two observations share a timestamp.
const MainSchemaTable kNurvShadowObservationOutboxTable = {
    "nurv_shadow_observation_outbox",
    {
        {"operation_id", "TEXT PRIMARY KEY"},
        {"observed_at", "TEXT NOT NULL"},
        {"contract_version", "INTEGER NOT NULL CHECK (contract_version = 2)"},
        {"platform", "TEXT NOT NULL CHECK (platform IN ('windows', 'android'))"},
        {"action", "TEXT NOT NULL"},
        {"classification", "TEXT NOT NULL CHECK (classification IN ('match', 'mismatch', 'legacyOnly'))"},
        {"legacy_outcome", "TEXT NOT NULL CHECK (legacy_outcome IN ('allow', 'deny', 'requireConfirmation'))"},
        {"legacy_only_reason", "TEXT"},
        {"candidate_status", "TEXT"},
        {"candidate_outcome", "TEXT"},
        {"candidate_ruleset_revision", "INTEGER"},
        {"candidate_content_sha256", "TEXT"},
        {"attempt_count", "INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0)"},
        {"last_error_code", "TEXT"},
        {"created_at", "TEXT NOT NULL"},
        {"updated_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_nurv_shadow_observation_outbox_created",
         "CREATE INDEX IF NOT EXISTS idx_nurv_shadow_observation_outbox_created ON nurv_shadow_observation_outbox "
         "(created_at, operation_id)"},
    },
};

}  // namespace nurv

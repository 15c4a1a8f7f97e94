#pragma once
// The outbox as the collected support diagnostics show it: the counts per
// status, the oldest unresolved events and the open reconciliation tasks,
// every text reduced to a safe key, a valid id or a redacted error.

#include "cache/store/outbox_event_record.h"
#include "core/base/json.h"
#include "sync/outbox/reconciliation_task.h"

namespace nurv {

inline constexpr int kDiagnosticsOutboxRows = 80;

// {"event_id", "entity_type", "entity_id", "operation", "status",
// "created_at", "attempt_count", "next_attempt_at", "failure_class",
// "last_error"} in this order.
Json outboxEventDiagnosticsJson(const OutboxEventRecord& event);
// {"event_id", "operation_id", "state", "attempts", "created_at",
// "updated_at", "next_attempt_at", "last_error",
// "authoritative_state_restored"} in this order.
Json reconciliationTaskDiagnosticsJson(const ReconciliationTask& task);

}  // namespace nurv

#pragma once
// One reconciliation task: a rejected outbox event whose local effects wait
// for an authoritative snapshot of the server's state.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

namespace reconciliation {
inline constexpr const char* kPendingSnapshot = "PendingSnapshot";
inline constexpr const char* kSnapshotInFlight = "SnapshotInFlight";
inline constexpr const char* kBlocked = "Blocked";
inline constexpr const char* kResolved = "Resolved";
}  // namespace reconciliation

struct ReconciliationTask {
    std::string event_id;
    std::string operation_id;
    Instant created_at;  // the epoch when missing or unreadable
    Instant updated_at;
    std::string state = reconciliation::kPendingSnapshot;
    std::int64_t attempts = 0;
    bool restored = false;
    std::optional<std::string> last_error;
    std::optional<Instant> next_attempt_at;
};

// A row of next_reconciliation_tasks read leniently.
ReconciliationTask reconciliationTaskFromRow(const Json& row);

// The wait before a blocked task is claimed again: 5 s doubled per attempt
// after the first, at most 300 s.
Duration reconciliationRetryDelay(std::int64_t attempts);

}  // namespace nurv

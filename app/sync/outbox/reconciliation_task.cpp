#include "sync/outbox/reconciliation_task.h"

#include "core/json/lenient_values.h"

#include <algorithm>

namespace nurv {

namespace {

std::optional<Instant> timeMember(const Json& row, std::string_view key) {
    const std::optional<std::string> text = memberString(row, key);
    if (!text) return std::nullopt;
    return Instant::parseIso8601(*text);
}

}  // namespace

ReconciliationTask reconciliationTaskFromRow(const Json& row) {
    ReconciliationTask task;
    task.event_id = memberText(row, "event_id").value_or("");
    task.operation_id = memberText(row, "operation_id").value_or("");
    task.created_at = timeMember(row, "created_at").value_or(Instant());
    task.updated_at = timeMember(row, "updated_at").value_or(Instant());
    const std::string state = memberText(row, "state").value_or("");
    if (!state.empty()) task.state = state;
    const Json* attempts = findMember(row, "attempts");
    task.attempts = attempts != nullptr ? toIntLenient(*attempts, 0) : 0;
    const Json* restored = findMember(row, "authoritative_state_restored");
    task.restored = restored != nullptr && restored->is_number_integer() && restored->get<std::int64_t>() == 1;
    task.last_error = memberString(row, "last_error");
    task.next_attempt_at = timeMember(row, "next_attempt_at");
    return task;
}

Duration reconciliationRetryDelay(std::int64_t attempts) {
    constexpr Duration kCap = std::chrono::seconds(300);
    Duration delay = std::chrono::seconds(5);
    for (std::int64_t step = 1; step < attempts && delay < kCap; ++step) delay *= 2;
    return std::min(delay, kCap);
}

}  // namespace nurv

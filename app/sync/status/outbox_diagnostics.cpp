/*
 * Gathers the state of the send queue into one JSON report. Two free functions turn a single
 * outbox event or reconciliation task into an object, and the repository methods read the rows and
 * counts that feed them. collectOutboxDiagnostics joins the status counts, the unresolved events,
 * and the total and list of open tasks. Both lists are capped by kDiagnosticsOutboxRows, while the
 * totals are not.
 */
#include "sync/status/outbox_diagnostics.h"

#include "core/json/contract_timestamps.h"
#include "core/text/diagnostic_redaction.h"
#include "core/text/identifier_key.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/status/sync_status_counts.h"

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

namespace {

// A missing time becomes an explicit null, so the key is present in every object.
Json optionalInstantJson(const std::optional<Instant>& at) {
    return at ? Json(formatUtcIsoTimestamp(at->toUtc())) : Json(nullptr);
}

}  // namespace

// Fields are copied one by one, so a new record field stays out of the report until it is added
// here. Ids, keys and error text each go through their own normalizing, sanitizing or redacting
// helper; a new text field needs a fitting one as well.
Json outboxEventDiagnosticsJson(const OutboxEventRecord& event) {
    Json json = Json::object();
    json["event_id"] = normalizeDiagnosticId(event.event_id);
    json["entity_type"] = sanitizeIdentifierKey(event.entity_type, 64);
    json["entity_id"] = normalizeDiagnosticId(event.entity_id);
    json["operation"] = sanitizeIdentifierKey(event.operation, 64);
    json["status"] = sanitizeIdentifierKey(event.status, 64);
    json["created_at"] = formatUtcIsoTimestamp(event.created_at.toUtc());
    json["attempt_count"] = event.attempt_count;
    json["next_attempt_at"] = optionalInstantJson(event.next_attempt_at);
    // An absent failure class is handled like an empty one, and the same goes for last_error
    // below.
    json["failure_class"] = sanitizeIdentifierKey(event.failure_class.value_or(""), 64);
    json["last_error"] = redactDiagnosticError(event.last_error.value_or(""));
    return json;
}

Json reconciliationTaskDiagnosticsJson(const ReconciliationTask& task) {
    Json json = Json::object();
    json["event_id"] = normalizeDiagnosticId(task.event_id);
    json["operation_id"] = normalizeDiagnosticId(task.operation_id);
    json["state"] = sanitizeIdentifierKey(task.state, 64);
    json["attempts"] = task.attempts;
    json["created_at"] = formatUtcIsoTimestamp(task.created_at.toUtc());
    json["updated_at"] = formatUtcIsoTimestamp(task.updated_at.toUtc());
    json["next_attempt_at"] = optionalInstantJson(task.next_attempt_at);
    json["last_error"] = redactDiagnosticError(task.last_error.value_or(""));
    json["authoritative_state_restored"] = task.restored;
    return json;
}

// Unresolved is defined by exclusion: a status other than the three final ones is included, even
// one this code does not know. Rows come oldest first, so the cap drops the newest; event_id
// settles the order of events created at the same time.
std::vector<OutboxEventRecord> OutboxRepository::loadRecentUnresolvedOutboxEvents() {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    std::vector<OutboxEventRecord> events;
    for (const Json& row : db->query("SELECT * FROM next_outbox_events WHERE status NOT IN ('Applied', 'Rejected', "
                                     "'Superseded') ORDER BY created_at ASC, event_id ASC LIMIT ?",
                                     {kDiagnosticsOutboxRows})) {
        events.push_back(outboxEventFromRow(row));
    }
    return events;
}

Json OutboxRepository::collectOutboxDiagnostics() {
    // The schema pass runs once per connection (openWithSchema), not per count.
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    const SyncStatusCounts counts = countOutboxEventsByStatus(*db);
    Json recent = Json::array();
    for (const OutboxEventRecord& event : loadRecentUnresolvedOutboxEvents())
        recent.push_back(outboxEventDiagnosticsJson(event));
    // The count and the list share this condition, so both speak of the same set of tasks; a state
    // added here changes them together.
    static constexpr const char* kOpenTasks = "state IN ('PendingSnapshot', 'SnapshotInFlight', 'Blocked')";
    const std::vector<Json> total =
        db->query(std::string("SELECT COUNT(*) AS total FROM next_reconciliation_tasks WHERE ") + kOpenTasks);
    Json tasks = Json::array();
    // The limit applies to the list alone, so reconciliation_total can exceed the number of tasks
    // shown.
    for (const Json& row : db->query(std::string("SELECT * FROM next_reconciliation_tasks WHERE ") + kOpenTasks +
                                         " ORDER BY created_at ASC, event_id ASC LIMIT ?",
                                     {kDiagnosticsOutboxRows})) {
        tasks.push_back(reconciliationTaskDiagnosticsJson(reconciliationTaskFromRow(row)));
    }
    Json json = Json::object();
    json["outbox"] = counts.toJson();
    json["recent_unresolved"] = std::move(recent);
    json["unresolved_total"] = counts.unresolved();
    // An empty result or a row without "total" is reported as 0.
    json["reconciliation_total"] = total.empty() ? 0 : total.front().value("total", std::int64_t{0});
    json["reconciliation_tasks"] = std::move(tasks);
    return json;
}

}  // namespace nurv

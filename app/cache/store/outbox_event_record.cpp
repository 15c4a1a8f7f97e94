/*
 * Reads rows of next_outbox_events into typed records and tolerates columns that are missing or
 * malformed. A row arrives as a JSON object; small helpers look a column up, treat an absent one
 * like SQL NULL and turn the value into text, a time or a payload. Both queries open the database,
 * run the schema pass and then send their rows through the same converter, so a listed event and
 * one looked up by entity read alike.
 */
#include "cache/store/outbox_event_record.h"

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/database/outbox_schema_backfills.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

// The null is static because a reference is returned: a local would be gone before the caller read
// it. Otherwise the result points into `row` and must not outlive it.
const Json& outboxEventRecordColumn(const Json& row, std::string_view name) {
    static const Json kNull;
    const Json* value = findMember(row, name);
    return value != nullptr ? *value : kNull;
}

// The fallback replaces null alone. An empty string that is really stored in `status` does not
// turn into "Pending".
std::string textOr(const Json& value, std::string fallback) {
    return value.is_null() ? std::move(fallback) : jsonTextForm(value);
}

std::optional<std::string> outboxEventRecordOptionalText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

// Null and text that does not parse both give nothing, so a reader cannot tell a broken time from
// an absent one.
std::optional<Instant> optionalUtcTime(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(jsonTextForm(value)));
    if (!parsed) return std::nullopt;
    return parsed->toUtc();
}

// Valid JSON of another shape is dropped too: the text [1,2] parses, but gives an empty object.
Json decodePayload(const Json& value) {
    const std::string text = value.is_null() ? std::string("{}") : jsonTextForm(value);
    std::optional<Json> decoded = tryParseJson(text);
    if (!decoded || !decoded->is_object()) return Json::object();
    return std::move(*decoded);
}

}  // namespace

OutboxEventRecord outboxEventFromRow(const Json& row) {
    OutboxEventRecord record;
    record.event_id = textOr(outboxEventRecordColumn(row, "event_id"), "");
    record.entity_type = textOr(outboxEventRecordColumn(row, "entity_type"), "");
    record.entity_id = textOr(outboxEventRecordColumn(row, "entity_id"), "");
    record.operation = textOr(outboxEventRecordColumn(row, "operation"), "upsert");
    record.payload = decodePayload(outboxEventRecordColumn(row, "payload_json"));
    record.payload_hash = textOr(outboxEventRecordColumn(row, "payload_hash"), "");
    record.revision = toIntLenient(outboxEventRecordColumn(row, "revision"), 1);
    record.status = textOr(outboxEventRecordColumn(row, "status"), "Pending");
    // The queries below sort by the stored column and not by this value, so the fallback has no
    // say in which event counts as the newest.
    record.created_at = optionalUtcTime(outboxEventRecordColumn(row, "created_at")).value_or(Instant());
    record.updated_at = optionalUtcTime(outboxEventRecordColumn(row, "updated_at")).value_or(Instant());
    record.attempt_count = toIntLenient(outboxEventRecordColumn(row, "attempt_count"));
    record.retry_count = toIntLenient(outboxEventRecordColumn(row, "retry_count"));
    record.local_sequence = toIntLenient(outboxEventRecordColumn(row, "local_sequence"));
    record.recovery_cycle_count = toIntLenient(outboxEventRecordColumn(row, "recovery_cycle_count"));
    record.first_sent_at = optionalUtcTime(outboxEventRecordColumn(row, "first_sent_at"));
    record.next_attempt_at = optionalUtcTime(outboxEventRecordColumn(row, "next_attempt_at"));
    record.failure_class = outboxEventRecordOptionalText(outboxEventRecordColumn(row, "failure_class"));
    record.last_error = outboxEventRecordOptionalText(outboxEventRecordColumn(row, "last_error"));
    record.server_response = outboxEventRecordOptionalText(outboxEventRecordColumn(row, "server_response_json"));
    // Text that normalises to nothing leaves the field unset, so testing for presence is enough.
    if (const auto transport = outboxEventRecordOptionalText(outboxEventRecordColumn(row, "submit_transport"))) {
        std::string key = normalizedKey(*transport);
        if (!key.empty()) record.submit_transport = std::move(key);
    }
    return record;
}

void ensureOutboxSchema(SqliteDatabase& db) { ensureOutboxTables(db); }

// SQLite takes a negative LIMIT as no limit, so -1 would read the whole table, while 0 gives an
// empty list.
std::vector<OutboxEventRecord> listRecentOutboxEvents(MainDatabase& database, int limit) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    ensureOutboxSchema(*db);
    std::vector<OutboxEventRecord> records;
    db->forEachRow("SELECT * FROM next_outbox_events ORDER BY created_at DESC, event_id DESC LIMIT ?", {limit},
                   [&](const Json& row) { records.push_back(outboxEventFromRow(row)); });
    return records;
}

std::optional<OutboxEventRecord> findNewestOutboxEventOf(MainDatabase& database, const std::string& entityType,
                                                         const std::string& entityId) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    ensureOutboxSchema(*db);
    const std::optional<Json> row = db->queryOne(
        "SELECT * FROM next_outbox_events WHERE entity_type = ? AND entity_id = ? "
        "ORDER BY created_at DESC, event_id DESC LIMIT 1",
        {entityType, entityId});
    if (!row) return std::nullopt;
    return outboxEventFromRow(*row);
}

}  // namespace nurv

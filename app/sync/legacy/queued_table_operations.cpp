/*
 * Folds an edit of a cached row into an outbox operation that has yet to be sent, or queues a new
 * one. queueTablePatch tries mergeIntoPendingTablePatch first and inserts a table.patch when that
 * finds nothing; a row without a server id goes through mergeIntoPendingTableCreate, matched by
 * the local_ref inside the payload. The functions read and write on the caller's tx, and a payload
 * that cannot be read throws out to that caller.
 */
#include "sync/legacy/queued_table_operations.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/outbox/outbox_time.h"

#include <vector>

namespace nurv {

namespace {

// An absent payload counts as an empty object; stored text that is no JSON
// object fails the caller's operation, so nothing of it is written.
Json pendingPayload(const Json& row) {
    const Json text = row.value("payload_json", Json());
    if (!text.is_string()) return Json::object();
    // With exceptions switched off, broken text parses to a discarded value, which is no object
    // either, so the one check below covers both cases.
    Json payload = Json::parse(text.get<std::string>(), nullptr, false);
    if (!payload.is_object()) throw FormatError("Invalid legacy operation payload");
    return payload;
}

void rewritePayload(SqliteDatabase& tx, const Clock& clock, const Json& row, Json payload, const Json& fields) {
    // New values replace stored ones key by key and other keys stay: {"id":7,"a":1} with the
    // fields {"a":2,"b":3} becomes {"id":7,"a":2,"b":3}.
    for (const auto& entry : fields.items()) payload[entry.key()] = entry.value();
    tx.execute("UPDATE outbox_operations SET payload_json = ?, updated_at = ? WHERE id = ?",
               {payload.dump(), outboxTimeText(clock.now()), row.value("id", Json())});
}

}  // namespace

void queueTablePatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const Json& fields,
                     std::int64_t rowId, const std::string& table) {
    if (mergeIntoPendingTablePatch(tx, clock, table, rowId, fields)) return;
    Json payload = Json::object({{"id", rowId}});
    for (const auto& entry : fields.items()) payload[entry.key()] = entry.value();
    // The row id is passed as decimal text, the form in which mergeIntoPendingTablePatch looks it
    // up.
    insertLegacyOutboxOperation(tx, clock, deviceId, "table.patch", payload, std::to_string(rowId), table);
}

bool mergeIntoPendingTablePatch(SqliteDatabase& tx, const Clock& clock, const std::string& table, std::int64_t rowId,
                                const Json& fields) {
    // The newest patch must take the fields: in an older one they could be overwritten when the
    // newer patch is applied after it. The rowid settles a tie of equal created_at.
    const std::optional<Json> pending =
        tx.queryOne(std::string("SELECT id, payload_json FROM outbox_operations WHERE ") + kUnsentLegacyOperationSql +
                        " AND operation_type = 'table.patch' AND table_name = ? AND row_id = ? "
                        "ORDER BY created_at DESC, rowid DESC LIMIT 1",
                    {table, std::to_string(rowId)});
    if (!pending) return false;
    Json payload = pendingPayload(*pending);
    payload["id"] = rowId;
    rewritePayload(tx, clock, *pending, std::move(payload), fields);
    return true;
}

bool mergeIntoPendingTableCreate(SqliteDatabase& tx, const Clock& clock, const std::string& table,
                                 const std::string& localRef, const Json& fields) {
    const std::string ref = trimText(localRef);
    // A blank reference would equal a blank local_ref and so change an unrelated create.
    if (ref.empty()) return false;
    for (const Json& row : openLegacyOperations(tx, "table.create", table)) {
        Json payload = pendingPayload(row);
        if (trimText(jsonTextForm(payload.value("local_ref", Json()))) != ref) continue;
        for (const auto& entry : fields.items()) payload[entry.key()] = entry.value();
        // The merged payload is handed over whole, not just the edited fields, because a new
        // create queued in place of a sent one has to describe the entire row.
        foldIntoLegacyOperation(tx, clock, row, payload);
        return true;
    }
    return false;
}

}  // namespace nurv

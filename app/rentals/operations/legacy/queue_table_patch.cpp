/*
 * Keeps local edits of one table row together: a pending "table.patch" for the row absorbs the new
 * fields, and without one a new operation is inserted.
 */
#include "rentals/operations/legacy/queue_table_patch.h"

#include "core/base/errors.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/outbox/outbox_time.h"

namespace nurv {

void queueTablePatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const Json& fields,
                     const std::string& rowId, const std::string& table) {
    const std::optional<Json> pending = tx.queryOne(
        "SELECT id, payload_json FROM outbox_operations WHERE status = 'Pending' AND operation_type = 'table.patch' "
        "AND table_name = ? AND row_id = ? ORDER BY created_at DESC LIMIT 1",
        {table, rowId});
    if (pending) {
        const Json text = pending->value("payload_json", Json());
        // A payload that is not text starts as an empty object. Text that does not parse gives a
        // discarded value instead of an exception, which the check below turns into the
        // FormatError.
        Json payload = text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json::object();
        if (!payload.is_object()) throw FormatError("Invalid legacy operation payload");
        // Later fields win over earlier ones of the same name.
        payload.update(fields);
        tx.execute("UPDATE outbox_operations SET payload_json = ?, updated_at = ? WHERE id = ?",
                   {payload.dump(), outboxTimeText(clock.now()), pending->at("id")});
        return;
    }
    Json payload = Json::object({{"id", rowId}});
    payload.update(fields);
    insertLegacyOutboxOperation(tx, clock, deviceId, "table.patch", payload, rowId, table);
}

}  // namespace nurv

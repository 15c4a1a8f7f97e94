/*
 * Keeps edits to a legacy repair in as few outbox operations as possible. Each queue function
 * first tries its merge function, which looks for an unsent operation of the same repair and lays
 * the new fields over its payload; a new operation is inserted only when the merge answers false.
 * Creates are matched by the local id inside the payload, patches by the row_id column. The
 * functions open no transaction themselves, so the caller's must cover them together with the
 * cache row they belong to.
 */
#include "repairs/operations/legacy/legacy_repair_outbox.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/store/payload_member.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/outbox/outbox_time.h"

namespace nurv {

namespace {

Json waitingPayload(const Json& row) {
    const Json text = row.value("payload_json", Json());
    if (text.is_null()) return Json::object();
    // Parsing with exceptions off gives a discarded value for broken text, which then fails the
    // object test like any other non-object. Only a missing or null payload counts as empty.
    Json payload = text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json();
    if (!payload.is_object()) throw FormatError("Invalid legacy operation payload");
    return payload;
}

// Only the payload and updated_at change; the operation keeps its id and created_at, and so its
// place in the newest-first search below.
void rewriteWaiting(SqliteDatabase& tx, const Clock& clock, const Json& row, const Json& payload) {
    tx.execute("UPDATE outbox_operations SET payload_json = ?, updated_at = ? WHERE id = ?",
               {payload.dump(), outboxTimeText(clock.now()), row.at("id")});
}

}  // namespace

bool mergePendingRepairCreate(SqliteDatabase& tx, const Clock& clock, const std::string& localRepairId,
                              const Json& fields) {
    const std::string local = trimText(localRepairId);
    if (local.empty()) return false;
    for (const Json& row : openLegacyOperations(tx, "repair.create")) {
        Json payload = waitingPayload(row);
        if (trimText(payloadMemberText(payload, "local_repair_id")) != local) continue;
        // Same-named keys are overwritten and the others stay: a waiting price 100 and status
        // "in_progress" merged with status "issued" keeps the price and becomes issued.
        payload.update(fields);
        foldIntoLegacyOperation(tx, clock, row, payload);
        return true;
    }
    return false;
}

std::string queueLegacyRepairCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                                    const Json& payload) {
    const std::string local = trimText(payloadMemberText(payload, "local_repair_id"));
    // A payload without a local id can't be merged, so it is inserted as a new operation.
    if (!mergePendingRepairCreate(tx, clock, local, payload)) {
        insertLegacyOutboxOperation(tx, clock, deviceId, "repair.create", payload, std::nullopt, "repairs");
    }
    return local;
}

bool mergePendingRepairPatch(SqliteDatabase& tx, const Clock& clock, std::int64_t repairId, const Json& fields) {
    const std::optional<Json> row =
        tx.queryOne(std::string("SELECT id, payload_json FROM outbox_operations WHERE ") + kUnsentLegacyOperationSql +
                        " AND operation_type = 'repair.patch' AND table_name = 'repairs' AND row_id = ? "
                        "ORDER BY created_at DESC, rowid DESC LIMIT 1",
                    {std::to_string(repairId)});
    if (!row) return false;
    Json payload = waitingPayload(*row);
    payload["id"] = repairId;
    payload["repair_id"] = repairId;
    payload.update(fields);
    rewriteWaiting(tx, clock, *row, payload);
    return true;
}

void queueLegacyRepairPatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const Json& fields,
                            std::int64_t repairId) {
    if (mergePendingRepairPatch(tx, clock, repairId, fields)) return;
    Json payload = Json::object({{"id", repairId}, {"repair_id", repairId}});
    payload.update(fields);
    // The id is passed as text, the same form in which mergePendingRepairPatch looks up row_id.
    insertLegacyOutboxOperation(tx, clock, deviceId, "repair.patch", payload, std::to_string(repairId), "repairs");
}

}  // namespace nurv

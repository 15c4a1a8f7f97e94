/*
 * Moves a repair between its working states or returns a finished one to work, through one
 * function with a reopen flag. The inputs are checked and the command is built first; the
 * transaction then handles a replay, compares the revision, judges the stored status, and writes
 * the repair and the staged operation. Whether the stored status is open decides which transitions
 * are allowed and whether the issue marks are cleared.
 */
#include "repairs/operations/status/repair_status_command.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"

#include <algorithm>
#include <array>

namespace nurv {

// A word outside the list, or a blank one, counts as not open. The array size must match the
// number of words: a spare element would be an empty string and would make a blank status open.
bool isOpenStoredRepairStatus(const std::string& status) {
    static const std::array<std::string_view, 13> kOpen = {
        "active",  "accepted", "created",  "in_progress", "in_work",      "new", "open",
        "pending", "ready",    "received", "repair",      "repair_ready", "work"};
    const std::string code = normalizeCodeText(status);
    return std::find(kOpen.begin(), kOpen.end(), code) != kOpen.end();
}

std::string buildRepairStatusCommand(BusinessOperationStore& store, const RepairStatusInputs& inputs) {
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "repair status operation");
    const std::string repairId = requireServerUuid(inputs.repair.local_repair_id, "repair");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    const std::string employeeId = requireServerUuid(inputs.employee.local_ref, "repair operator");
    const std::string status = normalizeCodeText(inputs.status);
    // Applies to a reopen as well, although its command does not carry the status.
    if (status != "pending" && status != "in_progress" && status != "ready") {
        throw StateError("Repair status must be pending, in_progress, or ready.");
    }
    const std::string reason = trimText(inputs.reason.value_or(""));
    if (inputs.reopen && reason.empty()) throw StateError("Укажите причину возврата ремонта в работу.");
    if (utf16Length(reason) > 500)
        throw StateError("Причина возврата ремонта в работу должна быть не длиннее 500 символов.");
    const std::optional<std::string> auditReason = requireRepairAuditReason(inputs.auditReason);

    // The revision comes from the caller's copy of the repair and is compared with the cache
    // inside the transaction, so a change made in between is refused.
    const std::int64_t expected = inputs.repair.revision;
    Json command =
        inputs.reopen
            ? repairCommandHead(operationId, "repair_reopen", "repair_reopen.v1", repairId, expected)
            : repairCommandHead(operationId, "repair_status_update", "repair_status_update.v1", repairId, expected);
    command["point_id"] = pointId;
    command["employee_id"] = employeeId;
    // A reopen sends its reason and no status; an audit reason is sent only with an ordinary
    // status change.
    if (inputs.reopen) {
        command["reason"] = reason;
    } else {
        command["status"] = status;
        if (auditReason) command["audit_reason"] = *auditReason;
    }
    // Taken once, so that the command, the repair's updated_at and reopened_at and the staged
    // operation carry the same time.
    const std::string at = store.clock().now().toUtc().toIso8601();
    command["occurred_at"] = at;

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // Has to precede the revision check: after the first run the cached repair is at expected
        // + 1 and would no longer match.
        if (isRepairCommandReplay(*db, operationId, command, RepairOperationFamily::details)) return;
        const CachedRepair repair = requireRepairAtRevision(*db, repairId, expected);
        const bool storedOpen = isOpenStoredRepairStatus(payloadMemberText(repair.payload, "status"));
        if (!inputs.reopen && !storedOpen)
            throw RepairProjectionRejected("A terminal repair cannot be returned to work.");
        if (inputs.reopen && !isFinishedRepairStatus(inputs.repair.status)) {
            throw RepairProjectionRejected("Only an issued or completed repair can be reopened.");
        }
        // A stored "issued" repair may go to in_progress; asking for "ready" or "pending" in the
        // same step is refused.
        if (!storedOpen && status != "in_progress") {
            throw RepairProjectionRejected("A terminal repair can only be reopened into in_progress.");
        }
        Json payload = repair.payload;
        payload["status"] = status;
        // The old issue marks must go: recordRepairPrepayment refuses a repair that has issued_at,
        // whatever its status. The count goes up by one with each such return, for example from 2
        // to 3.
        if (!storedOpen) {
            payload["issued_at"] = nullptr;
            payload["closed_at"] = nullptr;
            payload["reopened_at"] = at;
            payload["reopen_count"] = toIntLenient(payloadMember(repair.payload, "reopen_count")) + 1;
        }
        payload["updated_at"] = at;
        payload["revision"] = expected + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, payload, pointId, expected + 1);
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
    });
    return operationId;
}

}  // namespace nurv

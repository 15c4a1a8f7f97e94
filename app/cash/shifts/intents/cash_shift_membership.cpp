/*
 * Answers who is in a cash shift from its member list, falling back to the opener when the list is
 * empty, and stages a join or a leave as a pending business operation. joinCashShift runs the
 * membership checks on the shift record passed in, before any transaction starts. The cached row
 * and its outbox event are then written in one transaction, which begins by looking for a row
 * already stored under the operation id.
 */
#include "cash/shifts/intents/cash_shift_membership.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

std::vector<CashShiftMember> activeShiftMembers(const EmployeeShiftRecord& shift) {
    std::vector<CashShiftMember> active;
    for (const CashShiftMember& member : shift.members)
        if (!member.left_at) active.push_back(member);
    return active;
}

bool isActiveShiftMember(const EmployeeShiftRecord& shift, const std::string& employeeServerId) {
    const std::string id = normalizedKey(employeeServerId);
    // Without this return an empty id would equal a listed member whose own employee_id is blank.
    if (id.empty()) return false;
    for (const CashShiftMember& member : activeShiftMembers(shift))
        if (normalizedKey(member.employee_id) == id) return true;
    return false;
}

bool isEmployeeInShift(const EmployeeShiftRecord& shift, const EmployeeRecord& employee) {
    // A list that isn't empty decides alone: if the opener is listed with left_at set, the answer
    // is false, although employee_id still names them.
    if (!shift.members.empty()) return isActiveShiftMember(shift, employee.local_ref.value_or(""));
    return shift.employee_id && *shift.employee_id == employee.id;
}

int activeMemberCount(const EmployeeShiftRecord& shift) {
    // Counting the opener as 1 makes the last-member check in joinCashShift hold for a shift
    // without a list too.
    if (shift.members.empty()) return 1;
    return static_cast<int>(activeShiftMembers(shift).size());
}

std::string joinCashShift(BusinessOperationStore& store, const ShiftMembershipInput& input) {
    const std::string pointId = requireServerUuidRu(input.point.external_id.value_or(""), "point id");
    const std::string operationId = requireServerUuidRu(input.operationId, "operation id");
    const std::string shiftId = requireServerUuidRu(input.shift.local_shift_id.value_or(""), "shift id");
    const std::string employeeId = requireServerUuidRu(input.employee.local_ref.value_or(""), "employee id");
    if (normalizedKey(input.shift.status) != "active" || isWorkScheduleRecord(input.shift)) {
        throw StateError(kShiftAlreadyClosedMessage);
    }
    const bool member = isEmployeeInShift(input.shift, input.employee);
    const bool join = input.kind == ShiftMembershipKind::join;
    if (join && member) throw StateError(input.employee.name + " уже в смене.");
    if (!join && !member) throw StateError(input.employee.name + " не в этой смене.");
    // With two members listed and one already gone the count is 1, so the other can't leave: the
    // shift has to be closed with a cash count instead.
    if (!join && activeMemberCount(input.shift) <= 1) throw StateError(kLastShiftMemberMessage);

    Json payload = Json::object();
    payload["id"] = operationId;
    payload["operation_id"] = operationId;
    payload["kind"] = join ? "cash_shift_join" : "cash_shift_leave";
    payload["point_id"] = pointId;
    payload["shift_id"] = shiftId;
    payload["employee_id"] = employeeId;
    payload["occurred_at"] = input.at.toUtc().toIso8601();

    EntityCacheStore& cache = store.entityCache();
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        const Json stored = db.queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? "
            "AND operation <> 'delete' LIMIT 1",
            {operationId});
        if (!stored.is_null()) {
            CachedEntityRecord row;
            row.payload = decodeJsonObjectOrEmpty(jsonTextForm(stored));
            // The payload compared includes occurred_at, so a retry has to carry the same instant
            // as well as the same operation id. A match returns before the upsert and the enqueue,
            // so no second event is queued.
            if (canonicalPayloadJson(comparablePayloadOfRow(row)) != canonicalPayloadJson(payload))
                throw StateError(kShiftMembershipIdReusedMessage);
            return;
        }
        Json row = payload;
        // Status and revision go only into the cached row; the outbox event below takes the
        // payload without them.
        row["status"] = "pending";
        row["revision"] = 1;
        const std::string now = store.clock().now().toUtc().toIso8601();
        cache.upsertEntityCacheRow(db, now, operationId, "business_operations", row, 1);
        OutboxEnqueueOptions options;
        options.coalesce = false;
        store.outbox().enqueueOutboxEvent(db, operationId, "business_operations", newBusinessOperationUuid(), payload,
                                          1, options);
    });
    return operationId;
}

}  // namespace nurv

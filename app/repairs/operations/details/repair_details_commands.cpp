/*
 * Builds two repair commands that each change the cached repair row and stage the matching
 * operation. Both check their inputs first, then open the database and, in one transaction, load
 * the repair at the expected revision, write it back with the revision raised by one and stage the
 * command. Row and command belong together: a change staged without its row, or the reverse, would
 * leave the cache and the queued operations telling different stories. The details update takes
 * its operation id from the caller and recognises a replay, while the administrative correction
 * makes new ids on each call.
 */
#include "repairs/operations/details/repair_details_commands.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/store/repair_rows.h"

namespace nurv {

// Both texts are replaced on each call, so the caller must pass the full current bike name and
// problem, not only the one that changed.
RepairDetailsUpdateResult buildRepairDetailsCommand(BusinessOperationStore& store, const RepairDetailsInputs& inputs) {
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "repair details operation");
    const std::string repairId = requireServerUuid(std::optional<std::string>(inputs.repairId), "repair");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    const std::string employeeId = requireServerUuid(inputs.employee.local_ref, "repair operator");
    requirePositiveRepairRevision(inputs.expectedRevision);
    const std::string bikeName = trimText(inputs.bikeName);
    // Measured after trimming, in UTF-16 units: 255 pass, 256 are refused.
    if (utf16Length(bikeName) > 255) throw StateError("Название велосипеда в ремонте слишком длинное.");
    const std::string problem = trimText(inputs.problemDescription);
    if (utf16Length(problem) > 20000) throw StateError("Описание ремонта слишком длинное.");
    const std::optional<std::string> reason = requireRepairAuditReason(inputs.auditReason);

    Json command = repairCommandHead(operationId, "repair_details_update", "repair_details_update.v1", repairId,
                                     inputs.expectedRevision);
    command["point_id"] = pointId;
    command["employee_id"] = employeeId;
    command["bike_name"] = bikeName;
    command["problem_description"] = problem;
    if (reason) command["audit_reason"] = *reason;
    // The clock is read once and the text taken back from the command, so the row, the staged
    // operation and the command carry the same time.
    command["occurred_at"] = store.clock().now().toUtc().toIso8601();
    const std::string at = command["occurred_at"].get<std::string>();

    // Prepared for the ordinary path: expected revision 7 answers 8 with replayed false. Only the
    // replay branch changes it.
    RepairDetailsUpdateResult result{operationId, false, inputs.expectedRevision + 1};
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // Must come before the revision check. After a first run at expected revision 7 the cached
        // repair stands at 8, so a retry that still says 7 would be refused as out of date.
        // Returning here leaves the row and the staged operations untouched.
        if (isRepairCommandReplay(*db, operationId, command, RepairOperationFamily::details)) {
            result.replayed = true;
            result.revision = currentRepairRevision(*db, repairId, inputs.expectedRevision + 1);
            return;
        }
        const CachedRepair repair = requireRepairAtRevision(*db, repairId, inputs.expectedRevision);
        requireRepairOfPoint(repair.payload, pointId);
        // Starts from a copy of the cached payload, so fields this command does not name survive.
        // The command's bike_name is stored in the row as bike_description.
        Json payload = repair.payload;
        payload["bike_description"] = bikeName;
        payload["problem_description"] = problem;
        payload["updated_at"] = at;
        // The revision stands both inside the payload and in the row argument below; the two must
        // stay equal.
        payload["revision"] = inputs.expectedRevision + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, payload, pointId,
                                 inputs.expectedRevision + 1);
        // The first id is new for this staging, while operationId stays the caller's, which is
        // what a retry is recognised by.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
    });
    return result;
}

void checkRepairAdminCorrectionInputs(const RepairAdminCorrectionInputs& inputs) {
    requireServerUuid(std::optional<std::string>(inputs.repairId), "repair");
    if (inputs.masterId) requireServerUuid(inputs.masterId, "repair master");
    requireServerUuid(inputs.employee.local_ref, "repair operator");
    // Tests whether a field was supplied, not whether its value differs: sending the master the
    // repair already has passes.
    if (!inputs.masterId && !inputs.acceptedAt && !inputs.issuedAt && !inputs.bikeName && !inputs.problemDescription) {
        throw StateError("В ремонте ничего не изменено.");
    }
    requirePositiveRepairRevision(inputs.expectedRevision);
    requireRepairAuditReason(inputs.auditReason);
}

BusinessOperationResult buildRepairAdminCorrectionCommand(BusinessOperationStore& store,
                                                          const RepairAdminCorrectionInputs& inputs) {
    // Run for its exceptions only; the ids and the reason are obtained again below because the
    // check returns nothing.
    checkRepairAdminCorrectionInputs(inputs);
    const std::string repairId = requireServerUuid(std::optional<std::string>(inputs.repairId), "repair");
    std::optional<std::string> masterId;
    if (inputs.masterId) masterId = requireServerUuid(inputs.masterId, "repair master");
    const std::string employeeId = requireServerUuid(inputs.employee.local_ref, "repair operator");
    const std::optional<std::string> reason = requireRepairAuditReason(inputs.auditReason);
    std::optional<std::string> acceptedAt;
    if (inputs.acceptedAt) acceptedAt = inputs.acceptedAt->toUtc().toIso8601();
    std::optional<std::string> issuedAt;
    if (inputs.issuedAt) issuedAt = inputs.issuedAt->toUtc().toIso8601();
    const std::string at = store.clock().now().toUtc().toIso8601();
    const std::string operationId = newBusinessOperationUuid();
    const std::string eventId = newBusinessOperationUuid();

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        const CachedRepair repair = requireRepairAtRevision(*db, repairId, inputs.expectedRevision);
        // The inputs carry no point, so it is read from the cached repair. That is why the command
        // is put together inside the transaction.
        const std::string pointId = requireServerUuid(repair.payload.value("point_id", Json()), "repair point");
        Json payload = repair.payload;
        if (masterId) payload["master_id"] = *masterId;
        // The acceptance time is kept in the row as created_at, while the command calls it
        // accepted_at.
        if (acceptedAt) payload["created_at"] = *acceptedAt;
        if (inputs.bikeName) payload["bike_description"] = trimText(*inputs.bikeName);
        if (inputs.problemDescription) payload["problem_description"] = trimText(*inputs.problemDescription);
        // One issue time fills three row fields, so issued, closed and completed times agree. The
        // command sends it once, as issued_at.
        if (issuedAt) {
            payload["issued_at"] = *issuedAt;
            payload["closed_at"] = *issuedAt;
            payload["completed_at"] = *issuedAt;
        }
        payload["updated_at"] = at;
        payload["revision"] = repair.revision + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, payload, pointId,
                                 repair.revision + 1);

        Json command = repairCommandHead(operationId, "repair_admin_correction", "repair_admin_correction.v1", repairId,
                                         inputs.expectedRevision);
        command["point_id"] = pointId;
        command["employee_id"] = employeeId;
        if (masterId) command["master_id"] = *masterId;
        if (acceptedAt) command["accepted_at"] = *acceptedAt;
        if (issuedAt) command["issued_at"] = *issuedAt;
        if (inputs.bikeName) command["bike_name"] = trimText(*inputs.bikeName);
        if (inputs.problemDescription) command["problem_description"] = trimText(*inputs.problemDescription);
        if (reason) command["audit_reason"] = *reason;
        command["occurred_at"] = at;
        store.stageBusinessOperation(*db, eventId, at, operationId, command, pointId);
    });
    return BusinessOperationResult{operationId};
}

}  // namespace nurv

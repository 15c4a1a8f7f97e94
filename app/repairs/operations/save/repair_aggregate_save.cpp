/*
 * Saves a repair with its service and part lines in two stages: the inputs become a checked JSON
 * command, and the command is then applied to the cache inside a transaction. The second stage
 * reads everything from the command and the stored rows, never from the inputs, so what is cached
 * and what is staged share one source. Expected revision 0 selects creation and any higher one a
 * change of an existing repair. The save moves no money, but it keeps a prepayment that the repair
 * already holds.
 */
#include "repairs/operations/save/repair_aggregate_save.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/store/repair_ledger.h"
#include "repairs/operations/store/repair_line_writers.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_amounts.h"

#include <cmath>
#include <set>

namespace nurv {

namespace {

// A price of zero passes, so a line may be free of charge.
Money unitPriceOf(Money price, const char* message) {
    if (price.isNegative()) throw StateError(message);
    return price;
}

std::string requireUuidText(const std::string& value, const std::string& label) {
    return requireServerUuid(std::optional<std::string>(value), label);
}

// Expects a normalized code. "ready" is absent, so a finished repair that has not been issued can
// still be edited.
bool isTerminalAggregateStatus(const std::string& status) {
    return status == "issued" || status == "completed" || status == "closed" || status == "cancelled" ||
           status == "canceled" || status == "deleted";
}

}  // namespace

// Works without the database. The clock goes only to the shift resolution; the command's time
// comes from the inputs.
Json repairAggregateSaveCommand(const RepairAggregateSaveInputs& inputs, const Clock& clock) {
    const std::string operationId = requireUuidText(inputs.operationId, "repair aggregate operation");
    const std::string repairId = requireUuidText(inputs.repairId, "repair");
    const std::string clientId = requireUuidText(inputs.clientId, "client");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    const std::string masterId = requireServerUuid(inputs.master.local_ref, "repair master");
    const std::string actorId =
        inputs.actor ? trimText(inputs.actor->local_ref.value_or(std::string())) : std::string();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(inputs.login, inputs.occurredAt, inputs.point, inputs.shift, clock);
    std::optional<std::string> shiftId;
    if (shift) shiftId = requireServerUuid(shift->local_shift_id, "shift");
    if (inputs.expectedRevision < 0) throw StateError("Expected repair revision cannot be negative.");
    const std::string status = toLowerText(trimText(inputs.status));
    if (status.empty()) throw StateError("Repair status is required.");
    const std::optional<std::string> auditReason = requireRepairAuditReason(inputs.auditReason);

    // Line ids share one set across services and parts, so a service line and a part line cannot
    // have the same id. Services and parts have a set each: one service may appear on one line
    // only, and repeats are expressed by its quantity.
    std::set<std::string> lineIds;
    std::set<std::string> serviceIds;
    std::set<std::string> partIds;
    Json services = Json::array();
    for (const RepairServiceLine& line : inputs.services) {
        const std::string lineId = requireUuidText(line.line_id, "repair service line");
        const std::string serviceId = requireUuidText(line.service_id, "repair service");
        if (!lineIds.insert(lineId).second) throw StateError("Duplicate repair line id.");
        if (!serviceIds.insert(serviceId).second) throw StateError("Одна и та же услуга выбрана дважды.");
        const double qty = requirePositiveQuantity(Json(line.qty), "service quantity");
        const Money price = unitPriceOf(line.price, "service price must be finite and non-negative.");
        services.push_back(Json::object({{"line_id", lineId},
                                         {"service_id", serviceId},
                                         {"name", trimText(line.name)},
                                         {"qty", quantityJsonValue(qty)},
                                         {"unit_price", moneyJsonReal(price)}}));
    }
    Json parts = Json::array();
    for (const RepairPartLine& line : inputs.parts) {
        const std::string lineId = requireUuidText(line.line_id, "repair part line");
        const std::string partId = requireUuidText(line.part_id, "repair part");
        if (!lineIds.insert(lineId).second) throw StateError("Duplicate repair line id.");
        if (!partIds.insert(partId).second) throw StateError("Одна и та же запчасть выбрана дважды.");
        const double qty = requirePositiveQuantity(Json(line.qty), "part quantity");
        const Money price = unitPriceOf(line.price, "part price must be finite and non-negative.");
        // Unlike a service line, a part line carries no name, only the part id.
        parts.push_back(Json::object({{"line_id", lineId},
                                      {"part_id", partId},
                                      {"qty", quantityJsonValue(qty)},
                                      {"unit_price", moneyJsonReal(price)}}));
    }

    // applyRepairAggregateSave reads id, repair_id and expected_revision back from the command, so
    // these keys must stay in step with it.
    Json command = repairCommandHead(operationId, "repair_aggregate_save", "repair_aggregate_save.v2", repairId,
                                     inputs.expectedRevision);
    command["client_id"] = clientId;
    command["point_id"] = pointId;
    command["master_id"] = masterId;
    // Without an actor the key is kept with a null, while shift_id and audit_reason are left out
    // altogether when absent.
    command["employee_id"] = actorId.empty() ? Json() : Json(actorId);
    if (shiftId) command["shift_id"] = *shiftId;
    command["status"] = status;
    command["bike_name"] = trimText(inputs.bikeText);
    command["fields"] = Json::object(
        {{"problem_description", trimText(inputs.problemText)}, {"work_description", trimText(inputs.workText)}});
    command["services"] = services;
    command["parts"] = parts;
    // These two are fixed, even for a repair with a held prepayment: the command reports no
    // payment, and only the cached repair row shows the prepaid amount.
    command["payment_status"] = "unpaid";
    command["cash_entries"] = Json::array();
    if (auditReason) command["audit_reason"] = *auditReason;
    command["occurred_at"] = inputs.occurredAt.toUtc().toIso8601();
    return command;
}

// Must run inside a transaction opened by the caller, since it writes the repair, its lines and
// the staged operation one after another.
RepairOperationResult applyRepairAggregateSave(BusinessOperationStore& store, SqliteDatabase& tx, const Json& command) {
    const std::string operationId = command.at("id").get<std::string>();
    const std::string repairId = command.at("repair_id").get<std::string>();
    const std::int64_t expected = command.at("expected_revision").get<std::int64_t>();
    // Comes before the revision check because the first run already raised the revision. If the
    // command expected 4, the cache now holds 5, and a repeat would otherwise be reported as a
    // conflict.
    if (isRepairCommandReplay(tx, operationId, command, RepairOperationFamily::aggregate)) {
        return RepairOperationResult{operationId, true, currentRepairRevision(tx, repairId, expected + 1)};
    }
    const std::string at = command.at("occurred_at").get<std::string>();
    const std::string pointId = command.at("point_id").get<std::string>();
    // The total is computed from the command's lines, so it cannot disagree with the lines written
    // below.
    const Money total = repairLinesTotal(command.at("services"), command.at("parts"));

    Json stored = Json::object();
    std::optional<Money> prepayment;
    const std::optional<Json> row = findEntityCacheRow(tx, "repairs", repairId);
    // Revision 0 promises that the repair does not exist yet. A row found under its id is a
    // conflict between 0 and the revision of that row.
    if (expected == 0) {
        if (row) throw RepairRevisionConflict(0, maxRevision(*row, decodeEntityPayload(*row)));
    } else {
        const CachedRepair repair = requireRepairAtRevision(tx, repairId, expected);
        stored = repair.payload;
        // Paid money counts as a prepayment only if the repair is not issued and the held
        // prepayment rows add up to exactly the paid amount. Rows of 1500 and 500 explain a paid
        // amount of 2000; with the 1500 row alone the money has another origin and the save is
        // refused below.
        const Money paid = Money::fromRoubles(toDoubleLenient(stored.value("paid_amount", Json())));
        if (paid.isPositive() && trimText(payloadMemberText(stored, "issued_at")).empty() &&
            sumHeldRepairPrepayment(tx, repairId) == paid) {
            prepayment = paid;
        }
        if (isTerminalAggregateStatus(normalizeCodeTextOf(stored.value("status", Json())))) {
            throw RepairProjectionRejected("A terminal repair cannot be changed by an aggregate save.");
        }
        const std::optional<std::string> paymentStatus =
            normalizePaymentStatus(jsonTextForm(stored.value("payment_status", Json())));
        // A recognised prepayment lets a status other than "unpaid" through, since recording it
        // set "partial" or "paid". Without one, either such a status or a positive paid amount is
        // enough to refuse.
        if (!prepayment && ((paymentStatus && *paymentStatus != "unpaid") || paid.isPositive())) {
            throw RepairProjectionRejected("A repair with payment facts cannot be changed by an aggregate save.");
        }
        // The lines may be cut down to the prepaid sum but not below it: with 2000 held, a new
        // total of 2000 passes and 1800 is refused.
        if (prepayment && *prepayment > total) {
            throw StateError("Сумма ремонта не может быть меньше предоплаты " + formatRublesExact(*prepayment) + ".");
        }
        // A repair stored without a client may receive one here; a client already set cannot be
        // exchanged. The master below follows the same rule.
        const std::string storedClient = toLowerText(trimText(payloadMemberText(stored, "client_id")));
        if (!storedClient.empty() && storedClient != command.at("client_id")) {
            throw StateError("Ремонт относится к другому клиенту.");
        }
        const std::string storedMaster = toLowerText(trimText(payloadMemberText(stored, "master_id")));
        if (!storedMaster.empty() && storedMaster != command.at("master_id")) {
            throw StateError("Repair master is immutable; use an audited reassignment operation.");
        }
    }
    // Deleted lines cannot match a new line (the ownership check refuses
    // their ids) and are never marked again, so the live rows decide.
    const std::vector<Json> serviceRows = listRepairLineRows(tx, "repair_services", repairId, false);
    const std::vector<Json> partRows = listRepairLineRows(tx, "repair_parts", repairId, false);
    // A blank or "pending" write-off status leaves the parts editable. Any other status on a
    // single live part refuses the whole save, even if that part's line would stay the same.
    for (const Json& part : partRows) {
        const std::string writeoff = normalizeCodeTextOf(decodeEntityPayload(part).value("writeoff_status", Json()));
        if (!writeoff.empty() && writeoff != "pending") {
            throw RepairProjectionRejected("Repair parts were already written off and cannot be replaced.");
        }
    }
    // This check belongs before the first write, together with the refusals above, so that a
    // refused save has not touched any row.
    checkRepairLineOwnership(tx, repairId, command.at("services"), command.at("parts"));

    const std::int64_t revision = expected + 1;
    // For an existing repair the stored payload is the base, so members this save does not know
    // are kept; a new repair starts from an empty object.
    Json repair = stored;
    repair["id"] = repairId;
    repair["point_id"] = pointId;
    repair["client_id"] = command.at("client_id");
    repair["master_id"] = command.at("master_id");
    repair["bike_description"] = command.at("bike_name");
    repair["status"] = command.at("status");
    repair["problem_description"] = command.at("fields").at("problem_description");
    repair["work_description"] = command.at("fields").at("work_description");
    repair["total_amount"] = moneyJsonReal(total);
    if (expected == 0) {
        repair["paid_amount"] = 0;
        repair["payment_status"] = "unpaid";
        repair["payment_method"] = nullptr;
        repair["created_at"] = at;
    } else if (prepayment) {
        // The prepaid amount is kept and only its status is worked out again for the new total:
        // 2000 held of 5000 is "partial", 2000 of 2000 is "paid". The payment method stays as
        // copied from the stored payload.
        repair["paid_amount"] = moneyJsonReal(*prepayment);
        repair["payment_status"] = *prepayment < total ? "partial" : "paid";
    } else {
        repair["paid_amount"] = 0;
        repair["payment_status"] = "unpaid";
        // Keeps the stored method and writes an explicit null when there was none.
        repair["payment_method"] = stored.value("payment_method", Json());
    }
    repair["updated_at"] = at;
    repair["revision"] = revision;
    // The revision goes into the payload and is also passed for the row; both must be the same
    // value.
    upsertProjectedEntityRow(store.entityCache(), tx, repairId, "repairs", at, repair, pointId, revision);

    // Gives both line updates the same repair, time and point as the repair row.
    const RepairLineWrite write{&store.entityCache(), repairId, at, pointId};
    // The rows read before the writes are compared with the command's lines, so the update works
    // from the state that the checks above approved.
    diffRepairServiceLines(tx, write, serviceRows, command.at("services"));
    diffRepairPartLines(tx, write, partRows, command.at("parts"));
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), at, operationId, command, pointId);
    return RepairOperationResult{operationId, false, revision};
}

RepairOperationResult buildRepairAggregateSaveCommand(BusinessOperationStore& store,
                                                      const RepairAggregateSaveInputs& inputs) {
    const Json command = repairAggregateSaveCommand(inputs, store.clock());
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    RepairOperationResult result;
    db->transaction([&] { result = applyRepairAggregateSave(store, *db, command); });
    return result;
}

}  // namespace nurv

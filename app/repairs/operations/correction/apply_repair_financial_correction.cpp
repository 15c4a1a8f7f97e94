/*
 * Applies a financial correction to a cached repair, its lines, part stock, cash rows and client,
 * then stages the operation. It runs inside the caller's transaction and reports a refusal by
 * throwing, so the caller must let that exception undo the writes made so far. The replay check
 * comes first, then revision, point, status, lines and payments are checked against the stored
 * rows. The money decision made from the stored amounts feeds the repair row, the cash rows and
 * the client step, so it has to be taken before any of them.
 */
#include "repairs/operations/correction/apply_repair_financial_correction.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/correction/correction_cash_rows.h"
#include "repairs/operations/correction/correction_client.h"
#include "repairs/operations/correction/correction_money.h"
#include "repairs/operations/correction/correction_part_stock.h"
#include "repairs/operations/store/repair_line_writers.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"

#include <cmath>
#include <map>

namespace nurv {

namespace {

// Decides whether the issue date may be changed, and is passed on to the part stock step.
bool isFinishedCorrectionStatus(const std::string& status) {
    return status == "issued" || status == "completed" || status == "closed" || status == "done";
}

// Guards the identity of lines that exist on both sides: a stored line may change, but not point
// to another service or part. Requested lines with an unknown id are new and pass; stored lines
// absent from the request are not looked at here.
void requireSameLineItems(const std::vector<Json>& rows, const Json& lines, const char* key, const char* message) {
    std::map<std::string, std::string> stored;
    for (const Json& row : rows) {
        stored[jsonTextForm(row.at("entity_id"))] =
            toLowerText(trimText(payloadMemberText(decodeEntityPayload(row), key)));
    }
    for (const Json& line : lines) {
        const auto found = stored.find(line.at("line_id").get<std::string>());
        if (found != stored.end() && found->second != line.at(key).get<std::string>()) throw StateError(message);
    }
}

}  // namespace

void applyRepairFinancialCorrection(BusinessOperationStore& store, SqliteDatabase& tx,
                                    const RepairFinancialCorrection& c) {
    EntityCacheStore& cache = store.entityCache();
    // Looked up before the revision check, because an applied correction has already raised the
    // revision and its repeat would be refused as a conflict.
    const std::optional<Json> replay = tx.queryOne(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? AND "
        "operation <> 'delete'",
        {c.operationId});
    if (replay) {
        // The same operation id with the same content is a repeat and ends with nothing written;
        // with other content it is an error. Comparing canonical text keeps differences in JSON
        // formatting from counting as a change.
        if (encodeJsonTextCanonical(entityPayloadOrRowFields(decodeEntityPayload(*replay))) !=
            encodeJsonTextCanonical(c.payload)) {
            throw RepairFinancialCorrectionOperationReused();
        }
        return;
    }
    const Json repairRow = requireLiveEntityCacheRow(tx, "repairs", c.repairId);
    const Json stored = decodeEntityPayload(repairRow);
    const std::int64_t revision = maxRevision(repairRow, stored);
    // Any other revision means the correction was prepared from different data, so it is refused
    // instead of overwriting it.
    if (revision != c.expectedRevision) throw RepairRevisionConflict(c.expectedRevision, revision);
    if (toLowerText(trimText(payloadMemberText(stored, "point_id"))) != c.pointId) {
        throw StateError("Ремонт относится к другой точке.");
    }
    const std::string status = normalizeCodeTextOf(stored.value("status", Json()));
    const bool finished = isFinishedCorrectionStatus(status);
    // Statuses outside both groups are refused, "cancelled" among them.
    if (!finished && status != "open" && status != "pending" && status != "in_progress" && status != "ready") {
        throw StateError("Текущее состояние ремонта нельзя безопасно скорректировать.");
    }
    if (c.issuedAt && !finished) {
        throw StateError("Дату выдачи можно изменить только у уже выданного или закрытого ремонта.");
    }

    // The rows are read before anything is written: the checks here, the stock step and the line
    // comparison further down all need the lines as they were.
    const std::vector<Json> serviceRows = listRepairLineRows(tx, "repair_services", c.repairId, false);
    const std::vector<Json> partRows = listRepairLineRows(tx, "repair_parts", c.repairId, false);
    checkRepairLineOwnership(tx, c.repairId, c.services, c.parts);
    requireSameLineItems(serviceRows, c.services, "service_id",
                         "Существующую строку услуги нельзя подменить другой услугой.");
    requireSameLineItems(partRows, c.parts, "part_id",
                         "Существующую строку запчасти нельзя подменить другой запчастью.");

    const Money storedTotal =
        requireNonNegativeMoneyAmount(stored.value("total_amount", Json()), "stored repair total");
    const Money storedPaid =
        requireNonNegativeMoneyAmount(stored.value("paid_amount", Json()), "stored repair paid amount");
    // For a split payment the amounts by method must add up to the stored paid sum: 300 and 700
    // fit 1000. Without a current breakdown the sum is 0, which fits only an unpaid repair.
    if (c.split) {
        Money current;
        if (c.current) {
            for (const auto& [method, amount] : *c.current) current += amount;
        }
        if (current != storedPaid) {
            throw StateError(
                "Текущий состав оплаты не совпадает с полем «Оплачено». Синхронизируйте ремонт и повторите "
                "сохранение.");
        }
    }
    const CorrectionMoney money =
        decideCorrectionMoney(c, storedTotal, storedPaid, payloadMemberText(stored, "payment_method"));
    // Moves the stock now, but returns the write-off status of the lines to be set later, after
    // the line rows have been brought up to date.
    const PartLineTargets targets = moveCorrectionPartStock(cache, tx, c, finished, partRows);

    // A copy of the stored payload, so fields the correction does not touch survive.
    Json repair = stored;
    repair["id"] = c.repairId;
    repair["work_description"] = c.payload.at("work_description");
    repair["total_amount"] = moneyJsonReal(c.total);
    repair["paid_amount"] = moneyJsonReal(money.newPaid);
    repair["payment_status"] = money.paymentStatus;
    repair["payment_method"] = money.paymentMethod ? Json(*money.paymentMethod) : Json();
    if (c.masterId) repair["master_id"] = *c.masterId;
    if (c.acceptedAt) repair["created_at"] = *c.acceptedAt;
    // An absent value leaves the stored text alone, while a given empty one clears it to null; the
    // problem description works the same way.
    if (c.bikeName) repair["bike_description"] = c.bikeName->empty() ? Json() : Json(*c.bikeName);
    if (c.problemDescription) {
        repair["problem_description"] = c.problemDescription->empty() ? Json() : Json(*c.problemDescription);
    }
    // The three dates move together, so a corrected issue date cannot leave an older closing or
    // completion date behind.
    if (c.issuedAt) {
        repair["issued_at"] = *c.issuedAt;
        repair["closed_at"] = *c.issuedAt;
        repair["completed_at"] = *c.issuedAt;
    }
    repair["updated_at"] = c.at;
    // The stored revision was checked to equal the expected one, so this raises it by one, from 4
    // to 5 for example.
    repair["revision"] = c.expectedRevision + 1;
    upsertProjectedEntityRow(cache, tx, c.repairId, "repairs", c.at, repair, c.pointId, c.expectedRevision + 1);

    const RepairLineWrite write{&cache, c.repairId, c.at, c.pointId};
    diffRepairServiceLines(tx, write, serviceRows, c.services);
    diffRepairPartLines(tx, write, partRows, c.parts);
    // Runs after the line comparison, which may have rewritten these rows, and therefore reads
    // each one afresh. A target whose line is no longer live raises an error.
    for (const auto& [lineId, target] : targets) {
        const Json row = requireLiveEntityCacheRow(tx, "repair_parts", lineId);
        Json payload = decodeEntityPayload(row);
        // A line already in the target state is not written again.
        if (normalizeCodeTextOf(payload.value("writeoff_status", Json())) == target) continue;
        // The status is set under the line's current revision, without raising it.
        const std::int64_t lineRevision = maxRevision(row, payload);
        payload["writeoff_status"] = target;
        payload["updated_at"] = c.at;
        payload["revision"] = lineRevision;
        upsertProjectedEntityRow(cache, tx, lineId, "repair_parts", c.at, payload, c.pointId, lineRevision);
    }

    const std::string clientId = toLowerText(trimText(payloadMemberText(stored, "client_id")));
    // The cash rows come first because writing them yields the balance change that the client step
    // needs.
    const Money balanceChange = writeCorrectionCashRows(cache, tx, c, money, clientId);
    applyCorrectionToClient(cache, tx, c, clientId, balanceChange, money.paymentStatus);
    // Staged once every local change has succeeded. Its operation id and payload are what the
    // replay check at the top compares.
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), c.at, c.operationId, c.payload, c.pointId);
}

}  // namespace nurv

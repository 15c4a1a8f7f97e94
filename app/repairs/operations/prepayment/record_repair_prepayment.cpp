/*
 * Turns one prepayment request into three writes: an income cash row, the repair with a raised
 * paid amount, and the staged command that describes both. Ids, method, amount and shift are
 * checked before the database is opened. What depends on the stored repair is checked inside the
 * transaction, after the replay lookup and before the first write. The cash row is built once and
 * used twice, in the cache and in the command's cash_entries, so the two cannot differ.
 */
#include "repairs/operations/prepayment/record_repair_prepayment.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/issue/repair_issue_lines.h"
#include "repairs/operations/store/repair_rows.h"

#include <cmath>

namespace nurv {

namespace {

// Also serves as the check of the method: it expects a trimmed lower-case word and throws for any
// other, so "mixed" or "client_balance" never gets past this point.
std::string prepaymentMethodLabel(const std::string& method) {
    if (method == "cash") return "Наличные";
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    throw StateError("Предоплату принимают наличными, картой или переводом.");
}

// Expects a trimmed lower-case word. "ready" is not in the list, so a repair that is finished but
// not handed over still takes a prepayment.
bool isClosedForPrepayment(const std::string& status) {
    for (const char* word : {"issued", "closed", "completed", "done", "cancelled", "canceled"}) {
        if (status == word) return true;
    }
    return false;
}

}  // namespace

std::string recordRepairPrepayment(BusinessOperationStore& store, const RepairPrepaymentInputs& inputs) {
    const std::string repairId = requireRepairServerId(inputs.repair.local_repair_id, "ремонта");
    const std::string pointId = requireRepairServerId(inputs.point.external_id, "точки");
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "repair prepayment operation id");
    const std::string method = toLowerText(trimText(inputs.method));
    const std::string label = prepaymentMethodLabel(method);
    const Money amount = inputs.amount;
    if (!amount.isPositive()) throw StateError("Сумма предоплаты должна быть больше нуля.");
    const Instant atInstant = inputs.occurredAt.toUtc();
    const std::string at = atInstant.toIso8601();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(inputs.login, inputs.occurredAt, inputs.point, inputs.shift, store.clock());
    // Stays a JSON null when there is no shift or its id is blank; the cash row and the command
    // then both carry the null.
    Json shiftId;
    if (shift && !trimText(shift->local_shift_id.value_or("")).empty()) shiftId = trimText(*shift->local_shift_id);
    const std::string employeeId = requireRepairServerId(inputs.master.local_ref, "сотрудника");

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // The replay lookup has to come before the state checks, because the first run already
        // changed the repair. With a total of 1000 fully prepaid, a repeat would otherwise be
        // refused as 1000 + 1000 > 1000.
        if (db->queryOne("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                         "entity_id = ? AND operation <> 'delete' LIMIT 1",
                         {operationId})) {
            return;
        }
        const Json row = requireLiveEntityCacheRow(*db, "repairs", repairId);
        const Json stored = decodeEntityPayload(row);
        const std::int64_t revision = maxRevision(row, stored);
        if (isClosedForPrepayment(toLowerText(trimText(payloadMemberText(stored, "status")))) ||
            !trimText(payloadMemberText(stored, "issued_at")).empty()) {
            throw StateError("Предоплату принимают только по ремонту, который ещё не выдан и не отменён.");
        }
        if (!trimText(payloadMemberText(stored, "warranty_source_repair_id")).empty()) {
            throw StateError("По гарантийному ремонту предоплату не принимают.");
        }
        if (trimText(payloadMemberText(stored, "client_id")).empty()) {
            throw StateError("Сначала укажите клиента ремонта: предоплата закрепляется за ним.");
        }
        // Both sums come from the stored repair; the caller's record supplies only the repair id,
        // so an outdated copy cannot shift the remainder.
        const Money total = requireFiniteNonNegativeMoney(payloadMember(stored, "total_amount"), "Сумма ремонта");
        const Money paid =
            requireFiniteNonNegativeMoney(payloadMember(stored, "paid_amount"), "Оплаченная сумма ремонта");
        // Paying the exact remainder is allowed. With a total of 5000 and 2000 paid, 3000 passes
        // and 3001 is refused with 3000 named as the remainder.
        if (paid + amount > total) {
            throw StateError("Предоплата больше остатка по ремонту: осталось " + formatRublesExact(total - paid) + ".");
        }

        IncomeCacheRowFields fields;
        // The id is derived from the operation id, so the same operation always names the same
        // cash row.
        fields.id = deriveNameBasedUuid(operationId, "repair_prepayment:cash_operation");
        fields.shiftId = shiftId;
        fields.pointId = pointId;
        fields.category = "Предоплата за ремонт";
        fields.amount = amount;
        fields.paymentMethod = method;
        fields.paymentTypeDisplay = label;
        fields.comment = "Предоплата за ремонт";
        // sumHeldRepairPrepayment selects cash rows by this entity type, and the aggregate save
        // compares that sum with paid_amount. Changing the word here alone would make prepaid
        // repairs look like repairs with other payments.
        fields.entityType = "repair_prepayment";
        fields.entityId = repairId;
        fields.at = at;
        fields.date = formatDateYmd(atInstant.toLocal());
        fields.employeeId = employeeId;
        fields.employee = &inputs.master;
        fields.actor = inputs.login;
        const Json cashRow = buildIncomeCacheRow(fields);
        upsertProjectedEntityRow(store.entityCache(), *db, fields.id, "cash_operations", at, cashRow, pointId, 1);

        const Money newPaid = paid + amount;
        const std::string storedMethod = trimText(payloadMemberText(stored, "payment_method"));
        // Starts from the stored payload so that members not set below survive the write.
        Json repair = stored;
        repair["id"] = repairId;
        repair["paid_amount"] = moneyJsonReal(newPaid);
        repair["payment_status"] = newPaid == total ? "paid" : "partial";
        // The method becomes "mixed" only when money was already paid by another known method:
        // 1000 in cash followed by 500 by card. Once "mixed", it stays so, because no accepted
        // method equals that word. With nothing paid before, the stored method is simply replaced.
        repair["payment_method"] = paid.isPositive() && !storedMethod.empty() && toLowerText(storedMethod) != method
                                       ? std::string("mixed")
                                       : method;
        repair["updated_at"] = at;
        repair["revision"] = revision + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, repair, pointId, revision + 1);

        Json command = Json::object();
        command["id"] = operationId;
        command["kind"] = "repair_prepayment";
        command["contract_version"] = "repair_prepayment.v1";
        command["repair_id"] = repairId;
        // This is the revision before the change, while the cached repair already holds revision +
        // 1.
        command["expected_revision"] = revision;
        command["point_id"] = pointId;
        command["shift_id"] = shiftId;
        command["employee_id"] = employeeId;
        command["amount"] = moneyJsonReal(amount);
        command["payment_method"] = method;
        command["occurred_at"] = at;
        command["cash_entries"] = Json::array({cashRow});
        // Staged in the same transaction as the rows, so a failure here undoes the cash row and
        // the raised paid amount too.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
    });
    return operationId;
}

}  // namespace nurv

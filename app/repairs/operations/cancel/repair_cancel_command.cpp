/*
 * Cancels a repair in the local cache and stages the matching command. Inputs are checked and the
 * command is built before the transaction opens; inside it the replay check comes first, then the
 * stored status and money, then the writes. Status, amounts and client are read from the stored
 * payload, while the repair record passed in supplies just the id and the expected revision. The
 * repair row, the refund cash row or client credit, and the staged operation share one
 * transaction, so a refusal raised at any step keeps none of them.
 */
#include "repairs/operations/cancel/repair_cancel_command.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/status/repair_status_command.h"
#include "repairs/operations/store/repair_errors.h"
#include "repairs/operations/store/repair_ledger.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"

#include <cctype>
#include <cmath>

namespace nurv {

namespace {

// One of these codes is not enough to count as issued: the caller also needs a non-blank
// issued_at, so a "closed" repair without that date goes through the checks for unissued repairs.
bool isFinishedCancelStatus(const std::string& code) {
    return code == "issued" || code == "closed" || code == "completed" || code == "done";
}

// Used for the refund cash row alone. A balance refund writes no such row, so the last line is
// reached by "cash" and not by "client_balance".
std::string refundDisplay(const std::string& method) {
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return "Наличные";
}

}  // namespace

// A blank is remembered and written only when a visible character follows, which turns a run of
// tabs, line breaks and spaces into one: "нет \t  детали" gives "нет детали".
std::string collapseRepairCancelReason(const std::string& reason) {
    std::string collapsed;
    bool blank = false;
    for (const char ch : trimText(reason)) {
        // The cast matters: bytes of Cyrillic UTF-8 text are negative where char is signed, and
        // std::isspace is undefined for negative values other than EOF.
        if (std::isspace(static_cast<unsigned char>(ch)) != 0) {
            blank = true;
            continue;
        }
        if (blank && !collapsed.empty()) collapsed += ' ';
        blank = false;
        collapsed += ch;
    }
    return collapsed;
}

RepairCancelResult buildRepairCancelCommand(BusinessOperationStore& store, const RepairCancelInputs& inputs) {
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "repair cancel operation");
    const std::string repairId = requireServerUuid(inputs.repair.local_repair_id, "repair");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    std::optional<std::string> employeeId;
    // Without an employee the command carries no employee_id and the cash row gets null; a given
    // employee must have a usable id.
    if (inputs.employee) employeeId = requireServerUuid(inputs.employee->local_ref, "repair operator");
    const std::string reason = collapseRepairCancelReason(inputs.reason);
    // Both limits apply to the collapsed text, so blanks cannot pad a short reason: "а" followed
    // by five spaces counts as 1 and is refused. Lengths are in UTF-16 units, where a Cyrillic
    // letter is 1, not its 2 bytes.
    if (utf16Length(reason) < 3) throw StateError("Укажите причину отмены ремонта.");
    if (utf16Length(reason) > 500) throw StateError("Причина не должна превышать 500 символов.");
    std::optional<std::string> method;
    // A blank method is the same as none here. Whether one is required is known only after the
    // paid amount is read inside the transaction.
    if (inputs.refundMethod && !trimText(*inputs.refundMethod).empty()) {
        try {
            method = normalizeSettlementPaymentMethod(*inputs.refundMethod);
        } catch (const StateError&) {
            // The normaliser's own error is dropped so that an unknown word and a known but
            // unsuitable method both end in the one message below.
            method.reset();
        }
        if (!method ||
            (*method != "cash" && *method != "card" && *method != "transfer" && *method != "client_balance")) {
            throw StateError("Предоплату можно вернуть наличными, на карту, переводом или на баланс клиента.");
        }
    }
    // One reading of the clock serves the command, the changed rows and the cash row's local date,
    // so they cannot disagree.
    const Instant now = store.clock().now();
    const std::string at = now.toUtc().toIso8601();
    std::optional<std::string> refundCashId;
    std::optional<std::string> shiftId;
    if (method && *method != "client_balance") {
        // Derived from the operation id, so repeating the operation names the same cash row
        // instead of a second one. The command carries this id too.
        refundCashId = deriveNameBasedUuid(operationId, "repair_cancel:refund_cash");
        // The shift is resolved only for refunds that make a cash row. Finding none is no refusal:
        // the command then has no shift_id and the row's shift is null.
        const std::optional<EmployeeShiftRecord> shift =
            resolveShiftForActorCommand(inputs.login, now, inputs.point, inputs.shift, store.clock());
        if (shift && shift->local_shift_id && !trimText(*shift->local_shift_id).empty()) {
            shiftId = requireServerUuid(shift->local_shift_id, "shift");
        }
    }
    // The revision the caller was looking at; it goes into the command and is demanded of the
    // stored row below.
    const std::int64_t expected = inputs.repair.revision;
    Json command = repairCommandHead(operationId, "repair_cancel", "repair_cancel.v1", repairId, expected);
    command["point_id"] = pointId;
    if (shiftId) command["shift_id"] = *shiftId;
    if (employeeId) command["employee_id"] = *employeeId;
    command["reason"] = reason;
    if (method) command["refund_method"] = *method;
    if (refundCashId) command["refund_cash_operation_id"] = *refundCashId;
    command["occurred_at"] = at;

    // These starting values are what a replay returns, so issued = false in that case says nothing
    // about the repair itself.
    RepairCancelResult result{operationId, repairId, Money(), false};
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // This has to precede the revision check: the first run already raised the repair's
        // revision, so a repeat would otherwise be refused as out of date.
        if (isRepairCommandReplay(*db, operationId, command, RepairOperationFamily::details)) return;
        const CachedRepair repair = requireRepairAtRevision(*db, repairId, expected);
        const Json& stored = repair.payload;
        const std::string status = normalizeCodeTextOf(payloadMember(stored, "status"));
        const bool issued = isFinishedCancelStatus(status) && !trimText(payloadMemberText(stored, "issued_at")).empty();
        if (!issued) {
            // An unissued repair must have an open status and no trace of an earlier issue: a
            // single filled date or a reopen count above 0 is enough to refuse.
            const bool untouched = isOpenStoredRepairStatus(status) &&
                                   trimText(payloadMemberText(stored, "issued_at")).empty() &&
                                   trimText(payloadMemberText(stored, "closed_at")).empty() &&
                                   trimText(payloadMemberText(stored, "completed_at")).empty() &&
                                   trimText(payloadMemberText(stored, "reopened_at")).empty() &&
                                   toIntLenient(payloadMember(stored, "reopen_count")) == 0;
            if (!untouched) {
                throw RepairProjectionRejected(
                    "Отменить можно ремонт, который ещё не выдан, или выданный и оплаченный целиком. Ремонт, "
                    "возвращённый в работу после выдачи, выдают заново или исправляет суперадминистратор.");
            }
        }
        const Money paid =
            requireNonNegativeMoneyAmount(payloadMember(stored, "paid_amount"), "stored repair paid amount");
        const Money total = requireNonNegativeMoneyAmount(payloadMember(stored, "total_amount"), "stored repair total");
        if (issued) {
            // The amounts must be equal, so 1000 paid of 1500 is refused, and so is an
            // overpayment. A total of 0 with 0 paid passes and leads to a cancellation without
            // refund.
            if (paid != total) {
                throw RepairProjectionRejected(
                    "Ремонт выдан в долг или оплачен не полностью. Отменить можно выданный ремонт, оплаченный "
                    "целиком.");
            }
            // The owning repair is named inside the JSON payload, so all live service lines are
            // read and filtered here. One undeleted line of this repair without a service_id stops
            // the whole cancellation.
            db->forEachRow(
                "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'repair_services' AND operation <> "
                "'delete'",
                {}, [&](const Json& row) {
                    const Json line = decodeEntityPayload(row);
                    if (toLowerText(trimText(payloadMemberText(line, "repair_id"))) != repairId) return;
                    if (trimText(payloadMemberText(line, "deleted_at")).empty() &&
                        trimText(payloadMemberText(line, "service_id")).empty()) {
                        throw RepairProjectionRejected(
                            "В ремонте есть услуги, набранные вручную в старой базе: отменить его автоматически "
                            "нельзя. Обратитесь к суперадминистратору.");
                    }
                });
        }
        // These two checks tie the method to the money: past them, a method is set exactly when
        // the refund is above 0, and the branches below rely on that.
        if (paid.isPositive() && !method) throw StateError("Выберите, как вернуть клиенту предоплату.");
        if (!paid.isPositive() && method) throw StateError("По этому ремонту нет оплаты, возвращать нечего.");
        const Money refund = paid.isPositive() ? paid : Money();
        const std::string clientId = toLowerText(trimText(payloadMemberText(stored, "client_id")));
        bool wholePrepayment = false;
        if (!issued && refund.isPositive() && !clientId.empty()) {
            // True when the held prepayment equals the entire refund: 500 held of 500 paid
            // qualifies, 300 held of 500 does not. It picks the cash row's category and entity
            // type, and rules out a refund to the balance.
            wholePrepayment = sumHeldRepairPrepayment(*db, repairId) == refund;
            if (wholePrepayment && method == "client_balance") {
                throw StateError("Предоплату за ремонт возвращают наличными, на карту или переводом.");
            }
        }

        // Starting from a copy keeps the stored fields that are not named here, total_amount among
        // them.
        Json payload = stored;
        payload["status"] = "cancelled";
        // An issued repair keeps the closing time it already has.
        if (!issued) payload["closed_at"] = at;
        if (refund.isPositive()) {
            payload["paid_amount"] = 0.0;
            payload["payment_status"] = "unpaid";
            payload["payment_method"] = nullptr;
        }
        payload["updated_at"] = at;
        // The payload and the row must carry the same number: a repair at revision 4 becomes 5 in
        // both.
        payload["revision"] = repair.revision + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, payload, pointId,
                                 repair.revision + 1);

        if (refund.isPositive() && refundCashId) {
            IncomeCacheRowFields fields;
            fields.id = *refundCashId;
            fields.shiftId = shiftId ? Json(*shiftId) : Json();
            fields.pointId = pointId;
            fields.category = wholePrepayment ? "Возврат предоплаты за ремонт" : "Возврат при отмене ремонта";
            fields.amount = refund;
            fields.paymentMethod = *method;
            fields.paymentTypeDisplay = refundDisplay(*method);
            fields.comment = "Отмена ремонта: " + reason;
            fields.entityType = wholePrepayment ? "repair_prepayment" : "repair_refund";
            fields.entityId = repairId;
            fields.at = at;
            fields.date = formatDateYmd(now.toLocal());
            fields.employeeId = employeeId.value_or("");
            fields.employee = inputs.employee ? &*inputs.employee : nullptr;
            fields.actor = inputs.login;
            // The row comes from the income builder and is then turned into an expense; the amount
            // itself stays positive.
            Json row = buildIncomeCacheRow(fields);
            row["type"] = "expense";
            if (!employeeId) row["employee_id"] = nullptr;
            row["client_id"] = clientId.empty() ? Json() : Json(clientId);
            // This is the repair's total, which can differ from the refund when an unissued repair
            // was only partly paid.
            row["original_amount"] = moneyJsonReal(total);
            row["final_amount"] = 0.0;
            row["optimistic_operation_id"] = operationId;
            upsertProjectedEntityRow(store.entityCache(), *db, *refundCashId, "cash_operations", at, row, pointId, 1);
        }
        if (refund.isPositive() && method == "client_balance") {
            // The client must be present and live in the cache. Raising here also undoes the
            // repair row written above, so no repair is left cancelled with its money unreturned.
            const std::optional<Json> clientRow =
                clientId.empty() ? std::nullopt : findEntityCacheRow(*db, "clients", clientId);
            if (!clientRow || isDeletedEntityRow(*clientRow)) {
                throw StateError(
                    "Карточка клиента недоступна локально. Синхронизируйте данные перед возвратом на баланс.");
            }
            Json client = decodeEntityPayload(*clientRow);
            const Money balance = requireNonNegativeMoneyAmount(payloadMember(client, "balance"), "client balance");
            const std::int64_t clientRevision = maxRevision(*clientRow, client) + 1;
            // The refund is added to the cached balance: 200 with a refund of 500 becomes 700.
            client["balance"] = moneyJsonReal(balance + refund);
            client["updated_at"] = at;
            client["revision"] = clientRevision;
            client["optimistic_operation_id"] = operationId;
            upsertProjectedEntityRow(store.entityCache(), *db, clientId, "clients", at, client, std::string(),
                                     clientRevision);
        }
        // Staged last in the same transaction, so a queued command always has its local changes
        // beside it. The result is filled only once this call has succeeded.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
        result.refundAmount = refund;
        result.issued = issued;
    });
    return result;
}

}  // namespace nurv

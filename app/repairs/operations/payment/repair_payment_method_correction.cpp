/*
 * Changes the payment method of a cached repair and queues the command that reports it, within one
 * transaction. Input checks and the command come first; inside the transaction a repeated
 * operation is recognised before the revision, the point and the user's rights are checked. A
 * repair with no sign of payment or closing just gets the new method. For any other repair an
 * administrator is required, and its cash rows are either rewritten or offset by new rows in the
 * open shift.
 */
#include "repairs/operations/payment/repair_payment_method_correction.h"

#include "cache/store/cached_shift_status.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/kept_shift_payments.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "rentals/operations/update/append_comment_line.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "session/records/role_words.h"

#include <cmath>
#include <vector>

namespace nurv {

namespace {

// Compares exactly, so the caller passes a normalized code. A status outside the list counts as
// touched, which leads to the stricter administrator path.
bool isUntouchedStatus(const std::string& status) {
    for (const char* open : {"active", "accepted", "created", "in_progress", "in_work", "new", "open", "pending",
                             "ready", "received", "repair", "repair_ready", "work", "готов", "готово"}) {
        if (status == open) return true;
    }
    return false;
}

// Every condition must hold; a single trace of payment, closing or reopening makes the repair
// touched. A payment status that normalizes to no value is not equal to "unpaid" and so counts as
// touched too.
bool isUntouchedRepair(const Json& repair) {
    if (!isUntouchedStatus(normalizeCodeTextOf(repair.value("status", Json())))) return false;
    if (normalizePaymentStatus(jsonTextForm(repair.value("payment_status", Json()))) !=
        std::optional<std::string>("unpaid")) {
        return false;
    }
    if (toIntLenient(repair.value("reopen_count", Json()), 0) != 0) return false;
    for (const char* key : {"reopened_at", "closed_at", "issued_at", "completed_at"}) {
        if (!trimText(payloadMemberText(repair, key)).empty()) return false;
    }
    return !Money::fromRoubles(toDoubleLenient(repair.value("paid_amount", Json()))).isPositive();
}

// Expects a code from repairCorrectionMethodOf; whatever is not cash, card or transfer is labelled
// as balance.
std::string correctionMethodLabel(const std::string& method) {
    if (method == "cash") return "Наличные";
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return "Баланс";
}

// A row that holds the repair's payment: what its issue or save took, or
// a split of an earlier correction (an expense of one gives back).
bool isMethodCorrectedPaymentRow(const Json& cash) {
    const std::string type = toLowerText(trimText(payloadMemberText(cash, "entity_type")));
    return type == "repair_issue_payment" || type == "repair_aggregate_payment" || type == "repair_financial_split";
}

// Changes the method, its label, the time and the revision of a cash row, and leaves its amount,
// type and shift as they were. The id comes from the row, else from its payload; a row with
// neither is skipped.
void rewriteMethod(EntityCacheStore& cache, SqliteDatabase& db, const Json& row, const std::string& method,
                   const std::string& pointId, const std::string& at) {
    Json cash = decodeEntityPayload(row);
    std::string id = toLowerText(trimText(jsonTextForm(row.value("entity_id", Json()))));
    if (id.empty()) id = toLowerText(trimText(payloadMemberText(cash, "id")));
    if (id.empty()) return;
    const std::int64_t revision = maxRevision(row, cash) + 1;
    cash["payment_method"] = method;
    cash["payment_type_display"] = correctionMethodLabel(method);
    cash["updated_at"] = at;
    cash["revision"] = revision;
    upsertProjectedEntityRow(cache, db, id, "cash_operations", at, cash, pointId, revision);
}

}  // namespace

// Maps a code or free wording to one of four codes, so "Наличные" gives cash and "картой" gives
// card. The tests run in order and the first hit decides. The English words must match whole, the
// Russian stems may stand anywhere; text that matches nothing, blank text included, gives no
// value.
std::optional<std::string> repairCorrectionMethodOf(const std::string& text) {
    const std::string t = toLowerText(trimText(text));
    // "безнал" holds "нал" but is the opposite of cash: a transfer.
    if (t.find("безнал") != std::string::npos) return "transfer";
    if (t == "cash" || t.find("нал") != std::string::npos) return "cash";
    if (t == "card" || t.find("карт") != std::string::npos) return "card";
    if (t == "transfer" || t.find("перев") != std::string::npos) return "transfer";
    if (t == "balance") return "client_balance";
    if (t == "client_balance" || t.find("баланс") != std::string::npos) return "client_balance";
    return std::nullopt;
}

RepairPaymentMethodCorrectionResult buildRepairPaymentMethodCorrection(
    BusinessOperationStore& store, const RepairPaymentMethodCorrectionInputs& inputs) {
    // All checks up to the transaction work on the inputs alone, so a bad request fails before the
    // database is opened.
    if (inputs.login == nullptr) throw StateError("Для изменения способа оплаты войдите в учётную запись.");
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "repair payment correction operation");
    const std::string repairId = requireServerUuid(inputs.repair.local_repair_id, "repair");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    const std::string employeeId =
        inputs.employee ? trimText(inputs.employee->local_ref.value_or(std::string())) : std::string();
    // The revision the caller saw takes precedence over the one in the repair record. The
    // corrected repair is written as one above it: 7 becomes 8.
    const std::int64_t expected = inputs.expectedRevision.value_or(inputs.repair.revision);
    requirePositiveRepairRevision(expected);
    const std::optional<std::string> method = repairCorrectionMethodOf(inputs.method);
    if (!method) throw StateError("Для корректировки доступны наличные, карта или перевод.");
    const std::optional<std::string> reason = trimmedOrNull(inputs.reason);
    // Length is counted in UTF-16 units, so a character outside the basic plane, such as most
    // emoji, counts as two.
    if (reason && utf16Length(*reason) > 500) {
        throw StateError("Причина корректировки не должна превышать 500 символов.");
    }
    // One instant serves the command and all rows, so their times agree. New cash rows take their
    // date from its local day, which can differ from the UTC day in the timestamp.
    const Instant now = store.clock().now();
    const std::string at = now.toUtc().toIso8601();
    Json command = repairCommandHead(operationId, "repair_payment_method_correction",
                                     "repair_payment_method_correction.v1", repairId, expected);
    command["point_id"] = pointId;
    // A missing employee is sent as an explicit null, while a blank reason leaves its key out of
    // the command.
    command["employee_id"] = employeeId.empty() ? Json() : Json(employeeId);
    command["payment_method"] = *method;
    if (reason) command["reason"] = *reason;
    command["occurred_at"] = at;

    RepairPaymentMethodCorrectionResult result{operationId, false, expected + 1};
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // This has to precede the revision check: the first run moved the repair to expected + 1,
        // so a repeat would no longer find it at the expected revision. A repeat writes and queues
        // nothing and answers the current revision.
        if (isRepairCommandReplay(*db, operationId, command, RepairOperationFamily::paymentCorrection)) {
            result.replayed = true;
            result.revision = currentRepairRevision(*db, repairId, expected + 1);
            return;
        }
        const CachedRepair repair = requireRepairAtRevision(*db, repairId, expected);
        requireRepairOfPoint(repair.payload, pointId);
        const bool untouched = isUntouchedRepair(repair.payload);
        // An untouched repair may be changed by any signed-in user, also to the client balance.
        // Once it is touched, only an administrator may do so, and the balance is refused.
        if (!untouched) {
            if (!isAdministratorLogin(inputs.login)) {
                throw StateError("Изменять способ уже принятой оплаты ремонта может только администратор.");
            }
            if (*method == "client_balance") {
                throw StateError("Для финансовой корректировки доступны наличные, карта или перевод.");
            }
        }
        // Both sides are compared as codes, so a stored "Наличные" equals a requested cash. Stored
        // text that maps to no code differs from every method and lets the change through.
        if (repairCorrectionMethodOf(payloadMemberText(repair.payload, "payment_method")) == method) {
            throw StateError("У ремонта уже выбран этот способ оплаты.");
        }
        // Starts from the cached payload so that fields this correction does not concern survive
        // the write.
        Json payload = repair.payload;
        payload["payment_method"] = *method;
        payload["updated_at"] = at;
        payload["revision"] = expected + 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, payload, pointId, expected + 1);
        // A payment row of a closed shift stays as its till counted it; its
        // money moves to the new method in the point's open shift.
        std::vector<Json> linked;
        // Runs parallel to linked: entry i describes row i. The rewritten flags below are read by
        // that index, so both must grow together.
        std::vector<HeldPaymentRow> held;
        for (const Json& row : loadLiveChildRows(*db, "cash_operations", "entity_id", repairId)) {
            const Json cash = decodeEntityPayload(row);
            if (!isMethodCorrectedPaymentRow(cash)) continue;
            linked.push_back(row);
            const std::string shiftId = payloadMemberText(cash, "shift_id");
            const Money amount = Money::fromRoubles(toDoubleLenient(cash.value("amount", Json())));
            // Expenses enter with a minus, so money given back reduces what a method holds: an
            // income of 1000 and an expense of 300 are held as 1000 and -300.
            held.push_back({shiftId, payloadMemberText(cash, "payment_method"),
                            toLowerText(trimText(payloadMemberText(cash, "type"))) == "expense" ? -amount : amount,
                            isCachedShiftOpen(*db, shiftId)});
        }
        if (!untouched) {
            const std::optional<std::string> shiftId = cachedOpenShiftOfPoint(*db, pointId);
            // Without an open shift the empty text is passed. Row ids are derived from the
            // operation id and a name, so the same operation yields the same ids instead of random
            // ones.
            const RestatedMethod restated = restateMethodKeepingOtherShifts(
                held, shiftId.value_or(std::string()), *method,
                [&](const std::string& name) { return deriveNameBasedUuid(operationId, name); });
            // Only the flagged rows change their method in place; the others keep theirs, and the
            // lines below carry the movement of their money.
            for (std::size_t i = 0; i < linked.size(); ++i) {
                if (restated.rewritten[i]) rewriteMethod(store.entityCache(), *db, linked[i], *method, pointId, at);
            }
            for (const RestatedPaymentLine& line : restated.lines) {
                IncomeCacheRowFields fields;
                fields.id = line.cashRowId;
                fields.shiftId = shiftId ? Json(*shiftId) : Json();
                fields.pointId = pointId;
                fields.category = "Распределение оплаты ремонта";
                // The row stores the size of the amount and its type carries the direction: a line
                // of -300 becomes an amount of 300 with the type "expense" set below.
                fields.amount = line.amount.isNegative() ? -line.amount : line.amount;
                fields.paymentMethod = line.method;
                fields.paymentTypeDisplay = correctionMethodLabel(line.method);
                fields.comment = reason.value_or(std::string());
                fields.entityType = "repair_financial_split";
                fields.entityId = repairId;
                fields.at = at;
                fields.date = formatDateYmd(now.toLocal());
                fields.employeeId = employeeId;
                fields.employee = inputs.employee ? &*inputs.employee : nullptr;
                fields.actor = inputs.login;
                Json row = buildIncomeCacheRow(fields);
                if (line.amount.isNegative()) row["type"] = "expense";
                upsertProjectedEntityRow(store.entityCache(), *db, line.cashRowId, "cash_operations", at, row, pointId,
                                         1);
            }
        }
        // An untouched repair should have no payment rows, so finding one means that the cached
        // data disagree. The repair row is already written here, so this relies on the transaction
        // dropping its writes when the body throws.
        if (untouched && !linked.empty()) {
            throw StateError("У незакрытого ремонта найдена финансовая проекция. Синхронизируйте данные и повторите.");
        }
        // Queued inside the same transaction as the cache rows, so that neither the local change
        // nor its command is kept without the other.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
    });
    return result;
}

}  // namespace nurv

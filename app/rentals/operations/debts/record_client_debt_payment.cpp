/*
 * Spreads one payment over a client's open debts and stages it as a single business operation.
 * Everything that needs no debt data is checked and built first: ids, scope, cash rows and the
 * payload. The transaction then reads the debts, compares their sum with the payment, lowers them
 * one by one, and records the cash rows and the operation. The cash rows in the payload are the
 * same ones that go to the cache, so both carry the same ids.
 */
#include "rentals/operations/debts/record_client_debt_payment.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace nurv {

namespace {

// One debt as read: the raw cache row is kept beside its decoded payload because the next revision
// is computed from both.
struct OpenClientDebt {
    Json row;
    Json payload;
    Money outstanding;
};

// The client's open debts with something left to pay, oldest first; the
// rows are found by their client in SQL.
std::vector<OpenClientDebt> loadOpenClientDebts(SqliteDatabase& tx, const std::string& clientId) {
    std::vector<OpenClientDebt> debts;
    for (const Json& row :
         tx.query("SELECT * FROM next_entity_cache WHERE entity_type = 'client_debts' AND operation <> 'delete' "
                  "AND json_extract(payload_json, '$.client_id') = ?",
                  {clientId})) {
        Json payload = decodeEntityPayload(row);
        // The status is compared here and not in the SQL, so its letter case does not matter.
        if (toLowerText(jsonTextForm(payload.value("status", Json()))) != "open") continue;
        const Money outstanding = Money::fromRoubles(toDoubleLenient(payload.value("outstanding_amount", Json())));
        if (!outstanding.isPositive()) continue;
        debts.push_back(OpenClientDebt{row, std::move(payload), outstanding});
    }
    // The times are compared as text, which follows time order as long as they share one ISO 8601
    // form. Debts with equal times keep the order the query gave them.
    std::stable_sort(debts.begin(), debts.end(), [](const OpenClientDebt& a, const OpenClientDebt& b) {
        return jsonTextForm(a.payload.value("occurred_at", Json())) <
               jsonTextForm(b.payload.value("occurred_at", Json()));
    });
    return debts;
}

}  // namespace

// The inputs are taken by value so that the coroutine owns them. The store and the login are only
// pointed to and must outlive the call.
QCoro::Task<std::string> recordClientDebtPayment(BusinessOperationStore* store, ClientDebtPaymentInputs inputs) {
    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    co_return recordClientDebtPaymentIn(*store, *db, inputs);
}

std::string recordClientDebtPaymentIn(BusinessOperationStore& store, SqliteDatabase& db,
                                      const ClientDebtPaymentInputs& in) {
    const std::string clientId = requireServerUuid(std::optional<std::string>(in.clientId), "client");
    // Without a shift the scope comes from closeWithoutShiftScope, and the payload and cash rows
    // carry a null shift_id when that scope has none.
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, in.occurredAt, in.point, in.shift, store.clock());
    const RentalCommandScope scope = shift ? checkRentalCommandScope(in.login, in.employee, in.point, *shift)
                                           : closeWithoutShiftScope(in.login, true, in.employee, in.point);
    const std::string operationId = newBusinessOperationUuid();
    const std::string eventId = newBusinessOperationUuid();
    const Instant now = in.occurredAt.toUtc();
    const std::string at = now.toIso8601();
    // Built before the transaction, so a bad line throws before anything is written. The operation
    // id seeds the ids of lines that bring none of their own.
    const Json cashEntries =
        buildRentalPositionLines(in.login, scope, in.lines, "client_debt_payment", now, operationId, clientId);
    // The total is taken from the built rows, so it equals what is recorded as cash. With no lines
    // it stays zero and is refused below.
    Money amount;
    for (const Json& entry : cashEntries) amount += Money::fromRoubles(toDoubleLenient(entry.value("amount", Json())));
    if (!amount.isPositive()) throw StateError("Сумма погашения долга должна быть больше нуля.");
    std::optional<std::string> dependsOn;
    if (!trimText(in.dependsOnOperationId).empty()) {
        dependsOn = requireServerUuid(std::optional<std::string>(in.dependsOnOperationId),
                                      "client debt prerequisite operation");
    }
    Json payload = Json::object();
    payload["id"] = operationId;
    payload["kind"] = "client_debt_payment";
    payload["point_id"] = scope.point_id;
    payload["shift_id"] = scope.shift_id ? Json(*scope.shift_id) : Json(nullptr);
    payload["employee_id"] = scope.employee_id;
    payload["occurred_at"] = at;
    payload["client_id"] = clientId;
    payload["amount"] = moneyJsonReal(amount);
    if (dependsOn) payload["depends_on_operation_id"] = *dependsOn;
    const std::string comment = trimText(in.comment);
    if (!comment.empty()) payload["comment"] = comment;
    payload["cash_entries"] = cashEntries;

    db.transaction([&] {
        EntityCacheStore& cache = store.entityCache();
        requireLiveEntityCacheRow(db, "clients", clientId);
        std::vector<OpenClientDebt> debts = loadOpenClientDebts(db, clientId);
        // Summed from the debts read in this same transaction, so the limit is checked against
        // exactly the rows that are updated below. Without open debts the sum is zero and the
        // payment is refused.
        Money open;
        for (const OpenClientDebt& debt : debts) open += debt.outstanding;
        if (amount > open) throw StateError("Сумма оплаты больше текущего долга клиента.");
        Money remaining = amount;
        // With debts of 300 and 500 and a payment of 400, the first gives taken 300 and left 0 and
        // becomes paid; the second gives taken 100 and left 400 and stays open. The limit check
        // above guarantees that nothing of the payment remains after the loop.
        for (OpenClientDebt& debt : debts) {
            if (!remaining.isPositive()) break;
            const Money taken = std::min(remaining, debt.outstanding);
            const Money left = debt.outstanding - taken;
            Json updated = debt.payload;
            updated["outstanding_amount"] = moneyJsonReal(left);
            if (!left.isPositive()) {
                updated["status"] = "paid";
                updated["settled_at"] = at;
            }
            // One above the higher of the two stored revisions: row 4 and payload 6 give 7. The
            // same number goes into the payload and the row, which brings them level again.
            const std::int64_t revision = maxRevision(debt.row, debt.payload) + 1;
            updated["revision"] = revision;
            upsertProjectedEntityRow(cache, db, jsonTextForm(debt.row.value("entity_id", Json())), "client_debts", at,
                                     updated, scope.point_id, revision);
            remaining -= taken;
        }
        // The debts are already changed at this point, so a refusal here relies on the transaction
        // to undo them.
        requireUniqueCashOperationIds(db, cashEntries);
        recordCashEntries(cache, db, cashEntries, scope.point_id, at);
        store.stageBusinessOperation(db, eventId, at, operationId, payload, scope.point_id);
    });
    return operationId;
}

}  // namespace nurv

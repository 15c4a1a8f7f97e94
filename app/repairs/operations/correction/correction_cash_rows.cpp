/*
 * Turns the amounts settled in CorrectionMoney into cash_operations rows of the repair. With a new
 * split, the stored payment rows are collected with their signs, compared with the split by
 * restatePaymentsKeepingOtherShifts, and then deleted or complemented as it answers. The refund or
 * surcharge row follows, then the compensation row, and each new row goes through writeCashRow.
 * With a split, the split lines, the adjustment, the compensation and the returned balance change
 * together have to come to the new paid amount, so none of these steps can be changed alone.
 */
#include "repairs/operations/correction/correction_cash_rows.h"

#include "cache/store/cached_shift_status.h"
#include "cache/store/mark_entity_cache_row_deleted.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/kept_shift_payments.h"
#include "core/records/money_value.h"
#include "core/text/money.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <cmath>
#include <vector>

namespace nurv {

namespace {

// The amount is a magnitude and the expense flag carries the direction. The original and final
// amounts are the paid sums before and after for split and compensation rows, but the repair
// totals before and after for a refund or surcharge row.
struct CorrectionCashRow {
    std::string id;
    bool expense = false;
    std::string category;
    std::string entityType;
    Money amount;
    std::string method;
    Money originalAmount;
    Money finalAmount;
};

void writeCashRow(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& c,
                  const std::string& clientId, const CorrectionCashRow& cashRow) {
    IncomeCacheRowFields fields;
    fields.id = cashRow.id;
    fields.shiftId = c.shiftId ? Json(*c.shiftId) : Json();
    fields.pointId = c.pointId;
    fields.category = cashRow.category;
    fields.amount = cashRow.amount;
    fields.paymentMethod = cashRow.method;
    fields.paymentTypeDisplay = cashMethodDisplay(cashRow.method);
    fields.comment = c.reason;
    fields.entityType = cashRow.entityType;
    fields.entityId = c.repairId;
    fields.at = c.at;
    // The date is the local calendar day of the instant, so a correction made just after local
    // midnight belongs to the new day.
    fields.date = formatDateYmd(c.atInstant.toLocal());
    fields.employeeId = c.employeeId;
    fields.employee = &c.employee;
    fields.actor = c.login;
    Json row = buildIncomeCacheRow(fields);
    // The builder is shared with plain income rows, so an outgoing row has its type overwritten
    // afterwards; the amount stays positive.
    if (cashRow.expense) row["type"] = "expense";
    row["client_id"] = clientId.empty() ? Json() : Json(clientId);
    row["original_amount"] = moneyJsonReal(cashRow.originalAmount);
    row["final_amount"] = moneyJsonReal(cashRow.finalAmount);
    // The last argument is the row's revision; a cash row written here gets 1 instead of counting
    // up from a stored row.
    upsertProjectedEntityRow(cache, tx, cashRow.id, "cash_operations", c.at, row, c.pointId, 1);
}

// A payment of the repair that a new split of the paid amount restates: an
// income it took or a split of a correction (a split may give back part of
// a payment an earlier shift holds).
bool isReplacedPaymentRow(const Json& payload) {
    std::string type = toLowerText(trimText(payloadMemberText(payload, "type")));
    // A row without a type counts as income, so it can still be replaced.
    if (type.empty()) type = "income";
    const std::string entityType = trimText(payloadMemberText(payload, "entity_type"));
    // A refund row is an expense too, but it records money handed back rather than a part of the
    // split, so it is kept.
    if (type == "expense") return entityType == "repair_financial_split";
    if (type != "income") return false;
    // A prepayment is part of the paid amount that the new split states in
    // full, so its rows are replaced too: kept, they would count it twice.
    if (entityType == "repair_issue_payment" || entityType == "repair_aggregate_payment" ||
        entityType == "repair_financial_split" || entityType == "repair_prepayment") {
        return true;
    }
    // Only a reclassification that left the paid amount unchanged is replaced. The compensation
    // rows written below have a non-zero paid change, so their two amounts differ and they stay.
    return entityType == "repair_financial_reclassification" &&
           Money::fromRoubles(toDoubleLenient(payload.value("original_amount", Json()))) ==
               Money::fromRoubles(toDoubleLenient(payload.value("final_amount", Json())));
}

}  // namespace

Money writeCorrectionCashRows(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& c,
                              const CorrectionMoney& m, const std::string& clientId) {
    Money balanceChange;
    if (c.split) {
        // A payment row of another shift stays in it (that shift's till
        // counted it): the correction's shift gets only the difference.
        const bool currentGiven = c.current && !c.current->empty();
        // Without a known current split no stored row is collected, so none is marked deleted
        // either.
        std::vector<Json> paymentRows;
        std::vector<HeldPaymentRow> held;
        // paymentRows and held grow in step: index i means the same payment in both, and
        // restated.replaced is read by that index too.
        if (!c.split->empty() && currentGiven) {
            for (const Json& row : loadLiveChildRows(tx, "cash_operations", "entity_id", c.repairId)) {
                const Json payload = decodeEntityPayload(row);
                if (!isReplacedPaymentRow(payload)) continue;
                const Money amount = Money::fromRoubles(toDoubleLenient(payload.value("amount", Json())));
                paymentRows.push_back(row);
                const std::string shiftId = payloadMemberText(payload, "shift_id");
                // An expense enters with a minus sign, so the rows of one method sum to what was
                // really kept: an income of 500 and an expense of 200 leave 300.
                held.push_back(
                    {shiftId, payloadMemberText(payload, "payment_method"),
                     toLowerText(trimText(payloadMemberText(payload, "type"))) == "expense" ? -amount : amount,
                     isCachedShiftOpen(tx, shiftId)});
            }
        }
        std::vector<RestatedSplitPart> split;
        for (const Json& entry : *c.split) {
            split.push_back({entry.at("payment_method").get<std::string>(),
                             Money::fromRoubles(entry.at("amount").get<double>()),
                             entry.value("cash_operation_id", std::string())});
        }
        const RestatedPayments restated = restatePaymentsKeepingOtherShifts(held, c.shiftId.value_or(""), split);
        for (std::size_t i = 0; i < paymentRows.size(); ++i) {
            if (restated.replaced[i]) markEntityCacheRowDeleted(cache, tx, c.at, c.pointId, paymentRows[i]);
        }
        for (const RestatedPaymentLine& line : restated.lines) {
            // A reversal has no cash id of its own in the split, so its id is derived from the
            // operation and the method. The same operation yields the same id again, and two
            // methods never share one.
            const std::string id =
                line.reversal ? deriveNameBasedUuid(c.operationId,
                                                    "repair_financial_correction:kept_payment_reversal:" + line.method)
                              : line.cashRowId;
            writeCashRow(cache, tx, c, clientId,
                         {id, line.amount.isNegative(), "Распределение оплаты ремонта", "repair_financial_split",
                          line.amount.isNegative() ? -line.amount : line.amount, line.method, m.storedPaid, m.newPaid});
        }
        balanceChange = correctionBalanceChange(c, m);
    }
    const Money adjustment = m.refund.isPositive() ? m.refund : m.surcharge;
    // An adjustment through client_balance gets no cash row. For other methods adjustmentCashId is
    // dereferenced directly, so it must be set by then.
    if (adjustment.isPositive() && c.adjustmentMethod && *c.adjustmentMethod != "client_balance") {
        const bool refund = m.refund.isPositive();
        writeCashRow(cache, tx, c, clientId,
                     {*c.adjustmentCashId, refund,
                      refund ? "Возврат при корректировке ремонта" : "Доплата при корректировке ремонта",
                      refund ? "repair_refund" : "repair_financial_correction", adjustment, *c.adjustmentMethod,
                      m.storedTotal, c.total});
    }
    // The split already states the new paid amount, so the adjustment row alone would count the
    // change twice; this row offsets it in the opposite direction. Paid 1000 in cash, corrected to
    // 800 in cash with 200 refunded by card: the split gives 800, the refund takes 200 and this
    // income adds 200, which leaves 800.
    if (m.compensationMethod && *m.compensationMethod != "client_balance" && !m.paidChange.isZero()) {
        const bool afterRefund = m.refund.isPositive();
        writeCashRow(
            cache, tx, c, clientId,
            {deriveNameBasedUuid(c.operationId, "repair-financial-adjustment-compensation-cash"), !afterRefund,
             "Перенос при корректировке оплаты ремонта", "repair_financial_reclassification",
             m.paidChange.isNegative() ? -m.paidChange : m.paidChange, *m.compensationMethod, m.storedPaid, m.newPaid});
    }
    return balanceChange;
}

}  // namespace nurv

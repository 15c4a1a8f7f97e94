#include "repairs/operations/correction/correction_cash_rows.h"

#include "cache/store/mark_entity_cache_row_deleted.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/build_income_cache_row.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <cmath>

namespace nurv {

namespace {

std::string cashMethodDisplay(const std::string& method) {
    if (method == "cash") return "Наличные";
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return method;
}

struct CorrectionCashRow {
    std::string id;
    bool expense = false;
    std::string category;
    std::string entityType;
    double amount = 0;
    std::string method;
    double originalAmount = 0;
    double finalAmount = 0;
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
    fields.date = formatDateYmd(c.atInstant.toLocal());
    fields.employeeId = c.employeeId;
    fields.employee = &c.employee;
    fields.actor = c.login;
    Json row = buildIncomeCacheRow(fields);
    if (cashRow.expense) row["type"] = "expense";
    row["client_id"] = clientId.empty() ? Json() : Json(clientId);
    row["original_amount"] = cashRow.originalAmount;
    row["final_amount"] = cashRow.finalAmount;
    upsertProjectedEntityRow(cache, tx, cashRow.id, "cash_operations", c.at, row, c.pointId, 1);
}

bool isReplacedPaymentRow(const Json& payload) {
    std::string type = toLowerText(trimText(payloadMemberText(payload, "type")));
    if (type.empty()) type = "income";
    if (type != "income") return false;
    const std::string entityType = trimText(payloadMemberText(payload, "entity_type"));
    // A prepayment is part of the paid amount that the new split states in
    // full, so its rows are replaced too: kept, they would count it twice.
    if (entityType == "repair_issue_payment" || entityType == "repair_aggregate_payment" ||
        entityType == "repair_financial_split" || entityType == "repair_prepayment") {
        return true;
    }
    return entityType == "repair_financial_reclassification" &&
           isSameMoney(toDoubleLenient(payload.value("original_amount", Json())),
                       toDoubleLenient(payload.value("final_amount", Json())));
}

}  // namespace

double writeCorrectionCashRows(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& c,
                               const CorrectionMoney& m, const std::string& clientId) {
    double balanceChange = 0;
    if (c.split) {
        const bool currentGiven = c.current && !c.current->empty();
        if (!c.split->empty() && currentGiven) {
            for (const Json& row : loadLiveChildRows(tx, "cash_operations", "entity_id", c.repairId)) {
                if (isReplacedPaymentRow(decodeEntityPayload(row)))
                    markEntityCacheRowDeleted(cache, tx, c.at, c.pointId, row);
            }
        }
        for (const Json& entry : *c.split) {
            const std::string method = entry.at("payment_method").get<std::string>();
            if (method == "client_balance") continue;
            writeCashRow(cache, tx, c, clientId,
                         {entry.at("cash_operation_id").get<std::string>(), false, "Распределение оплаты ремонта",
                          "repair_financial_split", entry.at("amount").get<double>(), method, m.storedPaid, m.newPaid});
        }
        balanceChange = correctionBalanceChange(c, m);
    }
    const double adjustment = isPositiveMoney(m.refund) ? m.refund : m.surcharge;
    if (isPositiveMoney(adjustment) && c.adjustmentMethod && *c.adjustmentMethod != "client_balance") {
        const bool refund = isPositiveMoney(m.refund);
        writeCashRow(cache, tx, c, clientId,
                     {*c.adjustmentCashId, refund,
                      refund ? "Возврат при корректировке ремонта" : "Доплата при корректировке ремонта",
                      refund ? "repair_refund" : "repair_financial_correction", adjustment, *c.adjustmentMethod,
                      m.storedTotal, c.total});
    }
    if (m.compensationMethod && *m.compensationMethod != "client_balance" && moneyToKopecks(m.paidChange) != 0) {
        const bool afterRefund = isPositiveMoney(m.refund);
        writeCashRow(cache, tx, c, clientId,
                     {deriveNameBasedUuid(c.operationId, "repair-financial-adjustment-compensation-cash"), !afterRefund,
                      "Перенос при корректировке оплаты ремонта", "repair_financial_reclassification",
                      std::fabs(m.paidChange), *m.compensationMethod, m.storedPaid, m.newPaid});
    }
    return balanceChange;
}

}  // namespace nurv

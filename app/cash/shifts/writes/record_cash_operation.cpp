/*
 * Stages stand-alone cash incomes and expenses through one shared path: both wrappers settle the
 * input's flags first, then recordCashOperation builds the row and stages it. The input is taken
 * by value there, so the caller's copy keeps its own flags.
 */
#include "cash/shifts/writes/record_cash_operation.h"

#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/store/stage_entity_cache_change.h"

namespace nurv {

void recordCashOperation(BusinessOperationStore& cash, const CashOperationInput& input, const std::string& type) {
    EntityCacheChange change;
    change.payload = buildCashOperationRow(cash, input, type);
    // The id and creation time are read back from the built row, so the staged change and its
    // payload cannot differ.
    change.entityId = change.payload.at("id").get<std::string>();
    change.entityType = "cash_operations";
    change.revision = 1;
    change.changedAt = change.payload.at("created_at").get<std::string>();
    stageEntityCacheChange(cash, change);
}

void recordCashExpense(BusinessOperationStore& cash, CashOperationInput input) {
    const std::string shown = trimText(input.paymentType);
    // A blank payment type counts as cash, so it meets both checks below.
    const bool inCash = normalizeSalePaymentMethod(Json(shown.empty() ? "Наличные" : shown)) == "cash";
    if (input.general && inCash) throw StateError(kGeneralCashExpenseMessage);
    if (inCash && input.point) requireCashOutWithinTill(cash.entityCache(), *input.point, input.amount);
    input.entityType.reset();
    recordCashOperation(cash, input, "expense");
}

void recordCashIncome(BusinessOperationStore& cash, CashOperationInput input) {
    input.general = false;
    recordCashOperation(cash, input, "income");
}

}  // namespace nurv

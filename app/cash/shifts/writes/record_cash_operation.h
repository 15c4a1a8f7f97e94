#pragma once
// Stand-alone incomes and expenses of the next backend: one cash_operations
// row with its pending outbox event.

#include "cash/shifts/writes/cash_operation_row.h"

#include <string>

namespace nurv {

inline constexpr const char* kGeneralCashExpenseMessage =
    "Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает наличные ни одной кассы.";

// Builds the row and stages it (revision 1, changed at its creation time).
void recordCashOperation(BusinessOperationStore& cash, const CashOperationInput& input, const std::string& type);
// A general cash expense is refused (StateError) before anything is read
// or written: it would lower no point's drawer.
void recordCashExpense(BusinessOperationStore& cash, CashOperationInput input);
// Never general.
void recordCashIncome(BusinessOperationStore& cash, CashOperationInput input);

}  // namespace nurv

#pragma once
// Changes of a stand-alone expense already stored on the next backend: the
// edit, a new revision of its cash_operations row built over the cached
// payload, and the deletion revision. Each is one cache row with its outbox
// event in one transaction.

#include "cash/shifts/writes/cash_operation_row.h"

#include <string>

namespace nurv {

inline constexpr const char* kCashOperationWithoutIdMessage = "Cash operation does not have a new API entity id";
inline constexpr const char* kCashOperationNotCachedMessage = "Cash operation was not found in new API cache";
inline constexpr const char* kCashExpenseWithoutIdMessage = "Cash expense does not have a new API entity id";

struct CashExpenseUpdateInput {
    // The cash_operations entity id of the edited row.
    std::string entityId;
    // The form's values; `general` counts only for an administrator.
    CashOperationInput values;
};

// Stages the edited row: the cached payload with the form's values, the
// next revision (above both the row's and the payload's) and the time of
// now. Refusals (StateError) write nothing: no entity id, no live cached
// row, no point id, a plain employee's row without a shift.
void updateCashExpenseOperation(BusinessOperationStore& cash, const CashExpenseUpdateInput& input);

// Stages the deletion revision of the row (the cache row's operation
// "delete", its event carrying only the id); a missing or already deleted
// row stages nothing. An empty id is refused.
void deleteCashOperationEntity(BusinessOperationStore& cash, const std::string& entityId);

}  // namespace nurv

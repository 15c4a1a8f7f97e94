#pragma once
// The row of the legacy expense table expense_cache as its writer stores an
// expense, columns in table order.

#include "cache/records/expense_record.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

// id, date, category, amount, comment, payment_type, point_name,
// employee_id, actor_name, local_expense_id, entity_type, entity_id,
// local_state, cached_at (= the change time).
Json expenseCacheRow(const CashOperationRecord& row, const std::string& changeTime);

}  // namespace nurv

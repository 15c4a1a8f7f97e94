/*
 * Maps one cash operation record onto the expense_cache columns, writing absent employee and
 * entity references as JSON null and stamping the row with the caller's change time.
 */
#include "cash/shifts/rows/expense_cache_row.h"

#include "core/records/money_value.h"

namespace nurv {

namespace {

template <typename T>
Json valueOrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

}  // namespace

Json expenseCacheRow(const CashOperationRecord& row, const std::string& changeTime) {
    Json columns = Json::object();
    columns["id"] = row.id;
    columns["date"] = row.date;
    columns["category"] = row.category;
    columns["amount"] = moneyJsonReal(row.amount);
    columns["comment"] = row.comment;
    columns["payment_type"] = row.payment_type;
    columns["point_name"] = row.point_name;
    columns["employee_id"] = valueOrNull(row.employee_id);
    columns["actor_name"] = row.actor_name;
    // Unlike the other optional columns this one holds "" when absent, so a null test does not
    // find rows without a local id.
    columns["local_expense_id"] = row.local_expense_id.value_or("");
    columns["entity_type"] = valueOrNull(row.entity_type);
    columns["entity_id"] = valueOrNull(row.entity_id);
    columns["local_state"] = row.local_state;
    columns["cached_at"] = changeTime;
    return columns;
}

}  // namespace nurv

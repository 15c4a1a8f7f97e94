#pragma once
// An expense of the cash register: money taken out (roubles).

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct CashOperationRecord {
    std::int64_t id = 0;
    std::string date;
    std::string category;
    Money amount;
    std::string comment;
    std::string payment_type = "Наличные";
    std::string point_name;
    std::optional<std::int64_t> employee_id;
    std::string actor_name;
    std::optional<std::string> local_expense_id;
    std::optional<std::string> entity_type;
    std::optional<std::string> entity_id;
    std::optional<std::string> shift_id;
    std::optional<std::string> shift_date;
    std::optional<std::int64_t> shift_employee_id;
    std::string shift_employee_name;
    std::string local_state;
    std::optional<std::string> occurred_at;
    std::string modified_by_name;
    std::string correction_note;
};

// One expense_cache row; a column of the wrong kind raises
// RowValueTypeError. An expense without a payment type is a cash expense.
CashOperationRecord cashOperationRecordFromRow(const Json& row);

}  // namespace nurv

#pragma once
// An income of the cash register: money taken in (roubles).

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct CashIncomeRecord {
    std::int64_t id = 0;
    std::string date;
    std::string category;
    Money amount;
    std::string payment_type;
    std::string point_name;
    std::optional<std::int64_t> employee_id;
    std::string comment;
    std::string actor_name;
    std::optional<std::string> local_income_id;
    std::optional<std::string> entity_type;  // rental, repair, sale, ...
    std::optional<std::string> entity_id;
    std::string local_state;
    std::optional<std::string> occurred_at;
    std::string modified_by_name;
    std::string correction_note;
};

// One income_cache row; a column of the wrong kind raises
// RowValueTypeError. An income without a payment type keeps the empty text.
CashIncomeRecord cashIncomeRecordFromRow(const Json& row);

}  // namespace nurv

#pragma once
// A repair order as the repair lists, the repair editor, payroll and the
// reports see it.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct RepairRecord {
    std::int64_t id = 0;
    std::optional<std::int64_t> client_id;
    std::string client_name;
    std::string client_phone;
    std::optional<std::int64_t> point_id;
    std::string point_name;
    std::optional<std::int64_t> employee_id;
    std::string service_ids;    // joined with ","
    std::string service_names;  // joined with ", "
    std::string bike_name;
    std::string description;
    Money price;
    Money labor_amount;
    Money parts_amount;
    bool amount_split_explicit = false;
    std::string payment_type;
    std::string payment_status = "unpaid";
    std::string status = "pending";
    std::optional<std::string> created_at;
    std::optional<std::string> closed_at;
    std::optional<std::string> updated_at;
    std::string admin_name;
    std::string services_ids;
    std::string parts_ids;  // one id per unit used, joined with ","
    std::optional<std::string> local_repair_id;
    std::string local_state;
    Money paid_amount;
    std::int64_t revision = 1;
    std::optional<std::string> warranty_source_repair_id;
    std::optional<std::string> reopened_at;
    std::int64_t reopen_count = 0;

    bool operator==(const RepairRecord&) const = default;
};

// Reads one repair_cache row. Text columns must hold text (RowValueTypeError
// otherwise); numbers and flags are read leniently. The split is explicit
// when the marker column says so or when either share is above 0.
RepairRecord repairRecordFromRow(const Json& row);

}  // namespace nurv

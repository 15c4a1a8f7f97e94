#pragma once
// An employee with the points they work at and their pay: the pay per shift
// as Money, the repair and parts shares as percents.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct EmployeeRecord {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> point_id;
    std::vector<std::int64_t> point_ids;
    std::vector<std::string> point_external_ids;
    std::vector<std::string> point_names;
    // The source row carried a point_ids key at all (even null), so an
    // explicitly empty point list can be told from a missing one.
    bool point_ids_given = false;
    std::string point_name;
    std::string phone;
    std::string passport;
    std::string address;
    Money salary_per_shift;
    double repair_percent = 0;
    double parts_percent = 0;
    std::optional<std::string> created_at;
    std::optional<std::string> local_ref;
    std::string local_state;
};

// One employees_cache row; a column of the wrong kind raises
// RowValueTypeError.
EmployeeRecord employeeRecordFromRow(const Json& row);

}  // namespace nurv

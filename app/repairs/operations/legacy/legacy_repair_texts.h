#pragma once
// The small texts the legacy repair writer makes of the editor's choices
// (the repair_cache row itself is the legacy caches' own).

#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Each record with an id above 0, its id written as many times as its count
// in the map, joined with ",": parts 3 (count 2) and 5 give "3,3,5".
std::string expandIdsByQuantity(const std::vector<PartStockRecord>& records,
                                const std::map<std::int64_t, std::int64_t>& counts);
std::string employeeNameOrEmpty(const std::optional<EmployeeRecord>& employee);

}  // namespace nurv

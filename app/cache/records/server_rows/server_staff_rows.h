#pragma once
// Lenient readers of legacy server rows (and rows legacy features assemble)
// into user and employee records; they never fail on a value.

#include "cache/records/employee_record.h"
#include "cache/records/user_record.h"
#include "core/base/json.h"

namespace nurv {

UserRecord parseUserRow(const Json& row);
EmployeeRecord parseEmployeeRow(const Json& row);

}  // namespace nurv

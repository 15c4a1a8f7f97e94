#pragma once
// A user account with its role, section permissions and its employee or
// partner, and the accounts the workspace shows to a point-limited user.

#include "cache/records/employee_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct UserRecord {
    std::int64_t id = 0;
    std::string username;
    std::string fullname;
    std::string role = "user";
    std::optional<std::int64_t> employee_id;
    std::optional<std::string> partner_id;
    std::string permissions = "{}";  // section permissions as JSON text
    std::optional<std::string> local_ref;
    std::string local_state;
};

// One users_cache row; a column of the wrong kind raises RowValueTypeError.
UserRecord userRecordFromRow(const Json& row);

// What the workspace knows when it filters the user list.
struct VisibleUsersScope {
    bool next_data_mode = false;
    bool all_points_access = false;  // userHasAllPointsAccess of the shell
    std::optional<std::int64_t> signed_in_user_id;
    // The workspace's employee list, just read from employees_cache.
    std::vector<EmployeeRecord> employees;
};

// The whole list in the next data mode or for a user who sees every point;
// otherwise the signed-in user's own account and the accounts of the listed
// employees, in input order.
std::vector<UserRecord> filterVisibleUsers(const std::vector<UserRecord>& users, const VisibleUsersScope& scope);

}  // namespace nurv

/*
 * Reads accounts from cached rows and narrows a list of them to what a point-limited user may see.
 * The filter depends on the employee list in its scope being current, since accounts are matched
 * to it by employee id.
 */
#include "cache/records/user_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"

#include <unordered_set>

namespace nurv {

UserRecord userRecordFromRow(const Json& row) {
    UserRecord user;
    user.id = strictRowInteger(row, "id");
    user.username = strictRowText(row, "username");
    user.fullname = strictRowText(row, "fullname");
    user.role = strictRowText(row, "role", "user");
    user.employee_id = strictRowIntegerOrNull(row, "employee_id");
    user.partner_id = coerceRowTextOrNull(rowValue(row, "partner_id"));
    user.permissions = strictRowText(row, "permissions", "{}");
    user.local_ref = strictRowTextOrNull(row, "local_ref");
    user.local_state = strictRowText(row, "local_state");
    return user;
}

std::vector<UserRecord> filterVisibleUsers(const std::vector<UserRecord>& users, const VisibleUsersScope& scope) {
    if (scope.next_data_mode || scope.all_points_access) return users;
    std::unordered_set<std::int64_t> employeeIds;
    // Collected into a set first, so the pass over the users needs one lookup per account instead
    // of a scan of the employees.
    for (const EmployeeRecord& employee : scope.employees) employeeIds.insert(employee.id);
    std::vector<UserRecord> visible;
    for (const UserRecord& user : users) {
        const bool own = scope.signed_in_user_id && user.id == *scope.signed_in_user_id;
        // An account without an employee never matches here; it stays visible only as the
        // signed-in user's own.
        const bool ofListedEmployee = user.employee_id && employeeIds.count(*user.employee_id) > 0;
        if (own || ofListedEmployee) visible.push_back(user);
    }
    return visible;
}

}  // namespace nurv

#pragma once
// The rules of the employees and users lists: point names and role labels,
// the filter options, which records are shown, which one is the visible
// selection, the counter; and the employee options and point chips of the
// account and employee editor.

#include "cache/records/employee_record.h"
#include "cache/records/user_record.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "всего N", or "строк K из N" when filtered.
std::string staffListCountText(std::size_t shown, std::size_t total);

// point_names trimmed without blanks and repeats, the point_name in front
// when it is not among them.
std::vector<std::string> employeePointNames(const EmployeeRecord& employee);
// Every employee's point names once, by their lower-cased text.
std::vector<std::string> employeePointFilterOptions(const std::vector<EmployeeRecord>& employees);
// The stored filter when it is an option, else empty.
std::string effectiveListFilter(const std::string& stored, const std::vector<std::string>& options);
std::vector<std::size_t> shownEmployeeIndexes(const std::vector<EmployeeRecord>& employees, const std::string& search,
                                              const std::string& pointFilter);
// The same non-empty local_ref, else the same id.
bool isSameEmployeeRecord(const EmployeeRecord& a, const EmployeeRecord& b);

// "Суперадмин", "Администратор", "Сотрудник", "Партнёр", else the word.
std::string accountRoleLabel(const std::string& role);
std::string linkedEmployeeName(const UserRecord& user, const std::vector<EmployeeRecord>& employees);
// The raw role words once, by their lower-cased text.
std::vector<std::string> accountRoleFilterOptions(const std::vector<UserRecord>& users);
std::vector<std::size_t> shownUserIndexes(const std::vector<UserRecord>& users,
                                          const std::vector<EmployeeRecord>& employees, const std::string& search,
                                          const std::string& roleFilter);
bool isSameAccountRecord(const UserRecord& a, const UserRecord& b);

// The employees the account editor offers: one per normalised name, the
// linked one, a live one and the most complete one kept, by display name.
std::vector<EmployeeRecord> accountEmployeeOptions(const std::vector<EmployeeRecord>& employees,
                                                   std::optional<std::int64_t> linkedId);
// The trimmed external id, else "local:<id>:<name>".
std::string staffPointKey(const RentalPoint& point);

// A point chip ticked or cleared: the new selection and, when it changes,
// the new primary point (an empty optional inside: none).
struct PointChipChange {
    std::vector<RentalPoint> selection;
    std::optional<std::optional<RentalPoint>> primary;
};
PointChipChange pointChipChanged(const std::vector<RentalPoint>& points, const std::vector<RentalPoint>& selected,
                                 const std::optional<RentalPoint>& primary, const RentalPoint& chip, bool ticked);

}  // namespace nurv

#pragma once
// The small rules the staff lists, the payroll and the work schedule share:
// how an employee is named, how a month is written, which records belong to
// an employee, and how shift rows of one day are ranked.

#include "cache/records/employee_record.h"
#include "cache/records/record_predicates.h"
#include "cache/records/shift_record.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// "Январь 2026".
std::string monthNameAndYear(const QDate& date);
// The trimmed name, else "Сотрудник #<id>".
std::string employeeDisplayName(const EmployeeRecord& employee);
// By id when the record carries one equal to the employee's; otherwise by
// the normalised names, both non-empty.
bool recordBelongsToEmployee(const EmployeeRecord& employee, std::optional<std::int64_t> employeeId,
                             const std::string& recordName);
bool isCancelledShiftStatus(const EmployeeShiftRecord& shift);
// 0, 1, 10, 11, 20 or 21: the higher rank keeps the day.
int shiftRowPriority(const EmployeeShiftRecord& shift);
// The calendar day lies after `today`.
bool isDayAfterToday(const QDate& day, const QDate& today);

}  // namespace nurv

/*
 * Answers small questions about employees and their shift records from the arguments alone; the
 * constant month names are the only stored data. Names and status words are trimmed or normalised
 * first, so stray spaces do not change a result. shiftRowPriority builds on
 * isCancelledShiftStatus, so a new cancellation word there also changes the ranking.
 */
#include "staff/employees/staff_shared.h"

#include "core/base/text.h"
#include "core/words/word_key.h"

#include <array>

namespace nurv {

std::string monthNameAndYear(const QDate& date) {
    static const std::array<const char*, 12> names = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    // Must come first: an invalid QDate has month 0, and month() - 1 would then index outside the
    // array.
    if (!date.isValid()) return {};
    return std::string(names[static_cast<std::size_t>(date.month() - 1)]) + " " + std::to_string(date.year());
}

std::string employeeDisplayName(const EmployeeRecord& employee) {
    const std::string name = trimText(employee.name);
    return name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name;
}

bool recordBelongsToEmployee(const EmployeeRecord& employee, std::optional<std::int64_t> employeeId,
                             const std::string& recordName) {
    if (employeeId && *employeeId == employee.id) return true;
    const std::string own = normaliseWordKey(employee.name);
    return !own.empty() && own == normaliseWordKey(recordName);
}

bool isCancelledShiftStatus(const EmployeeShiftRecord& shift) {
    const std::string status = toLowerText(trimText(shift.status));
    return status == "cancelled" || status == "canceled" || status == "отменен" || status == "отменена";
}

// A schedule record ranks 0 whatever its id or status. For other rows with id 7, a cancelled one
// gives 1, an active one 11 and the rest 21; without a positive id each loses the final 1.
int shiftRowPriority(const EmployeeShiftRecord& shift) {
    if (isWorkScheduleRecord(shift)) return 0;
    int base = 20;
    if (isCancelledShiftStatus(shift))
        base = 0;
    else if (isStatusActive(shift))
        base = 10;
    return base + (shift.id > 0 ? 1 : 0);
}

bool isDayAfterToday(const QDate& day, const QDate& today) { return day.isValid() && day > today; }

}  // namespace nurv

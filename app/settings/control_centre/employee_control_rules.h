#pragma once
// The employee control page's rules: the stored period, the search over the
// rows, the counts above the table, the subtitle, the user id a review asks
// the journal for, and the review's figure lines.

#include "settings/control_centre/control_centre_records.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kEmployeeControlDaysKey = "superadmin.employee_control.days";

// 1, 7, 30 or 90 when the stored text is one of them; otherwise 1.
int storedEmployeeControlDays(const std::optional<std::string>& stored);
// The rows shown for the search text (all in the server's order when it is
// blank): name, point, last action or a risk reason contains it.
std::vector<EmployeeControlStats> filterEmployeeControlStats(const std::optional<EmployeeControlStatsResult>& result,
                                                             const std::string& search);
// Rows whose risk level is not exactly "normal".
int countEmployeesNeedingAttention(const std::vector<EmployeeControlStats>& rows);
// "Статистика за сегодня" / "Статистика за N дней" and the page's note.
std::string employeeControlSubtitle(int days);
// The row's user id, else the map's for its employee id (lower-cased),
// else empty; trimmed.
std::string employeeReviewUserId(const EmployeeControlStats& row, const std::map<std::string, std::string>& users);

struct ReviewFigureLine {
    std::string key;
    std::string text;
    bool warning = false;  // bold orange
};
// The dialog's figure lines 1 to 12 in order.
std::vector<ReviewFigureLine> employeeReviewFigureLines(const EmployeeControlStats& row);

}  // namespace nurv

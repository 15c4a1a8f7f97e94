#pragma once
// The open-shift requirement before a money action: administrators pass;
// anybody else needs their employee card, a point and an open shift of that
// point from the day it was opened. A refusal is shown by the check itself
// under "Операция не выполнена".

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kOpenShiftRefusalTitle = "Операция не выполнена";
inline constexpr const char* kShiftClosedAt2359Message =
    "Смена автоматически закрыта в 23:59. Подключитесь к серверу и откройте новую смену.";

// What the check reads of the shell.
struct OpenShiftRequirementContext {
    const LoginRecord* login = nullptr;
    std::function<QCoro::Task<std::optional<EmployeeRecord>>()> resolveActingEmployee;
    // The refusal for an account without a usable employee card.
    std::function<std::string()> employeeBindingMissingMessage;
    // The shifts the workspace has loaded; a failure to read them is
    // reported as an unreadable local shift.
    std::function<std::vector<EmployeeShiftRecord>()> workspaceShifts;
    std::function<void(std::string title, std::string text)> showOperationError;
    const Clock* clock = &Clock::system();
};

// An active shift whose point name equals the point's (trimmed,
// lower-cased, neither empty).
bool isOpenShiftOfPoint(const EmployeeShiftRecord& shift, const RentalPoint& point);
// 23:59:00 local time of the shift's effective day (its date, else its
// start, else its end); none without a readable day. From then the shift
// counts as closed automatically.
std::optional<Instant> recordCalendarDay(const EmployeeShiftRecord& shift, const Clock& clock);
// Usable until 23:59:00 local time of the shift's day; a shift without a
// readable day has no limit.
bool openShiftStillUsable(const EmployeeShiftRecord& shift, const Clock& clock);

// True when the action may go on: an open shift of the point that is still
// usable among the workspace's shifts. On false the refusal has been shown.
// `actionWords` completes "… без смены нельзя " and "Выберите точку, чтобы ".
QCoro::Task<bool> requireOpenShiftForAction(const OpenShiftRequirementContext* context,
                                            std::optional<RentalPoint> point, std::string actionWords);

}  // namespace nurv

#pragma once
// The rules of the work schedule views: which rows a month shows and how
// they count, the state of one employee's day, the index of planned shifts
// by employee and day, the short point names of the cells, the widths of
// the month tables and the day marks of the group editor.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"

#include <QDate>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct WorkScheduleScreenState;

// Today's local calendar day on the clock.
QDate scheduleToday(const Clock& clock);

// The first of the row's date, started_at and completed_at that reads as an
// ISO-8601 date or date-time lies on a later calendar day than today.
bool isShiftDayAfterToday(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock);
// Not cancelled, not active, has an effective day and that day is after today.
bool isPlannedShift(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock);
// Not cancelled, not active and not planned.
bool isCompletedScheduleShift(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock);
// A row the schedule shows: a work-schedule row, or a cash shift still open
// (its day is being worked now, planned or not).
bool isScheduleShownShift(const EmployeeShiftRecord& shift);
// A row the schedule shows whose effective day lies in the shown month.
bool isShiftInScheduleMonth(const WorkScheduleScreenState& state, const EmployeeShiftRecord& shift, const Clock& clock);
// All employees for an empty or non-numeric filter, else those of that id.
std::vector<EmployeeRecord> filteredScheduleEmployees(const WorkScheduleScreenState& state,
                                                      const std::vector<EmployeeRecord>& employees);

// The counts of the month's tiles. Every count takes only the month rows of
// the shown employees, so the free days never drop below zero.
struct ScheduleMonthCounts {
    std::int64_t employees = 0;
    std::int64_t active = 0;
    std::int64_t planned = 0;
    std::int64_t completed = 0;
    std::int64_t freeDays = 0;
};
ScheduleMonthCounts scheduleMonthCounts(const std::vector<EmployeeRecord>& shown,
                                        const std::vector<EmployeeShiftRecord>& monthRows, int daysInMonth,
                                        const QDate& today, const Clock& clock);

// The state a cell shows for the shift of its day.
enum class ScheduleCellState { empty, active, planned, completed };
ScheduleCellState scheduleCellState(const std::optional<EmployeeShiftRecord>& shift, const QDate& day,
                                    const QDate& today);

// The day of month a shift falls on in the month of `month`, from the first
// of its date, started_at and completed_at that reads; none outside it.
std::optional<int> scheduleShiftDayInMonth(const EmployeeShiftRecord& shift, const QDate& month, const Clock& clock);

// Employee local id → day of month → the shift the cell shows: the rows the
// schedule shows of the employee in list order, a higher-ranked row (an open
// cash shift above a planned one) replacing one.
using PlannedShiftsByDay = std::map<std::int64_t, std::map<int, EmployeeShiftRecord>>;
PlannedShiftsByDay indexPlannedShiftsByDay(const std::vector<EmployeeRecord>& employees,
                                           const std::vector<EmployeeShiftRecord>& shifts, const QDate& month,
                                           const Clock& clock);

// At most four characters: the first four of a one-word name, else the
// upper-cased first letters of the first three words.
std::string abbreviatePointName(const std::string& name);
// The grid point of the shift's point name (trimmed, case ignored).
std::optional<RentalPoint> pointOfPlannedShift(const EmployeeShiftRecord& shift,
                                               const std::vector<RentalPoint>& points);
// The employee's own point first, each group by name.
std::vector<RentalPoint> sortPointsForEmployee(const std::vector<RentalPoint>& points, const EmployeeRecord& employee);

inline constexpr int kScheduleNameColumnWidth = 190;
inline constexpr int kScheduleDayColumnWidth = 38;
// 190 + 38 per day.
int scheduleGridMinimumWidth(int dayCount);
inline constexpr int kMultiDateNameColumnWidth = 200;
// (available − 200) / days, kept between 44 and 120.
double multiDateDayWidth(double availableWidth, int dayCount);
// "ПН" … "ВС" for Monday (1) to Sunday (7).
std::string weekdayAbbreviation(int dayOfWeek);

// A day of the group editor that already has a shift: its point name and
// the state its colour tells.
struct ScheduleDayMarker {
    std::string pointName;
    ScheduleCellState state = ScheduleCellState::planned;
};
// The same mark as the settings side of the schedule names it.
using ScheduleGridCell = ScheduleDayMarker;
// Employee local id → day of month → mark.
using ScheduleDayMarkers = std::map<std::int64_t, std::map<int, ScheduleDayMarker>>;
// Per employee, its live work-schedule rows of the month; of two rows of a
// day the later in list order gives the mark.
ScheduleDayMarkers scheduleDayMarkersOf(const std::vector<EmployeeRecord>& employees,
                                        const std::vector<EmployeeShiftRecord>& rows, const QDate& month,
                                        const QDate& today, const Clock& clock);

}  // namespace nurv

#pragma once
// The state of the work schedule screen and of its group editor, with the
// operations that change them: the month load under its request generation,
// the editor's start, its day-mark load and its save run over marked days.
// A view holds the state through a shared pointer, clears `shown` when it
// goes and redraws on `changed`; an answer for a gone view, an older request
// or another month changes nothing.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "staff/schedule/schedule_rules.h"

#include <QDate>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kScheduleMonthLoadFailed = "Не удалось загрузить смены за выбранный месяц: ";
inline constexpr const char* kScheduleMarksLoadFailed = "Не удалось загрузить график. Повтори загрузку.";
inline constexpr const char* kScheduleScopeChanged = "Schedule scope changed";

// Reads the shift rows of a range of days (first and last day included).
using ScheduleMonthLoader = std::function<QCoro::Task<std::vector<EmployeeShiftRecord>>(QDate from, QDate to)>;

struct WorkScheduleScreenState {
    bool groupMode = false;
    QDate month;  // the first day of the shown month
    std::string employeeFilter;
    std::optional<std::vector<EmployeeShiftRecord>> monthShifts;
    bool monthLoading = false;
    std::string monthLoadError;
    std::int64_t requestGeneration = 0;

    // The view's side: still shown, its month loader (next backend only)
    // and its redraw after a change.
    bool shown = true;
    ScheduleMonthLoader monthLoader;
    std::function<void()> changed;
};

// The first day of the date's month.
QDate firstDayOfMonth(const QDate& date);
// Sets the month; with a loader the shown rows go, loading shows, and the
// new month loads with clear first.
QCoro::Task<void> changeScheduleMonth(std::shared_ptr<WorkScheduleScreenState> state, QDate date);
// Loads the shown month's rows (nothing without a loader).
QCoro::Task<void> loadScheduleMonthShifts(std::shared_ptr<WorkScheduleScreenState> state, bool clearFirst = false);

// --- the group editor ---

using ScheduleMarksLoader = std::function<QCoro::Task<ScheduleDayMarkers>(QDate month)>;
using ScheduleDaySaver = std::function<QCoro::Task<bool>(EmployeeRecord employee, QDate day, RentalPoint point)>;

struct MultiDateScheduleEditorState {
    std::vector<EmployeeRecord> employees;
    EmployeeRecord currentEmployee;
    QDate month;
    ScheduleDayMarkers markers;
    bool loading = false;
    std::string errorText;
    std::int64_t loadGeneration = 0;
    std::set<int> selectedDays;
    std::map<std::int64_t, std::set<int>> savedDays;
    bool saving = false;
    std::string resultText;

    bool shown = true;
    ScheduleMarksLoader loadMarkers;
    ScheduleDaySaver saveOneDate;
    std::function<void()> changed;
};

// The days of the employee that have a mark or were saved in this visit.
std::set<int> daysWithShifts(const MultiDateScheduleEditorState& state, const EmployeeRecord& employee);
// Makes `employee` current and clears the selected days and the result.
void chooseScheduleEditorEmployee(MultiDateScheduleEditorState& state, const EmployeeRecord& employee);
// Marks or unmarks a day of the employee's row (switching employee first).
void toggleScheduleEditorDay(MultiDateScheduleEditorState& state, const EmployeeRecord& employee, int day);
// The first of the month, the preselected employee when listed, else the
// first one; then the marks load. The list must hold an employee.
QCoro::Task<void> initMultiDateScheduleEditor(std::shared_ptr<MultiDateScheduleEditorState> state, QDate month,
                                              std::optional<EmployeeRecord> initialEmployee);
QCoro::Task<void> loadScheduleDayMarkers(std::shared_ptr<MultiDateScheduleEditorState> state);
// Moves the month by `step` months (only when neither saving nor loading)
// and loads its marks afresh.
QCoro::Task<void> moveScheduleEditorMonth(std::shared_ptr<MultiDateScheduleEditorState> state, int step);
// Marks and point buttons usable: not saving, not loading, no error.
bool scheduleEditorIdle(const MultiDateScheduleEditorState& state);
// The save run for the pressed point over the selected days, ascending.
QCoro::Task<void> saveSelectedScheduleDates(std::shared_ptr<MultiDateScheduleEditorState> state, RentalPoint point);
// The point button's action: the same run.
QCoro::Task<void> assignShiftsOnMarkedDays(std::shared_ptr<MultiDateScheduleEditorState> state, RentalPoint point);

}  // namespace nurv

#pragma once
// The schedule section's shell side: the change of one planned shift as the
// workspace's guarded action, the point it defaults to, the month's rows from
// the entity cache, the employees the schedule shows, and the section's
// screen over the shell.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "session/workspace/staff_editor_form.h"

#include <QDate>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace nurv {

class AppShellRuntime;
class BusinessOperationStore;
class SectionScreenRegistry;
struct WorkScheduleScreenInputs;

class ShellWorkSchedule {
public:
    explicit ShellWorkSchedule(AppShellRuntime& runtime);
    ~ShellWorkSchedule();

    AppShellRuntime& runtime() const { return runtime_; }

    // Puts the planned shift in or takes it out; true when the schedule
    // changed. Refusals and failures are shown under «График не изменён».
    QCoro::Task<bool> addScheduleShift(EmployeeRecord employee, QDate day, bool planned,
                                       std::optional<RentalPoint> point);
    // The selected point when in the user's scope, else the employee's own,
    // else the first point of the scope.
    std::optional<RentalPoint> defaultSchedulePoint(const EmployeeRecord& employee) const;
    // The cached cash shifts, real and planned, of the days, for the user's
    // point scope.
    std::vector<EmployeeShiftRecord> listShiftsForRange(QDate from, QDate to);
    // All employees for an administrator, else the user's own record and
    // those sharing a point with it.
    std::vector<EmployeeRecord> scheduleEmployeesOfUser() const;
    // The screen's inputs from the shell.
    WorkScheduleScreenInputs scheduleInputs();
    // The employee the grid selects, put into the schedule's employee form.
    void selectEmployee(const EmployeeRecord& employee);

private:
    QCoro::Task<void> runChange(std::shared_ptr<bool> answer, EmployeeRecord employee, QDate day, bool planned,
                                std::optional<RentalPoint> point);
    BusinessOperationStore& store();

    AppShellRuntime& runtime_;
    std::unique_ptr<BusinessOperationStore> store_;
    StaffEditorForm form_;
};

// The section's screen: the work schedule over the shell.
QWidget* buildScheduleSection(const std::shared_ptr<ShellWorkSchedule>& schedule);

void registerScheduleSectionScreen(SectionScreenRegistry& registry);

}  // namespace nurv

#pragma once
// The work schedule screen of the section «График работы»: the toolbar, the
// month's tiles, the legend and the month grid, or the group editor in its
// place. It holds the month, the employee filter and the month load; the
// shell hands it the employees, points, rows and operations.

#include "staff/schedule/work_schedule_state.h"
#include "staff/screens/schedule_month_grid.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

struct WorkScheduleScreenInputs {
    std::vector<EmployeeRecord> employees;
    std::vector<RentalPoint> points;
    std::vector<EmployeeShiftRecord> shiftRows;
    // Present on the next backend only.
    ScheduleMonthLoader monthLoader;
    std::string scheduleScopeKey;
    std::optional<EmployeeRecord> defaultEmployee;
    bool canEditSchedule = false;
    bool busy = false;
    std::function<void(EmployeeRecord)> selectEmployeeIntoForm;
    std::function<QCoro::Task<void>()> reloadLocalData;
    ScheduleShiftSetter changeScheduleShift;
    Clock* clock = nullptr;
};

// The screen's state with the inputs its handlers read.
struct WorkScheduleScreenSession {
    std::shared_ptr<WorkScheduleScreenState> state = std::make_shared<WorkScheduleScreenState>();
    WorkScheduleScreenInputs inputs;
};

// The grid's edit: the change, then (after a change, on a shown screen with
// a loader) the month again without clearing it.
QCoro::Task<bool> applyWorkScheduleEdit(std::shared_ptr<WorkScheduleScreenSession> session, EmployeeRecord employee,
                                        QDate day, bool planned, std::optional<RentalPoint> point);
// «Обновить»: the workspace's local reload, then the month.
QCoro::Task<void> refreshWorkSchedule(std::shared_ptr<WorkScheduleScreenSession> session);
// The group editor's marks of a month; "Schedule scope changed" when the
// screen went or its scope changed since `scopeKey` was noted.
QCoro::Task<ScheduleDayMarkers> loadGroupScheduleMonthMarks(std::shared_ptr<WorkScheduleScreenSession> session,
                                                            std::string scopeKey, QDate month);
// The group editor's save of one day: no without a shown screen of the same
// scope that may edit.
QCoro::Task<bool> addShiftFromScheduleGrid(std::shared_ptr<WorkScheduleScreenSession> session, std::string scopeKey,
                                           EmployeeRecord employee, QDate day, RentalPoint point);

class WorkScheduleScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkScheduleScreen(WorkScheduleScreenInputs inputs, QWidget* parent = nullptr);
    ~WorkScheduleScreen() override;

    // New inputs from the shell; the month, filter and load stay.
    void setInputs(WorkScheduleScreenInputs inputs);
    const WorkScheduleScreenState& state() const { return *session_->state; }
    ScheduleMonthGrid* grid() const { return grid_; }

private:
    void initWorkScheduleScreen();
    void rebuild();

    std::shared_ptr<WorkScheduleScreenSession> session_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    ScheduleMonthGrid* grid_ = nullptr;
    bool groupShown_ = false;
    // The scope the shown group editor saves into.
    std::string groupScope_;
};

// Builds the screen: the group editor or the month view.
WorkScheduleScreen* buildWorkScheduleScreen(WorkScheduleScreenInputs inputs, QWidget* parent = nullptr);

}  // namespace nurv

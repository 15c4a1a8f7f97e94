#pragma once
// The month grid of the work schedule: one row per employee, one column per
// day, each cell the state of that employee's planned shift. With the edit
// right a click plans or removes a shift and a secondary click moves it to
// another point; the point is chosen in a dialog or a pop-up menu. The
// legend item explains the cell colours.

#include "staff/schedule/schedule_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class Clock;

using ScheduleShiftSetter = std::function<QCoro::Task<bool>(EmployeeRecord employee, QDate day, bool planned,
                                                            std::optional<RentalPoint> point)>;

struct ScheduleMonthGridInputs {
    std::vector<EmployeeRecord> employees;
    std::vector<RentalPoint> points;
    std::vector<EmployeeShiftRecord> shifts;
    QDate month;
    int dayCount = 0;
    std::optional<EmployeeRecord> selectedEmployee;
    bool editable = false;
    std::function<void(EmployeeRecord)> employeeSelection;
    ScheduleShiftSetter shiftSetter;
    Clock* clock = nullptr;
};

// The colours of the cell states, the today and the weekend cells.
QColor scheduleStateColor(ScheduleCellState state);
QColor scheduleStateAccent(ScheduleCellState state);
QColor scheduleTodayColor();
QColor scheduleWeekendColor();

class ScheduleMonthGrid : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleMonthGrid(ScheduleMonthGridInputs inputs, QWidget* parent = nullptr);

    const ScheduleMonthGridInputs& inputs() const { return inputs_; }
    const PlannedShiftsByDay& index() const { return index_; }
    // The shift the cell of the row's employee shows on the day, if any.
    std::optional<EmployeeShiftRecord> shiftAt(int row, int day) const;
    QRect cellRect(int row, int day) const;
    QRect nameRect(int row) const;
    int dayWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The row and day under the point; day 0 for the name column.
    std::optional<std::pair<int, int>> hit(const QPoint& point) const;

    ScheduleMonthGridInputs inputs_;
    PlannedShiftsByDay index_;
    QDate today_;
};

// The point dialog "Точка смены DD.MM.YYYY"; none when closed otherwise or
// when there are no points (then a dialog says so).
QCoro::Task<std::optional<RentalPoint>> chooseShiftPoint(QPointer<QWidget> context, std::vector<RentalPoint> points,
                                                         EmployeeRecord employee, QDate day);
// The pop-up menu of points at the position; none when dismissed or when
// there are no points (a brief notice says so).
QCoro::Task<std::optional<RentalPoint>> showShiftPointMenu(QPointer<QWidget> context, std::vector<RentalPoint> points,
                                                           EmployeeRecord employee, QDate day, QPoint globalPosition,
                                                           std::string currentPointName, Clock* clock = nullptr);
// The click on a cell of an editable grid.
QCoro::Task<void> toggleScheduleCell(QPointer<ScheduleMonthGrid> grid, int row, int day);
// The secondary click: the shift moves to the chosen point.
QCoro::Task<void> moveScheduleShiftToPoint(QPointer<ScheduleMonthGrid> grid, int row, int day, QPoint globalPosition);

// A small rounded chip: a 14 × 14 swatch of the colour and the label.
class ScheduleLegendItem : public QWidget {
    Q_OBJECT
public:
    ScheduleLegendItem(QColor color, QString label, QWidget* parent = nullptr);
};

}  // namespace nurv

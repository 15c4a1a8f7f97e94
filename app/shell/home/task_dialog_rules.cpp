/*
 * Keeps the new-task dialog's state free of widgets, so that the form just edits and shows it.
 * openingNewTaskDialogState fills the state, the choice functions change it in place, and
 * submitNewTask checks it and makes the request. Deadlines are instants worked out from local
 * calendar fields, since 18:00 means the local clock. The deadline buttons count from openedAt, so
 * a dialog left open past midnight keeps its meaning of today.
 */
#include "shell/home/task_dialog_rules.h"

#include "core/base/text.h"
#include "rentals/operations/rules/employee_points.h"

#include <chrono>

namespace nurv {
namespace {

// Steps whole days from noon, then sets the wanted time. From 30 March 21:40 with offset 1 and
// 18:00 it goes to 30 March 12:00, adds 24 hours, and sets 18:00 on 31 March. A clock change moves
// the middle step to 11:00 or 13:00, still on the right day.
Instant localDayAt(const Instant& base, int dayOffset, int hour, int minute) {
    CalendarFields f = base.toLocal().fields();
    f.hour = 12;  // midday keeps a day step clear of clock changes
    f.minute = f.second = f.microsecond = 0;
    const Instant midday = Instant::fromLocalFields(f).value_or(base.toLocal());
    CalendarFields target = (midday + std::chrono::hours(24) * dayOffset).toLocal().fields();
    target.hour = hour;
    target.minute = minute;
    target.second = target.microsecond = 0;
    return Instant::fromLocalFields(target).value_or(midday);
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

bool sameDay(const CalendarFields& a, const CalendarFields& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

NewTaskDialogState openingNewTaskDialogState(std::vector<RentalPoint> points,
                                             const std::optional<RentalPoint>& selectedPoint, const Instant& now) {
    NewTaskDialogState state;
    state.points = std::move(points);
    if (selectedPoint)
        state.point = selectedPoint;
    else if (!state.points.empty())
        state.point = state.points.front();
    state.openedAt = now.toLocal();
    // The same moment the tomorrow button gives.
    state.deadline = localDayAt(now, 1, 18, 0);
    return state;
}

std::vector<EmployeeRecord> taskAssigneeChoices(const std::vector<EmployeeRecord>& employees,
                                                const std::optional<RentalPoint>& point) {
    std::vector<EmployeeRecord> choices;
    if (!point) return choices;
    for (const EmployeeRecord& employee : employees) {
        if (employeeWorksAtPoint(&employee, &*point)) choices.push_back(employee);
    }
    return choices;
}

void chooseTaskPoint(NewTaskDialogState& state, std::int64_t pointId) {
    for (const RentalPoint& p : state.points) {
        if (p.id == pointId) state.point = p;
    }
    // The assignee was picked from the old point's staff, so it is dropped even when the id
    // matches no listed point and the point stays.
    state.assignee.reset();
}

void applyTaskDeadlineButton(NewTaskDialogState& state, TaskDeadlineButton button) {
    switch (button) {
        case TaskDeadlineButton::today:
            state.deadline = localDayAt(state.openedAt, 0, 23, 59);
            break;
        case TaskDeadlineButton::tomorrow:
            state.deadline = localDayAt(state.openedAt, 1, 18, 0);
            break;
        case TaskDeadlineButton::inThreeDays:
            state.deadline = localDayAt(state.openedAt, 3, 18, 0);
            break;
        case TaskDeadlineButton::inAWeek:
            state.deadline = localDayAt(state.openedAt, 7, 18, 0);
            break;
    }
}

void setCustomTaskDeadline(NewTaskDialogState& state, int year, int month, int day, int hour, int minute) {
    // Fields that form no valid local time leave the earlier deadline in place.
    if (auto moment = Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0})) {
        state.deadline = *moment;
    }
}

TaskDeadlineDays customTaskDeadlineDays(const NewTaskDialogState& state) {
    const CalendarFields opened = state.openedAt.toLocal().fields();
    CalendarFields first{opened.year, opened.month, opened.day, 0, 0, 0, 0};
    // A dialog opened on 15.03.2025 allows days from 15.03.2025 to 01.01.2027.
    CalendarFields last{opened.year + 2, 1, 1, 0, 0, 0, 0};
    return {first, last};
}

std::optional<NewTaskRequest> submitNewTask(NewTaskDialogState& state) {
    // A title of blanks counts as empty. The request carries the trimmed text, while the state
    // keeps what was typed.
    const std::string title = trimText(state.title);
    if (title.empty())
        state.error = "Опишите задачу";
    else if (!state.point)
        state.error = "Выберите точку";
    else if (!state.assignee)
        state.error = "Выберите ответственного";
    else
        state.error.clear();
    // The error text doubles as the result of the checks, so the last branch has to clear a
    // message left by an earlier attempt.
    if (!state.error.empty()) return std::nullopt;
    return NewTaskRequest{title, state.taskType, *state.point, *state.assignee, state.deadline};
}

TaskKindStyle taskKindStyle(const std::string& taskType) {
    const std::string type = normalizedKey(taskType);
    if (type == "repair") return {"Починить / обслужить", true};
    if (type == "stock") return {"Внести остатки", false};
    if (type == "inventory") return {"Инвентаризация", false};
    return {"Задача точки", false};
}

// The comparison is strict: a task due exactly now is not yet overdue.
bool isTaskOverdue(const DashboardTask& task, const Instant& now) { return !task.is_completed && task.due_at < now; }

std::string taskDeadlineText(const Instant& due, const Instant& now) {
    const CalendarFields d = due.toLocal().fields();
    const CalendarFields today = now.toLocal().fields();
    // Tomorrow is the next calendar day, not the next 24 hours: at 23:50 a task due twenty minutes
    // later reads "Завтра, 00:10".
    const CalendarFields tomorrow = localDayAt(now, 1, 12, 0).fields();
    std::string day;
    if (sameDay(d, today))
        day = "Сегодня";
    else if (sameDay(d, tomorrow))
        day = "Завтра";
    else
        day = twoDigits(d.day) + "." + twoDigits(d.month) + "." + std::to_string(d.year);
    return day + ", " + twoDigits(d.hour) + ":" + twoDigits(d.minute);
}

}  // namespace nurv

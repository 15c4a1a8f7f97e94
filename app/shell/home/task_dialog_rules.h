#pragma once
// The rules of the task dialogs: the new-task dialog's state with its
// deadline buttons, its assignee choices and its checks, and the texts of a
// task row (kind, deadline, overdue).

#include "shell/home/dashboard_tasks.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct NewTaskDialogState {
    std::string title;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> point;
    std::optional<EmployeeRecord> assignee;
    std::string taskType = "other";
    Instant deadline;  // local
    Instant openedAt;  // local
    std::string error;
};

// The workspace's point, else the first point; tomorrow at 18:00.
NewTaskDialogState openingNewTaskDialogState(std::vector<RentalPoint> points,
                                             const std::optional<RentalPoint>& selectedPoint, const Instant& now);

// The employees who work at the point, in list order; none without a point.
std::vector<EmployeeRecord> taskAssigneeChoices(const std::vector<EmployeeRecord>& employees,
                                                const std::optional<RentalPoint>& point);
// Takes the listed point with that id and forgets the assignee.
void chooseTaskPoint(NewTaskDialogState& state, std::int64_t pointId);

enum class TaskDeadlineButton { today, tomorrow, inThreeDays, inAWeek };
// Counted from the day the dialog opened: today 23:59, the others at 18:00.
void applyTaskDeadlineButton(NewTaskDialogState& state, TaskDeadlineButton button);
// A custom day and time, local.
void setCustomTaskDeadline(NewTaskDialogState& state, int year, int month, int day, int hour, int minute);

// The days a custom deadline may take: from the day the dialog opened to the
// 1st of January of the year after next, both local.
struct TaskDeadlineDays {
    CalendarFields first;
    CalendarFields last;
};
TaskDeadlineDays customTaskDeadlineDays(const NewTaskDialogState& state);

// The request once the title, the point and the assignee are there; else
// the error "Опишите задачу", "Выберите точку" or "Выберите ответственного"
// (in that order) is set and nothing comes back.
std::optional<NewTaskRequest> submitNewTask(NewTaskDialogState& state);

struct TaskKindStyle {
    std::string label;
    bool danger = false;  // repair tasks
};
TaskKindStyle taskKindStyle(const std::string& taskType);
bool isTaskOverdue(const DashboardTask& task, const Instant& now);
// "Сегодня, HH:MM", "Завтра, HH:MM" or "DD.MM.YYYY, HH:MM".
std::string taskDeadlineText(const Instant& due, const Instant& now);

}  // namespace nurv

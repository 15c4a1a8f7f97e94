#pragma once
// The task dialogs' content: the list of the point's tasks with their rows
// and actions, and the new-task form. The operations behind the controls
// come in as handlers; the list is read again on every rebuild.

#include "core/base/clock.h"
#include "shell/home/task_dialog_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace nurv {

struct TasksViewHandlers {
    std::function<void()> add;
    std::function<void(const DashboardTask&)> toggle;
    std::function<void(const DashboardTask&)> remove;
    std::function<void(const DashboardTask&)> view;
    std::function<void()> close;
};

class TasksDialogView : public QWidget {
public:
    TasksDialogView(const Clock& clock, QWidget* parent = nullptr);
    void setTasks(std::vector<DashboardTask> tasks, bool mayManage, TasksViewHandlers handlers);

private:
    void rebuild();
    const Clock& clock_;
    std::vector<DashboardTask> tasks_;
    bool mayManage_ = false;
    TasksViewHandlers handlers_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

// The actions of a task row's menu: "view", and with the right "toggle"
// ("Открыть снова" or "Выполнено") and "delete".
std::vector<std::pair<QString, QString>> taskRowMenuEntries(const DashboardTask& task, bool mayManage);

// The five detail chips of the task view: label and value.
std::vector<std::pair<std::string, std::string>> taskDetailChips(const DashboardTask& task, const Instant& now);

// The task view: the full title (selectable, "dashboard-task-full-title")
// and the detail chips, which wrap onto further rows when the width runs out
// (values bold, the status in its colour).
class TaskViewContent : public QWidget {
public:
    TaskViewContent(const DashboardTask& task, const Instant& now, std::function<void()> close,
                    QWidget* parent = nullptr);
};

// Asks for a custom deadline: a day of the range, then a time of that day;
// none when either step is cancelled.
using TaskDeadlinePicker = std::function<std::optional<CalendarFields>(QWidget* parent, const TaskDeadlineDays& days,
                                                                       const CalendarFields& current)>;
// The picker in two dialogs: a calendar limited to the days, then a time field.
std::optional<CalendarFields> pickCustomTaskDeadline(QWidget* parent, const TaskDeadlineDays& days,
                                                     const CalendarFields& current);

class NewTaskForm : public QWidget {
public:
    // `done` gets the request, or none for "Отмена"; "Своя дата и время"
    // asks `pickDeadline` (none: the dialogs' picker).
    NewTaskForm(NewTaskDialogState state, std::vector<EmployeeRecord> employees,
                std::function<void(std::optional<NewTaskRequest>)> done, TaskDeadlinePicker pickDeadline = {},
                QWidget* parent = nullptr);
    const NewTaskDialogState& state() const { return state_; }

private:
    void rebuild();
    NewTaskDialogState state_;
    std::vector<EmployeeRecord> employees_;
    std::function<void(std::optional<NewTaskRequest>)> done_;
    TaskDeadlinePicker pickDeadline_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace nurv

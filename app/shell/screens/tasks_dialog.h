#pragma once
// The point tasks in dialogs: the tasks dialog (modal) with the add,
// complete-or-reopen, delete and view controls, the task view and the
// new-task form. Each control's operation is awaited and the list is read
// again afterwards, while the dialog is still open.

#include "core/base/clock.h"
#include "shell/home/task_dialog_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

class AppShellRuntime;

// The dialogs these open (the new-task form, the deletion question, the
// task view) stand over `over`, the tasks dialog, which would block them
// over the main window.
struct TasksDialogOperations {
    // The shell's current task list, read on every rebuild.
    std::function<std::vector<DashboardTask>()> tasks;
    std::function<bool()> mayManage;
    std::function<QCoro::Task<void>(QPointer<QWidget> over)> add;
    std::function<QCoro::Task<void>(DashboardTask)> toggle;
    std::function<QCoro::Task<void>(QPointer<QWidget> over, DashboardTask)> remove;
    std::function<void(QPointer<QWidget> over, DashboardTask)> view;
};

// At most 980 by 720, 32 px from the window's edges.
std::unique_ptr<QDialog> buildTasksDialog(const Clock& clock, TasksDialogOperations operations, QWidget* parent);
// Completes when the dialog closes; at once without a context.
QCoro::Task<void> openTasksDialog(QPointer<QWidget> context, const Clock& clock, TasksDialogOperations operations);

// The task view: at most 680 by 720; a press outside closes it.
QCoro::Task<void> showTaskViewDialog(QPointer<QWidget> context, const Clock& clock, DashboardTask task);
// The new-task form over the points of the user's scope and the shell's
// employees; none when it was cancelled or closed.
QCoro::Task<std::optional<NewTaskRequest>> showNewTaskDialog(QPointer<QWidget> context, NewTaskDialogState state,
                                                             std::vector<EmployeeRecord> employees);

// The operations over the shell: the tasks of the workspace's point, the
// right to manage them, and each change as the shell's guarded task step
// (adding on the legacy backend only posts "Задачи доступны после перехода
// на новый API"; deleting asks first).
// The point's dashboard tasks as the shell shows them, and how many are not
// completed; none without the entity cache.
std::vector<DashboardTask> shellDashboardTasks(AppShellRuntime* runtime);
int openShellTaskCount(AppShellRuntime* runtime);
TasksDialogOperations shellTasksDialogOperations(AppShellRuntime* runtime);

}  // namespace nurv

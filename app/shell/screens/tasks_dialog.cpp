/*
 * Shows the dashboard tasks in a modal dialog and runs add, toggle, delete and view on them
 * through a set of replaceable operations. A control's handler starts its operation as a
 * coroutine, and when that ends the view is filled again from the current list, on a later turn of
 * the event loop. The shell's version of the operations routes each change through the runtime's
 * task step. The single-task view and the new-task form are dialogs of their own, opened over the
 * tasks dialog.
 */
#include "shell/screens/tasks_dialog.h"

#include "core/base/errors.h"
#include "session/scope/point_scope.h"
#include "shell/home/task_dialogs.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/dialog_controller_scope.h"
#include "shell/screens/outside_press_dismissal.h"
#include "shell/state/app_shell_runtime.h"

#include <QCoroSignal>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {
namespace {

constexpr int kTaskDialogInset = 32;

// Fits a dialog into the window of `over`, less 32 px on each side. With a greatest size of 980 by
// 720, a window of 1000 by 700 gives 936 by 636, while one of 1920 by 1080 gives the full 980 by
// 720. The lower bound of 1 keeps a tiny window from producing a zero or negative size.
QSize taskDialogSize(const QWidget* over, QSize greatest) {
    if (over == nullptr) return greatest;
    const QSize room = over->window()->size() - QSize(2 * kTaskDialogInset, 2 * kTaskDialogInset);
    return {std::clamp(room.width(), 1, greatest.width()), std::clamp(room.height(), 1, greatest.height())};
}

// The open tasks dialog: its view is rebuilt from the shell's list after
// every control's operation, as long as it exists.
struct OpenTasksDialog {
    // Held by reference, so the clock has to outlive the dialog.
    const Clock& clock;
    TasksDialogOperations operations;
    QPointer<QDialog> dialog;
    QPointer<TasksDialogView> view;
};

void rebuildTasksDialog(const std::shared_ptr<OpenTasksDialog>& open);

// Both arguments are taken by value because the caller drops the task at once: the coroutine's own
// frame must keep the state and the function alive across the await. The rebuild follows a failed
// operation as well as a successful one.
QCoro::Task<void> runThenRebuild(std::shared_ptr<OpenTasksDialog> open, std::function<QCoro::Task<void>()> run) {
    try {
        co_await run();
    } catch (const std::exception&) {
        // The operations report their own failures on the status line; the
        // list is shown again as it is now.
    }
    // After the control's handler has returned: the rebuild replaces it.
    if (open->view) QTimer::singleShot(0, open->view.data(), [open] { rebuildTasksDialog(open); });
}

// Replaces the view's tasks and its handlers together. An operation that is not set leaves its
// handler empty, and the closures copy the operations they need.
void rebuildTasksDialog(const std::shared_ptr<OpenTasksDialog>& open) {
    if (!open->view) return;
    const TasksDialogOperations& ops = open->operations;
    // The view's handlers hold the open dialog (the view itself only by a
    // guarded pointer), so it lives as long as the view.
    const auto later = [open](std::function<QCoro::Task<void>()> run) {
        static_cast<void>(runThenRebuild(open, std::move(run)));
    };
    TasksViewHandlers handlers;
    // Guarded copies: an operation may still be waiting when the dialog is gone, and then sees a
    // null pointer.
    QPointer<QDialog> dialog = open->dialog;
    const QPointer<QWidget> over(dialog.data());
    if (ops.add) {
        handlers.add = [later, add = ops.add, over] { later([add, over] { return add(over); }); };
    }
    if (ops.toggle) {
        handlers.toggle = [later, toggle = ops.toggle](const DashboardTask& task) {
            later([toggle, task] { return toggle(task); });
        };
    }
    if (ops.remove) {
        handlers.remove = [later, remove = ops.remove, over](const DashboardTask& task) {
            later([remove, over, task] { return remove(over, task); });
        };
    }
    // Called directly and not through `later`: viewing changes nothing, so no rebuild follows.
    if (ops.view) handlers.view = [view = ops.view, over](const DashboardTask& task) { view(over, task); };
    handlers.close = [dialog] {
        if (dialog) dialog->reject();
    };
    // A missing `tasks` operation shows an empty list, and a missing `mayManage` counts as no
    // right to manage.
    open->view->setTasks(ops.tasks ? ops.tasks() : std::vector<DashboardTask>{}, ops.mayManage && ops.mayManage(),
                         std::move(handlers));
}

// The dialog must not be null on entry, as it is used before any check. It may vanish during the
// wait, hence the test before the deletion.
QCoro::Task<void> awaitClosed(QPointer<QDialog> dialog) {
    // Closing must not delete the dialog by itself, because the coroutine awaits its `finished`
    // signal and schedules the deletion afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
}

QCoro::Task<void> addDashboardTask(AppShellRuntime* runtime, QPointer<QWidget> context) {
    AppShellState* shell = &runtime->state;
    // Returns before the form opens, so on the legacy backend nobody fills in a task that could
    // not be added.
    if (shell->backend == BackendKind::legacy) {
        shell->applyChange([shell] { shell->postStatus(kTasksNeedNextBackendNotice); });
        co_return;
    }
    const Instant now = shell->clock().now().toLocal();
    NewTaskDialogState state =
        openingNewTaskDialogState(pointsInUserScope(shell->pointScope()), shell->selectedPoint, now);
    const std::optional<NewTaskRequest> request =
        co_await showNewTaskDialog(context, std::move(state), shell->employees);
    if (!request) co_return;
    // The request is copied out of the optional into the step, which gets the login and the
    // repository from the runtime when it is run.
    runtime->runDashboardTaskStep([request = *request](const LoginRecord* who, DashboardTaskRepository& tasks) {
        return addDashboardTaskStep(who, tasks, request);
    });
}

QCoro::Task<void> toggleDashboardTaskDone(AppShellRuntime* runtime, DashboardTask task) {
    runtime->runDashboardTaskStep([task](const LoginRecord* who, DashboardTaskRepository& tasks) {
        return toggleDashboardTaskStep(who, tasks, task);
    });
    // The step has already run by this point; the statement makes the function a coroutine, as the
    // `toggle` operation's type asks for.
    co_return;
}

QCoro::Task<void> confirmAndDeleteTask(AppShellRuntime* runtime, QPointer<QWidget> context, DashboardTask task) {
    // The question names the task by its title, and anything but a confirmation leaves the task
    // untouched.
    if (!co_await confirmDeletion(context, "Удалить задачу?", task.title)) co_return;
    runtime->runDashboardTaskStep([task](const LoginRecord* who, DashboardTaskRepository& tasks) {
        return deleteDashboardTaskStep(who, tasks, task);
    });
}

}  // namespace

// The caller owns the returned dialog, and the view belongs to the dialog's widget tree. The
// shared state survives this function through the handlers set in the first rebuild.
std::unique_ptr<QDialog> buildTasksDialog(const Clock& clock, TasksDialogOperations operations, QWidget* parent) {
    std::unique_ptr<QDialog> dialog =
        makePlainDialog(QStringLiteral("tasks_dialog_window"), QStringLiteral("Задачи"), parent);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(16, 12, 16, 16);
    auto open = std::make_shared<OpenTasksDialog>(OpenTasksDialog{clock, std::move(operations), dialog.get(), nullptr});
    auto* view = new TasksDialogView(clock, dialog.get());
    open->view = view;
    layout->addWidget(view);
    rebuildTasksDialog(open);
    dialog->resize(taskDialogSize(parent, QSize(980, 720)));
    return dialog;
}

QCoro::Task<void> openTasksDialog(QPointer<QWidget> context, const Clock& clock, TasksDialogOperations operations) {
    if (context.isNull()) co_return;
    std::unique_ptr<QDialog> dialog = buildTasksDialog(clock, std::move(operations), context->window());
    // Ownership passes from the unique pointer to `awaitClosed`, which deletes the dialog after it
    // has finished.
    co_await awaitClosed(dialog.release());
}

QCoro::Task<void> showTaskViewDialog(QPointer<QWidget> context, const Clock& clock, DashboardTask task) {
    if (context.isNull()) co_return;
    std::unique_ptr<QDialog> dialog =
        makePlainDialog(QStringLiteral("task_view_dialog"), QStringLiteral("Просмотр задачи"), context->window());
    auto* layout = new QVBoxLayout(dialog.get());
    QDialog* shown = dialog.get();
    layout->addWidget(new TaskViewContent(task, clock.now().toLocal(), [shown] { shown->reject(); }));
    // The content's size hint is raised to at least 560 by 320, then cut to what the window
    // allows. In a large window a hint of 400 by 900 becomes 560 by 900 and ends as 560 by 720; in
    // a small one the window's limit wins over the minimum.
    dialog->resize(taskDialogSize(context, QSize(680, 720)).boundedTo(dialog->sizeHint().expandedTo(QSize(560, 320))));
    co_await showDismissibleDialog(dialog.release());
}

QCoro::Task<std::optional<NewTaskRequest>> showNewTaskDialog(QPointer<QWidget> context, NewTaskDialogState state,
                                                             std::vector<EmployeeRecord> employees) {
    // The form is built only when the builder is called with its `finish` callback. State and
    // employees are moved into the closure, so they last until then.
    std::function<QWidget*(DialogFinish<NewTaskRequest>)> builder =
        [state = std::move(state), employees = std::move(employees)](DialogFinish<NewTaskRequest> finish) -> QWidget* {
        auto* form = new NewTaskForm(state, employees,
                                     [finish](std::optional<NewTaskRequest> request) { finish(std::move(request)); });
        form->setMinimumWidth(640);
        return form;
    };
    co_return co_await showDialogOwningControllers<NewTaskRequest>(std::move(builder), context, {});
}

// Limited to the selected point. The cache is tested first, because the repository is reached only
// when the cache is set.
std::vector<DashboardTask> shellDashboardTasks(AppShellRuntime* runtime) {
    if (!runtime->services.entityCache.isSet()) return {};
    return runtime->dashboardTasks().listDashboardTasks(runtime->state.selectedPoint);
}

int openShellTaskCount(AppShellRuntime* runtime) {
    if (!runtime->services.entityCache.isSet()) return 0;
    return runtime->dashboardTasks().openTaskCount(runtime->state.selectedPoint);
}

// The closures keep the raw runtime pointer and read the point, the login and the backend at each
// call, so a change of these shows at the next rebuild. The runtime must outlive every dialog that
// holds these operations.
TasksDialogOperations shellTasksDialogOperations(AppShellRuntime* runtime) {
    TasksDialogOperations ops;
    ops.tasks = [runtime] { return shellDashboardTasks(runtime); };
    ops.mayManage = [runtime] {
        const std::optional<LoginRecord>& login = runtime->state.loginRecord();
        return canManageDashboardTasks(login ? &*login : nullptr);
    };
    ops.add = [runtime](QPointer<QWidget> over) { return addDashboardTask(runtime, std::move(over)); };
    ops.toggle = [runtime](DashboardTask task) { return toggleDashboardTaskDone(runtime, std::move(task)); };
    ops.remove = [runtime](QPointer<QWidget> over, DashboardTask task) {
        return confirmAndDeleteTask(runtime, std::move(over), std::move(task));
    };
    const Clock* clock = &runtime->state.clock();
    ops.view = [clock](QPointer<QWidget> over, DashboardTask task) {
        // Nobody waits for the view dialog; the dropped task runs on until that dialog closes.
        static_cast<void>(showTaskViewDialog(std::move(over), *clock, std::move(task)));
    };
    return ops;
}

}  // namespace nurv

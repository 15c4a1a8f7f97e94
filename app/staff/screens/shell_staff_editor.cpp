/*
 * Runs the employee and account editors of the workspace around one form, form_, which both
 * dialogs edit through a pointer. An open call fills or resets form_ and shows an action dialog;
 * the dialog's choices change form_ inside applyChange and then ask for a rebuild on the next turn
 * of the event loop. Saves and deletes check rights or input first, then do their work through
 * runExclusiveBusyAction, on the next backend or the legacy database, and reload the workspace.
 * dialogContent_ remembers the form widget built last, so that saving or cancelling an account can
 * find its dialog.
 */
#include "staff/screens/shell_staff_editor.h"

#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "navigation/workspace/section_rights.h"
#include "navigation/workspace/workspace_state.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "staff/accounts/user_account_save.h"
#include "staff/employees/employee_save.h"
#include "staff/screens/employee_editor_form.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/status/floating_snack_bar.h"

#include <QDialog>
#include <QTimer>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The rebuild waiting for the next turn of the event loop.
class PendingDialogRebuild : public QObject {
public:
    using QObject::QObject;
    // Replaced by a newer request until the timer fires, then moved out and run once.
    DialogRebuild rebuild;
};

// The dialog is rebuilt after the current event: the control that asked
// for it goes with the old content.
void rebuildLater(const QPointer<QWidget>& context, DialogRebuild rebuild) {
    if (!rebuild) return;
    // The view becomes the parent of the waiting object, so destroying the view also drops a
    // rebuild that has not run yet. With the view already gone there is nothing to attach to, and
    // the request ends here.
    QObject* anchor = context.isNull() ? nullptr : context.data();
    if (anchor == nullptr) return;
    // Changes made in one event (a rights set changes every section at once)
    // share one rebuild of the dialog, the latest one asked for.
    static const QString kPendingName = QStringLiteral("nurv_pending_dialog_rebuild");
    // Only this function names a child so.
    if (QObject* waiting = anchor->findChild<QObject*>(kPendingName, Qt::FindDirectChildrenOnly)) {
        // PendingDialogRebuild has no Q_OBJECT macro, so qobject_cast cannot find it and the cast
        // rests on the reserved child name. Three requests in one event leave one timer, holding
        // the third callback.
        static_cast<PendingDialogRebuild*>(waiting)->rebuild = std::move(rebuild);
        return;
    }
    auto* pending = new PendingDialogRebuild(anchor);
    pending->setObjectName(kPendingName);
    pending->rebuild = std::move(rebuild);
    // The waiting object is also the timer's context object: Qt does not call the lambda once that
    // object is destroyed, so the raw pointer is valid when the body starts.
    QTimer::singleShot(0, pending, [context, pending] {
        DialogRebuild latest = std::move(pending->rebuild);
        // The name is cleared before the refresh because deleteLater removes the object only
        // later. A request made while the refresh runs then finds no waiting child and starts its
        // own timer, instead of leaving its callback in an object that has already fired.
        pending->setObjectName(QString());
        pending->deleteLater();
        refreshDialogIfWorkspaceMounted(context, latest);
    });
}

// The rebuild follows a refused save too, because saveEmployeeForm returns normally after
// reporting the refusal. The dialog then shows whatever form_ holds, for instance the existing
// card that replaced a duplicate. An exception leaving the save skips the rebuild.
QCoro::Task<void> saveEmployeeThenRebuild(ShellStaffEditor* editor, QPointer<QWidget> context, DialogRebuild rebuild) {
    co_await editor->saveEmployeeForm();
    rebuildLater(context, rebuild);
}

// The guarded body of an account save: the flag says it went through.
QCoro::Task<void> markedUserSave(ShellStaffEditor* editor, bool* done) {
    // A throw from the step leaves this coroutine before the assignment, so the flag stays false
    // for a failed save. The flag lives in the frame of saveUserForm, which is suspended on the
    // action meanwhile.
    co_await editor->runUserSaveStep();
    *done = true;
}

}  // namespace

QWidget* ShellStaffEditor::dialogBody(QWidget* form) {
    // The dialog names its body: the form keeps its own name inside it.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // Held as a QPointer, which turns null when the form is destroyed. Both dialogs build their
    // content through here, so after a rebuild it refers to the new form, whose window() leads to
    // the dialog around it.
    dialogContent_ = form;
    return body;
}

void ShellStaffEditor::applyChange(const std::function<void()>& change) { runtime_.state.applyChange(change); }

void ShellStaffEditor::postStatus(std::string message) { runtime_.state.postStatus(std::move(message)); }

// Null while nobody is signed in. The methods here ask for it again at each use and do not hold
// the pointer across a co_await, where the signed-in record could change.
const LoginRecord* ShellStaffEditor::login() const {
    const std::optional<LoginRecord>& signedIn = runtime_.state.loginRecord();
    return signedIn ? &*signedIn : nullptr;
}

bool ShellStaffEditor::superAdmin() const { return isSuperAdminLogin(login()); }

bool ShellStaffEditor::adminOnNextBackend() const { return isAdminOnNextBackend(login(), runtime_.state.backend); }

StaffPointScope ShellStaffEditor::pointScope() const { return runtime_.state.pointScope(); }

void ShellStaffEditor::selectEmployee(const EmployeeRecord& employee) {
    // The lambda holds the record by reference, so it counts on applyChange running it before
    // returning. Filling the form yields the status text, which is posted within the same change.
    applyChange([this, &employee] { postStatus(selectEmployeeIntoForm(form_, employee, pointScope())); });
}

void ShellStaffEditor::selectUserForEditing(const UserRecord& user) { selectUserIntoEditor(*this, user); }

QCoro::Task<void> ShellStaffEditor::refuse(std::string title, std::string message) {
    // The text is wrapped in a StateError because the error display takes an exception. Nothing is
    // thrown to the caller, which therefore has to return by itself after a refusal.
    co_await runtime_.state.showOperationError(std::move(title), std::make_exception_ptr(StateError(message)));
}

QCoro::Task<void> ShellStaffEditor::openNewEmployeeEditor() {
    if (!superAdmin()) {
        co_await refuse("Карточка сотрудника недоступна",
                        "Создание сотрудника и его приватные данные доступны только суперадминистратору.");
        co_return;
    }
    // The reset comes after the right check, so a refused call leaves the form as it was. The new
    // card starts with the currently scoped point, if there is one.
    applyChange([this] { resetEmployeeForm(form_, currentScopedPoint(pointScope())); });
    co_await showEmployeeDialog(QString::fromUtf8(kNewEmployeeEditorTitle));
}

QCoro::Task<void> ShellStaffEditor::openEmployeeEditor(EmployeeRecord employee) {
    // Two kinds of login pass: a super-administrator, and an administrator on the next backend,
    // for whom saveEmployeeForm later narrows the save of an existing card to its points.
    if (!superAdmin() && !adminOnNextBackend()) {
        co_await refuse("Карточка сотрудника недоступна",
                        "Управление точками доступно администраторам и суперадминистраторам.");
        co_return;
    }
    selectEmployee(employee);
    co_await showEmployeeDialog(QString::fromUtf8(kEmployeeEditorTitle));
}

QCoro::Task<void> ShellStaffEditor::openNewUserEditor() {
    // The form may still hold an account from an earlier edit; without the reset the new-account
    // dialog would open with that account's data.
    applyChange([this] { resetUserForm(form_); });
    co_await showUserAccountEditorDialog(QString::fromUtf8(kNewUserAccountEditorTitle), kUserAccountEditorWidth);
}

QCoro::Task<void> ShellStaffEditor::openUserEditor(UserRecord user) {
    co_await openUserAccountEditor(this, std::move(user));
}

QCoro::Task<void> ShellStaffEditor::showEmployeeDialog(QString title) {
    ShellStaffEditor* self = this;
    // The lists and the busy flag are read from the state inside the builder, so content built
    // again shows current values instead of those from the time of opening. The form is passed by
    // pointer and keeps its entries across a rebuild.
    DialogContentBuilder content = [self](DialogRebuild rebuild) -> QWidget* {
        AppShellState& shell = self->runtime_.state;
        EmployeeEditorConfig config;
        config.form = &self->form_;
        config.points = shell.points;
        config.employees = shell.employees;
        config.busy = shell.busy;
        config.caption = QStringLiteral("Сотрудник");
        config.employeePart = true;
        config.framed = true;
        config.pointsFlag = self->adminOnNextBackend();
        // True for a new card and for a super-administrator. An administrator on the next backend
        // who edits an existing card gets pointsFlag true and this flag false.
        config.fullEmployeeData = !self->form_.editedEmployee || self->superAdmin();
        config.superAdmin = self->superAdmin();
        const QPointer<QWidget> context = self->context_;
        config.saveEmployee = [self, context, rebuild] {
            // A QCoro task starts when it is called and runs on after its Task object is dropped,
            // so the handler returns at the first suspension without waiting for the save.
            static_cast<void>(saveEmployeeThenRebuild(self, context, rebuild));
        };
        config.primaryPointChosen = [self, context, rebuild](std::optional<RentalPoint> point) {
            // The choice goes into form_ before the rebuild is asked for, so the new content
            // already shows it.
            self->applyChange([self, &point] { choosePrimaryPoint(self->form_, point); });
            rebuildLater(context, rebuild);
        };
        config.pointsChanged = [self, context, rebuild](std::vector<RentalPoint> points) {
            self->applyChange([self, &points] { changeEmployeePoints(self->form_, points); });
            rebuildLater(context, rebuild);
        };
        return self->dialogBody(new EmployeeEditorForm(std::move(config)));
    };
    ActionDialogOptions options;
    options.width = kEmployeeEditorWidth;
    co_await showActionDialog(context_, std::move(content), std::move(title), std::move(options));
}

QCoro::Task<void> ShellStaffEditor::showUserAccountEditorDialog(QString title, int width) {
    ShellStaffEditor* self = this;
    DialogContentBuilder content = [self](DialogRebuild rebuild) -> QWidget* {
        AppShellState& shell = self->runtime_.state;
        EmployeeEditorConfig config;
        config.form = &self->form_;
        config.employees = shell.employees;
        config.points = shell.points;
        config.busy = shell.busy;
        config.accountPart = true;
        config.superAdmin = self->login() != nullptr && isSuperAdminRoleWord(self->login()->role);
        // The section rights belong to the signed-in login, not to the account in the form, and
        // are worked out again each time the content is built.
        config.mayCreateAccount = canCreateInSection(self->login(), "users");
        config.mayEditAccount = canEditInSection(self->login(), "users");
        // The pointer is tested first: with no section rows in the catalog, rightsRows keeps its
        // default value.
        if (const auto& rows = catalogGlobals().permissionSectionRows) config.rightsRows = *rows;
        const QPointer<QWidget> context = self->context_;
        // No rebuild callback is needed here: saveUserAndClose finds the dialog through
        // dialogContent_ and closes or rebuilds it itself.
        config.saveAccount = [self] { static_cast<void>(self->saveUserAndClose()); };
        config.cancel = [self] {
            // The form is looked up at the moment of cancelling instead of being captured, because
            // a rebuild puts a new one in its place.
            if (!self->dialogContent_.isNull())
                if (auto* dialog = qobject_cast<QDialog*>(self->dialogContent_->window())) dialog->reject();
        };
        config.roleChosen = [self, context, rebuild](std::string role) {
            self->applyChange([self, &role] { chooseAccountRole(self->form_, role); });
            rebuildLater(context, rebuild);
        };
        config.linkedEmployeeChosen = [self, context, rebuild](std::optional<std::int64_t> id) {
            self->applyChange([self, id] { chooseLinkedEmployee(self->form_, id); });
            rebuildLater(context, rebuild);
        };
        config.rightsChanged = [self, context, rebuild](const std::string& key, SectionPermission flags) {
            // The role passed on is that of the signed-in login, not of the edited account; it is
            // an empty string when nobody is signed in.
            const std::string role = self->login() != nullptr ? self->login()->role : std::string();
            self->applyChange([self, &key, flags, &role] { toggleSectionRight(self->form_, key, flags, role); });
            rebuildLater(context, rebuild);
        };
        return self->dialogBody(new EmployeeEditorForm(std::move(config)));
    };
    ActionDialogOptions options;
    options.width = width;
    co_await showActionDialog(context_, std::move(content), std::move(title), std::move(options));
}

QCoro::Task<void> ShellStaffEditor::saveEmployeeForm() {
    // True for an administrator on the next backend with an existing card open. The same
    // administrator with a new card gets false and is refused just below; a super-administrator
    // also gets false but goes on to a full save.
    const bool pointsOnly = form_.editedEmployee.has_value() && !superAdmin() && adminOnNextBackend();
    if (!superAdmin() && !pointsOnly) {
        co_await refuse(kEmployeeNotSavedTitle,
                        "Точки сотрудников могут менять администратор и суперадминистратор. Создание и приватные "
                        "данные доступны только суперадминистратору.");
        co_return;
    }
    if (const std::optional<std::string> refusal = employeeFormRefusal(form_, pointsOnly)) {
        postStatus(*refusal);
        co_return;
    }
    // An edited card skips this comparison, since it could match its own record. When a new card
    // matches, nothing is saved: the typed entries give way to the existing record, and the status
    // names it.
    if (!form_.editedEmployee) {
        if (const std::optional<EmployeeRecord> same =
                findLikelySameEmployee(runtime_.state.employees, form_.employeeName, form_.employeePhone)) {
            selectEmployee(*same);
            postStatus("Такой сотрудник уже существует: " + same->name + ". Открыта существующая карточка.");
            co_return;
        }
    }
    ShellStaffEditor* self = this;
    // pointsOnly is copied into the action, so the save follows the rights that were checked
    // above.
    std::function<QCoro::Task<void>()> action = [self, pointsOnly] { return self->runEmployeeSave(pointsOnly); };
    co_await runtime_.state.runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> ShellStaffEditor::runEmployeeSave(bool pointsOnly) {
    // The write uses a copy of form_, and edited is noted before the reset below, because the
    // closing status still depends on it.
    const StaffEditorForm form = form_;
    const bool edited = form.editedEmployee.has_value();
    if (runtime_.state.backend == BackendKind::next) {
        StaffRepository staff(runtime_.services.entityCache.get(), runtime_.services.outbox.get(),
                              runtime_.state.clock());
        // The dereference of editedEmployee rests on saveEmployeeForm, which sets pointsOnly only
        // when a record is there.
        if (pointsOnly)
            staff.saveEmployeePointsNext(*form.editedEmployee, form.selectedPoints, form.primaryPoint);
        else
            staff.saveEmployeeNext(form);
    } else {
        const LegacyEmployeeWrites writes{&runtime_.services.syncTransport.get().database(), &runtime_.state.clock(),
                                          runtime_.state.legacyDeviceId};
        // A form without a primary point falls back to the scoped point. Both can be empty, and
        // the legacy save then gets no point.
        const std::optional<RentalPoint> point =
            form.primaryPoint ? form.primaryPoint : currentScopedPoint(pointScope());
        saveEmployeeLegacy(writes, form, point);
    }
    // Reached only when the write did not throw, so a failed write keeps the entries in form_. The
    // status below likewise waits for the reload to finish.
    applyChange([this] { resetEmployeeForm(form_, currentScopedPoint(pointScope())); });
    co_await reloadWorkspaceData(&runtime_.state);
    postStatus(edited ? "Сотрудник сохранен локально и поставлен в очередь"
                      : "Сотрудник создан локально и поставлен в очередь");
}

// The record is taken by value because it is used after the confirmation and inside the action,
// when the list it came from may have been reloaded. The checks go from role to delete right to
// linked accounts, and the question to the user comes last.
QCoro::Task<void> ShellStaffEditor::deleteEmployee(EmployeeRecord employee) {
    if (!superAdmin()) {
        co_await refuse(kEmployeeNotDeletedTitle, "Удаление сотрудников доступно только суперадминистратору.");
        co_return;
    }
    if (!canDeleteInSection(login(), "employees")) {
        co_await refuse(kEmployeeNotDeletedTitle, "У пользователя нет права «Удаление» в разделе «Сотрудники».");
        co_return;
    }
    // An account without a linked employee cannot match, as an empty optional differs from any id.
    // Accounts with a non-blank username are gathered: with desk1 and desk2 linked, the status
    // lists «desk1, desk2» and the deletion stops.
    std::vector<std::string> logins;
    for (const UserRecord& user : runtime_.state.lists.users)
        if (user.employee_id == employee.id && !trimText(user.username).empty()) logins.push_back(user.username);
    if (!logins.empty()) {
        postStatus("Сотрудник привязан к аккаунту " + joinTexts(logins, ", ") +
                   ". Сначала перенесите или удалите аккаунт.");
        co_return;
    }
    const bool confirmed = co_await confirmDeletion(context_, "Удалить сотрудника?", employee.name);
    if (!confirmed) co_return;
    ShellStaffEditor* self = this;
    std::function<QCoro::Task<void>()> action = [self, employee] { return self->runEmployeeDelete(employee); };
    co_await runtime_.state.runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> ShellStaffEditor::runEmployeeDelete(EmployeeRecord employee) {
    if (runtime_.state.backend == BackendKind::next) {
        StaffRepository staff(runtime_.services.entityCache.get(), runtime_.services.outbox.get(),
                              runtime_.state.clock());
        staff.deleteEmployeeNext(employee);
    } else {
        const LegacyEmployeeWrites writes{&runtime_.services.syncTransport.get().database(), &runtime_.state.clock(),
                                          runtime_.state.legacyDeviceId};
        deleteEmployeeLegacy(writes, employee);
    }
    // The form is reset when it holds the deleted employee, so that a later save is not aimed at a
    // record that is gone. An open card of another employee keeps its entries.
    if (form_.editedEmployee && form_.editedEmployee->id == employee.id)
        applyChange([this] { resetEmployeeForm(form_, currentScopedPoint(pointScope())); });
    co_await reloadWorkspaceData(&runtime_.state);
    postStatus("Сотрудник удален локально, синхронизация поставлена в очередь");
}

QCoro::Task<bool> ShellStaffEditor::saveUserForm() {
    if (const std::optional<std::string> refusal = userFormRefusal(form_)) {
        // A refused account form is reported twice, in the status and as an operation error, while
        // a refused employee form gets the status alone.
        postStatus(*refusal);
        co_await refuse(kUserNotSavedTitle, *refusal);
        co_return false;
    }
    // A second save during a running action ends here without a message and counts as not saved.
    if (runtime_.state.busy) co_return false;
    bool saved = false;
    ShellStaffEditor* self = this;
    // The awaited action gives back no result, so the outcome travels through this pointer into
    // the local flag. The flag outlives the action because this coroutine waits for it.
    bool* done = &saved;
    std::function<QCoro::Task<void>()> action = [self, done] { return markedUserSave(self, done); };
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::string(kUserNotSavedTitle));
    co_return saved;
}

QCoro::Task<void> ShellStaffEditor::runUserSaveStep() {
    // The server save suspends, so it works on a copy that later changes to form_ cannot reach.
    const StaffEditorForm form = form_;
    const bool edited = form.editedAccount.has_value();
    const bool next = runtime_.state.backend == BackendKind::next;
    if (next) {
        UsersRepository users(runtime_.services.deviceRegistrar.get(), runtime_.services.entityCache.get());
        const NextUserServices services{&users, &runtime_.services.entityCache.get(),
                                        &runtime_.services.authSessions.get()};
        co_await saveUserOnServer(services, form);
    } else {
        const LegacyUserWrites writes{&runtime_.services.syncTransport.get().database(), &runtime_.state.clock(),
                                      runtime_.state.legacyDeviceId, runtime_.services.dataProtector.get()};
        if (edited)
            saveUserLegacy(writes, form);
        else
            createUserLegacy(writes, form);
    }
    // A save that threw does not get here: form_ stays filled, and saveUserAndClose can rebuild
    // the dialog with the entries still in it.
    applyChange([this] { resetUserForm(form_); });
    std::string message;
    if (next)
        message = edited ? "Пользователь сохранен в новом API" : "Пользователь создан в новом API";
    else
        message = edited ? "Пользователь сохранен локально и поставлен в очередь"
                         : "Пользователь создан локально и поставлен в очередь";
    // The steps capture the state pointer instead of locals of this function, since they are moved
    // into the awaited refresh. The account is already written by now; what remains is to show it.
    AppShellState* shell = &runtime_.state;
    PostCommitRefreshSteps steps;
    steps.reload = [shell] { return reloadWorkspaceData(shell); };
    steps.notice = [shell](const std::string& text) { shell->postStatus(text); };
    steps.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    co_await refreshAfterCommit(std::move(steps), "user:save", std::move(message));
}

QCoro::Task<void> ShellStaffEditor::saveUserAndClose() {
    const bool saved = co_await saveUserForm();
    // The pointer is tested after the wait because the dialog may have gone during the save. With
    // a saved account and no dialog, neither branch does anything.
    if (saved && !dialogContent_.isNull()) {
        if (auto* dialog = qobject_cast<QDialog*>(dialogContent_->window())) dialog->accept();
        co_return;
    }
    // With an account that was not saved the dialog stays open, and the rebuild brings it in line
    // with form_ and the busy flag.
    if (!dialogContent_.isNull())
        if (auto* dialog = qobject_cast<ActionDialog*>(dialogContent_->window())) dialog->rebuild();
}

QCoro::Task<void> ShellStaffEditor::deleteUser(UserRecord user) {
    if (!canDeleteInSection(login(), "users")) {
        co_await refuse(kUserNotDeletedTitle, "У пользователя нет права «Удаление» в разделе «Пользователи».");
        co_return;
    }
    // The question needs something to call the account by: a blank username with id 12 gives
    // «пользователь #12».
    const std::string name =
        trimText(user.username).empty() ? "пользователь #" + std::to_string(user.id) : user.username;
    const bool confirmed = co_await confirmDeletion(context_, "Удалить пользователя?", name);
    if (!confirmed) co_return;
    ShellStaffEditor* self = this;
    std::function<QCoro::Task<void>()> action = [self, user] { return self->runUserDelete(user); };
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::string(kUserNotDeletedTitle));
}

QCoro::Task<void> ShellStaffEditor::runUserDelete(UserRecord user) {
    std::string message;
    // The failure is carried out of the handler and rethrown below as one StateError with a text
    // for the user, whichever step inside the try block threw. The status and the floating message
    // are then skipped.
    std::exception_ptr failure;
    try {
        if (runtime_.state.backend == BackendKind::next) {
            UsersRepository users(runtime_.services.deviceRegistrar.get(), runtime_.services.entityCache.get());
            const NextUserServices services{&users, &runtime_.services.entityCache.get(),
                                            &runtime_.services.authSessions.get()};
            const UserDeleteResult result = co_await deleteUserOnNextBackend(services, user);
            message = userDeletedStatusText(result);
        } else {
            const LegacyUserWrites writes{&runtime_.services.syncTransport.get().database(), &runtime_.state.clock(),
                                          runtime_.state.legacyDeviceId, runtime_.services.dataProtector.get()};
            deleteUserLegacy(writes, user);
            message = "Пользователь удален локально, синхронизация поставлена в очередь";
        }
        if (form_.editedAccount && form_.editedAccount->id == user.id) applyChange([this] { resetUserForm(form_); });
        co_await reloadWorkspaceData(&runtime_.state);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw StateError(userDeleteErrorText(failure));
    postStatus(message);
    // Also as a floating message over the workspace while it is shown.
    if (runtime_.state.mounted() && !context_.isNull()) {
        QWidget* window = context_->window();
        // The bar is reused while it exists and sits in the same window. It is made anew after its
        // window was destroyed, which clears the QPointer, or when the view has moved to another
        // window.
        if (snack_.isNull() || snack_->parentWidget() != window)
            snack_ = new FloatingSnackBar(runtime_.state.clock(), window);
        SnackBarMessage snack;
        snack.key = "user-deleted-snack";
        snack.text = message;
        snack.duration = std::chrono::seconds(6);
        // After two deletions in quick succession the earlier message is taken down first, so the
        // new one does not have to wait out its six seconds.
        snack_->dismiss();
        snack_->showMessage(snack);
    }
}

}  // namespace nurv

#pragma once
// The shell's side of the staff editors: the staff editor form of the
// workspace, the dialogs that show it, and the saves and deletes of
// employees and accounts run as the workspace's guarded action.

#include "cache/records/employee_record.h"
#include "cache/records/user_record.h"
#include "session/workspace/staff_editor_form.h"
#include "shell/staff/user_account_editor_callbacks.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <string>

namespace nurv {

class AppShellRuntime;
class FloatingSnackBar;
struct LoginRecord;

inline constexpr const char* kNewEmployeeEditorTitle = "Новый сотрудник";
inline constexpr const char* kEmployeeEditorTitle = "Редактирование сотрудника";
inline constexpr int kEmployeeEditorWidth = 620;

class ShellStaffEditor final : public UserAccountEditorHost {
public:
    explicit ShellStaffEditor(AppShellRuntime& runtime) : runtime_(runtime) {}

    // The view dialogs open over.
    void setDialogContext(QPointer<QWidget> context) { context_ = std::move(context); }

    // UserAccountEditorHost
    void applyChange(const std::function<void()>& change) override;
    StaffEditorForm& staffEditor() override { return form_; }
    void postStatus(std::string message) override;
    QCoro::Task<void> showUserAccountEditorDialog(QString title, int width) override;

    const LoginRecord* login() const;
    bool superAdmin() const;
    bool adminOnNextBackend() const;
    StaffPointScope pointScope() const;

    // The list's selection: the record put into the form.
    void selectEmployee(const EmployeeRecord& employee);
    void selectUserForEditing(const UserRecord& user);

    QCoro::Task<void> openNewEmployeeEditor();
    QCoro::Task<void> openEmployeeEditor(EmployeeRecord employee);
    QCoro::Task<void> openNewUserEditor();
    QCoro::Task<void> openUserEditor(UserRecord user);

    QCoro::Task<void> saveEmployeeForm();
    QCoro::Task<void> deleteEmployee(EmployeeRecord employee);
    // True only when the account was saved.
    QCoro::Task<bool> saveUserForm();
    QCoro::Task<void> deleteUser(UserRecord user);
    // The account save itself, inside the guarded action.
    QCoro::Task<void> runUserSaveStep();

private:
    QWidget* dialogBody(QWidget* form);
    QCoro::Task<void> showEmployeeDialog(QString title);
    QCoro::Task<void> runEmployeeSave(bool pointsOnly);
    QCoro::Task<void> runEmployeeDelete(EmployeeRecord employee);
    QCoro::Task<void> runUserDelete(UserRecord user);
    QCoro::Task<void> refuse(std::string title, std::string message);
    QCoro::Task<void> saveUserAndClose();

    AppShellRuntime& runtime_;
    StaffEditorForm form_;
    QPointer<QWidget> context_;
    QPointer<QWidget> dialogContent_;
    QPointer<FloatingSnackBar> snack_;
};

}  // namespace nurv

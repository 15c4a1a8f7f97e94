#pragma once
// The shell's side of the account editor: the account part of its staff
// editor form, the selection of an account into it and the opening of the
// existing-account dialog.

#include "cache/records/user_record.h"
#include "session/workspace/staff_editor_form.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kUserAccountEditorTitle = "Редактирование пользователя";
inline constexpr const char* kNewUserAccountEditorTitle = "Новый пользователь";
inline constexpr int kUserAccountEditorWidth = 760;
inline constexpr const char* kPartnerRole = "partner";

class UserAccountEditorHost {
public:
    virtual ~UserAccountEditorHost() = default;
    // Runs `change` as one state change of the shell.
    virtual void applyChange(const std::function<void()>& change) = 0;
    virtual StaffEditorForm& staffEditor() = 0;
    virtual void postStatus(std::string message) = 0;
    // The account dialog over the form; completes once it is closed.
    virtual QCoro::Task<void> showUserAccountEditorDialog(QString title, int width) = 0;
};

// fillUserForm inside one state change of the shell.
void selectUserIntoEditor(UserAccountEditorHost& host, const UserRecord& user);

// The account selected into the form, then its dialog.
QCoro::Task<void> openUserAccountEditor(UserAccountEditorHost* host, UserRecord user);

}  // namespace nurv

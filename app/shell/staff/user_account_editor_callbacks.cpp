/*
 * Fills the staff form from an account, posts the message that filling returns, and then awaits
 * the dialog over that form. The order matters: the form already holds the account when the dialog
 * opens. The host must outlive the wait.
 */
#include "shell/staff/user_account_editor_callbacks.h"

namespace nurv {

void selectUserIntoEditor(UserAccountEditorHost& host, const UserRecord& user) {
    host.applyChange([&host, &user] { host.postStatus(fillUserForm(host.staffEditor(), user)); });
}

QCoro::Task<void> openUserAccountEditor(UserAccountEditorHost* host, UserRecord user) {
    selectUserIntoEditor(*host, user);
    co_await host->showUserAccountEditorDialog(QString::fromUtf8(kUserAccountEditorTitle), kUserAccountEditorWidth);
}

}  // namespace nurv

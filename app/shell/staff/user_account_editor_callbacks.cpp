#include "shell/staff/user_account_editor_callbacks.h"

#include "core/base/text.h"

#include <exception>

namespace nurv {

namespace {

bool isPartnerRole(const std::string& role) { return toLowerText(trimText(role)) == kPartnerRole; }

// The dialog rebuilds once the save finished, also when it failed; the
// failure then goes on to the dialog that awaits the save.
QCoro::Task<void> saveAndRebuild(UserAccountEditorHost* host) {
    std::exception_ptr failure;
    try {
        co_await host->saveUserAccountFromEditor();
    } catch (...) {
        failure = std::current_exception();
    }
    host->refreshDialogIfWorkspaceMounted();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

void selectUserIntoEditor(UserAccountEditorHost& host, const UserRecord& user) {
    host.applyChange([&host, &user] { host.fillUserEditor(user); });
}

UserAccountEditorCallbacks userAccountEditorCallbacks(UserAccountEditorHost& host) {
    UserAccountEditorHost* h = &host;
    UserAccountEditorCallbacks callbacks;
    callbacks.employeeChosen = [h](std::optional<std::int64_t> id) {
        h->applyChange([h, id] {
            UserAccountEditorState& editor = h->userEditor();
            editor.employeeId = id;
            editor.employeeChosenByHand = true;
        });
        h->refreshDialogIfWorkspaceMounted();
    };
    callbacks.roleChanged = [h](const std::string& role) {
        h->applyChange([h, &role] {
            UserAccountEditorState& editor = h->userEditor();
            editor.role = role;
            if (isPartnerRole(role)) {
                editor.employeeId.reset();
                editor.employeeChosenByHand = true;
            }
        });
        h->refreshDialogIfWorkspaceMounted();
    };
    callbacks.pointsChanged = [h](const std::vector<RentalPoint>& points) {
        h->applyChange([h, &points] { h->setUserEditorPoints(points); });
        h->refreshDialogIfWorkspaceMounted();
    };
    callbacks.pointChanged = [h](const std::optional<RentalPoint>& point) {
        h->applyChange([h, &point] { h->userEditor().point = point; });
        h->refreshDialogIfWorkspaceMounted();
    };
    callbacks.newUser = [h] {
        h->applyChange([h] { h->clearUserEditor(); });
        h->refreshDialogIfWorkspaceMounted();
    };
    callbacks.save = [h] { return saveAndRebuild(h); };
    return callbacks;
}

QCoro::Task<void> openUserAccountEditor(UserAccountEditorHost* host, UserRecord user) {
    selectUserIntoEditor(*host, user);
    co_await host->showUserAccountEditorDialog(QString::fromUtf8(kUserAccountEditorTitle), kUserAccountEditorWidth,
                                               userAccountEditorCallbacks(*host));
}

}  // namespace nurv

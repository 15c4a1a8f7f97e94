#pragma once
// The callbacks the shell hands to the user account editor dialog: each one
// changes the shell's editor state in one state change and then has the open
// dialog rebuild.

#include "cache/records/user_record.h"
#include "cache/store/rental_point.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kUserAccountEditorTitle = "Редактирование пользователя";
inline constexpr int kUserAccountEditorWidth = 760;
inline constexpr const char* kPartnerRole = "partner";

// What the callbacks change of the shell's user editor.
struct UserAccountEditorState {
    std::optional<UserRecord> selectedUser;
    std::string role = "user";
    std::optional<std::int64_t> employeeId;
    bool employeeChosenByHand = false;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> point;
};

struct UserAccountEditorCallbacks {
    std::function<void(std::optional<std::int64_t>)> employeeChosen;
    std::function<void(const std::string&)> roleChanged;
    std::function<void(const std::vector<RentalPoint>&)> pointsChanged;
    std::function<void(const std::optional<RentalPoint>&)> pointChanged;
    std::function<void()> newUser;
    // Completes after the dialog rebuilt; a failed save is raised to the awaiter.
    std::function<QCoro::Task<void>()> save;
};

// The shell's side of the editor: its state, the staff services that fill,
// clear and save it, and the dialog.
class UserAccountEditorHost {
public:
    virtual ~UserAccountEditorHost() = default;
    // Runs `change` as one state change of the shell.
    virtual void applyChange(const std::function<void()>& change) = 0;
    virtual UserAccountEditorState& userEditor() = 0;
    // Stores the user as selected, fills the fields and shows
    // "Выбран пользователь: " with the user's name.
    virtual void fillUserEditor(const UserRecord& user) = 0;
    virtual void setUserEditorPoints(const std::vector<RentalPoint>& points) = 0;
    // No selected user, empty fields, role "user", default permissions, no employee.
    virtual void clearUserEditor() = 0;
    // Saves the account being edited; refuses users who are not administrators.
    virtual QCoro::Task<void> saveUserAccountFromEditor() = 0;
    // Rebuilds the open dialog while the workspace is mounted.
    virtual void refreshDialogIfWorkspaceMounted() = 0;
    virtual QCoro::Task<void> showUserAccountEditorDialog(QString title, int width,
                                                          UserAccountEditorCallbacks callbacks) = 0;
};

// Stores the user as the editor's selected user and fills the editor.
void selectUserIntoEditor(UserAccountEditorHost& host, const UserRecord& user);

UserAccountEditorCallbacks userAccountEditorCallbacks(UserAccountEditorHost& host);

// The editor's edit action: selects the user, then opens the dialog.
QCoro::Task<void> openUserAccountEditor(UserAccountEditorHost* host, UserRecord user);

}  // namespace nurv

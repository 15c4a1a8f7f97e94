#pragma once
// The state and behaviour of the password dialog, without widgets: the three
// fields, the busy flag, the problem under the fields and how the dialog
// closes. The view shows it and forwards the user's input; the shell opens
// it only for a signed-in user of the next backend who is not a partner.

#include "core/enums/enums_core.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

struct LoginRecord;

namespace password_dialog {
inline constexpr const char* kTitle = "Смена пароля";
inline constexpr const char* kCurrentKey = "nurv-password-current";
inline constexpr const char* kCurrentLabel = "Текущий пароль";
inline constexpr const char* kNewKey = "nurv-password-new";
inline constexpr const char* kNewLabel = "Новый пароль, не короче 10 символов";
inline constexpr const char* kRepeatKey = "nurv-password-repeat";
inline constexpr const char* kRepeatLabel = "Новый пароль ещё раз";
inline constexpr const char* kNotice =
    "На этом устройстве работа продолжится. На других компьютерах нужно будет войти заново с новым паролем; "
    "операции, уже сделанные там без интернета, сохранятся и будут отправлены.";
inline constexpr const char* kProblemKey = "nurv-password-problem";
inline constexpr const char* kCancelKey = "nurv-password-cancel";
inline constexpr const char* kCancelText = "Отмена";
inline constexpr const char* kSaveKey = "nurv-password-save";
inline constexpr const char* kSaveText = "Сменить пароль";
inline constexpr const char* kSavingText = "Сохраняем…";
inline constexpr int kWidth = 380;
// The shell's status message after a successful change.
inline constexpr const char* kChangedNotice = "Пароль изменён. На этом устройстве работа продолжается.";
}  // namespace password_dialog

// The account menu offers the change only to a signed-in user of the next
// backend who is not a partner.
bool isPasswordChangeOffered(const LoginRecord* login, BackendKind backend);

class PasswordChangeDialogModel {
public:
    using SubmitOperation = std::function<QCoro::Task<void>(std::string current, std::string next)>;

    explicit PasswordChangeDialogModel(SubmitOperation submit);

    std::string currentPassword() const { return state_->current; }
    std::string newPassword() const { return state_->next; }
    std::string repeatedPassword() const { return state_->repeat; }
    void setCurrentPassword(std::string text) { state_->current = std::move(text); }
    void setNewPassword(std::string text) { state_->next = std::move(text); }
    void setRepeatedPassword(std::string text) { state_->repeat = std::move(text); }

    bool busy() const { return state_->busy; }
    const std::optional<std::string>& problem() const { return state_->problem; }
    // How the dialog closed: true after a successful change, false on
    // cancel; none while it is open.
    const std::optional<bool>& result() const { return state_->result; }
    bool isOpen() const { return !state_->result.has_value(); }

    bool fieldsEnabled() const { return !state_->busy; }
    bool canCancel() const { return isOpen() && !state_->busy; }
    bool canSave() const { return isOpen() && !state_->busy; }
    std::string saveLabel() const;

    // Closes with false while not busy.
    void cancel();
    // The save button and Enter in a field: checks the fields, then runs the
    // submit operation; a problem stays in the dialog. Does nothing while
    // busy or closed. The model may be dropped while a submit runs.
    QCoro::Task<void> savePasswordChange();

private:
    struct State {
        SubmitOperation submit;
        std::string current;
        std::string next;
        std::string repeat;
        bool busy = false;
        std::optional<std::string> problem;
        std::optional<bool> result;
    };
    static QCoro::Task<void> runSubmit(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace nurv

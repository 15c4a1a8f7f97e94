#include "session/signin/password_change_dialog.h"

#include "session/records/login_record.h"
#include "session/records/role_words.h"
#include "session/signin/password_change.h"

#include <exception>

namespace nurv {

bool isPasswordChangeOffered(const LoginRecord* login, BackendKind backend) {
    return backend == BackendKind::next && login != nullptr && !isPartnerRole(login->role);
}

PasswordChangeDialogModel::PasswordChangeDialogModel(SubmitOperation submit) : state_(std::make_shared<State>()) {
    state_->submit = std::move(submit);
}

std::string PasswordChangeDialogModel::saveLabel() const {
    return state_->busy ? password_dialog::kSavingText : password_dialog::kSaveText;
}

void PasswordChangeDialogModel::cancel() {
    if (canCancel()) state_->result = false;
}

QCoro::Task<void> PasswordChangeDialogModel::savePasswordChange() { return runSubmit(state_); }

QCoro::Task<void> PasswordChangeDialogModel::runSubmit(std::shared_ptr<State> state) {
    if (state->busy || state->result) co_return;
    if (auto problem = validatePasswordChange(state->current, state->next, state->repeat)) {
        state->problem = std::move(problem);
        co_return;
    }
    state->busy = true;
    state->problem.reset();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> operation = state->submit(state->current, state->next);
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        state->busy = false;
        state->result = true;
        co_return;
    }
    state->busy = false;
    state->problem = describePasswordChangeFailure(failure);
}

}  // namespace nurv

/*
 * Runs one installation attempt at a time and calls the changed callback after each update of the
 * state. startMandatoryInstall resets the state, then runAttempt awaits the action and turns a
 * failure into the status text. After unmount a running attempt changes nothing more.
 */
#include "core/update/mandatory_update_screen_state.h"
#include "core/errors/state_refusal_text.h"

#include "core/base/exception_text.h"

namespace nurv {

MandatoryUpdateScreenState::MandatoryUpdateScreenState(MandatoryInstallAction action, std::function<void()> changed)
    : action_(std::move(action)), changed_(std::move(changed)) {}

QCoro::Task<void> MandatoryUpdateScreenState::startMandatoryInstall() {
    if (installRunning_) co_return;
    installRunning_ = true;
    installError_.reset();
    statusText_ = kMandatoryPreparingText;
    if (changed_) changed_();
    // The object must already be owned by a shared_ptr here, or shared_from_this throws
    // bad_weak_ptr.
    co_await runAttempt(shared_from_this());
}

QCoro::Task<void> MandatoryUpdateScreenState::runAttempt(std::shared_ptr<MandatoryUpdateScreenState> self) {
    std::weak_ptr<MandatoryUpdateScreenState> weak = self;
    // Holds only a weak pointer, so a listener kept by the action does not keep the state alive.
    UpdateProgressListener listener = [weak](const std::string& text) {
        const std::shared_ptr<MandatoryUpdateScreenState> state = weak.lock();
        if (!state || !state->mounted_) return;
        state->statusText_ = text;
        if (state->changed_) state->changed_();
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<void> attempt = self->action_(std::move(listener));
        co_await std::move(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self->mounted_) co_return;
    self->installRunning_ = false;
    if (failure) {
        // installUpdate has logged the failure's own text ("app_update:error").
        self->installError_ = personRefusalShown(failure, {}, nullptr);
        self->statusText_ = *self->installError_;
    }
    if (self->changed_) self->changed_();
}

}  // namespace nurv

#include "shell/state/app_shell_state.h"

#include "core/errors/server_rejection.h"

namespace nurv {

QCoro::Task<void> AppShellState::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                        std::optional<std::string> errorTitle) {
    // Tested and set in one turn: of two actions started together only the
    // first runs.
    if (busy) co_return;
    rebuild([this] { busy = true; });
    std::exception_ptr reportFailure;
    try {
        std::exception_ptr failure;
        try {
            co_await action();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            postStatus(describeServerRejection(failure));
            if (errorTitle) {
                co_await showOperationError(*errorTitle, failure);
            } else {
                appendDebugLog("busy:error " + failureText(failure));
            }
        }
    } catch (...) {
        reportFailure = std::current_exception();
    }
    lastGuardedActionEndedAt = clock_.now().toLocal();
    if (mounted()) {
        rebuild([this] { busy = false; });
    }
    // What the action stored is sent now, not at the next flush.
    if (afterGuardedAction) afterGuardedAction();
    if (reportFailure) std::rethrow_exception(reportFailure);
}

QCoro::Task<void> AppShellState::showOperationError(std::string title, std::exception_ptr error) {
    const std::string message = describeServerRejection(error);
    if (mounted()) {
        rebuild([this, &message] { postStatus(message); });
    } else {
        postStatus(message);
    }
    appendDebugLog("operation:error title=" + title + " error=" + failureText(error));
    if (!mounted()) co_return;
    errorDialogQueue.emplace_back(title, error);
    if (errorDialogShowing) co_return;
    errorDialogShowing = true;
    try {
        while (mounted() && !errorDialogQueue.empty()) {
            auto [entryTitle, entryError] = std::move(errorDialogQueue.front());
            errorDialogQueue.pop_front();
            if (showErrorDialog) co_await showErrorDialog(describeServerRejection(entryError), entryTitle);
        }
    } catch (...) {
        errorDialogShowing = false;
        throw;
    }
    errorDialogShowing = false;
}

}  // namespace nurv

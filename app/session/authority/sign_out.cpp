#include "session/authority/sign_out.h"

#include <exception>
#include <memory>

namespace nurv {
namespace {

QCoro::Task<void> awaitIf(std::function<QCoro::Task<void>()> step) {
    if (step) co_await step();
}

// The remote support wind-down: a failure is only logged.
QCoro::Task<void> remoteCleanupLogged(std::function<QCoro::Task<void>()> cleanup,
                                      std::function<void(const std::string&)> log) {
    bool failed = false;
    try {
        co_await awaitIf(std::move(cleanup));
    } catch (...) {
        failed = true;
    }
    if (failed && log) log("logout: ancillary remote cleanup failed");
}

// Lets go of the login and resets the shell; the remote cleanup is started
// and returned, not awaited.
std::shared_ptr<QCoro::Task<void>> leaveLogin(SignOutShell& shell, bool depositWarning) {
    SessionShellState& session = *shell.session;
    if (shell.releaseLoginState) shell.releaseLoginState();
    forgetSyncDeviceState(session);
    ++session.loginGeneration;
    auto cleanup =
        std::make_shared<QCoro::Task<void>>(remoteCleanupLogged(shell.signOutRemoteCleanup, session.appendDebugLog));
    session.loginRecord.reset();
    if (shell.resetStateAfterSignOut) shell.resetStateAfterSignOut();
    session.showStatusNotice(depositWarning ? kSignedOutDepositWarningText : kSignedOutText);
    if (session.rebuild) session.rebuild();
    return cleanup;
}

}  // namespace

QCoro::Task<void> signOut(SignOutShell shell, bool force) {
    SessionShellState& session = *shell.session;
    if (!force && shell.confirmLeaveGuards && !co_await shell.confirmLeaveGuards()) co_return;
    if (!session.mounted) co_return;
    if (!force && shell.busy && shell.busy()) co_return;
    const bool depositWarning = shell.depositWarning && shell.depositWarning();

    if (force) {
        std::exception_ptr failure;
        try {
            co_await awaitIf(shell.clearStoredSession);
        } catch (...) {
            failure = std::current_exception();
        }
        // The remote cleanup runs on by itself.
        static_cast<void>(leaveLogin(shell, depositWarning));
        if (failure) std::rethrow_exception(failure);
        co_return;
    }

    const std::function<QCoro::Task<void>()> action = [shell, depositWarning]() mutable -> QCoro::Task<void> {
        // A failure here leaves the user signed in; the guard shows it.
        co_await awaitIf(shell.clearStoredSession);
        const std::shared_ptr<QCoro::Task<void>> cleanup = leaveLogin(shell, depositWarning);
        co_await std::move(*cleanup);
    };
    if (shell.runExclusiveBusyAction) {
        co_await shell.runExclusiveBusyAction(action);
    } else {
        co_await action();
    }
}

}  // namespace nurv

#pragma once
// Sign-out: the leave guards are asked (unless forced), the stored session
// is cleared first, then everything of the login is let go and the shell is
// reset to a signed-out state with the login window's status message. When
// the stored session cannot be cleared a voluntary sign-out changes nothing
// but the status line, which says why; a forced one still resets the shell
// and passes the failure on.

#include "core/enums/enums_core.h"
#include "session/scope/session_shell_state.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <functional>

namespace nurv {

inline constexpr const char* kSignedOutText = "Вы вышли";
inline constexpr const char* kSignedOutDepositWarningText =
    "Вы вышли. После входа проверь незавершённые возвраты залогов. Повторно деньги не выдавай.";

// What sign-out needs of the shell; each step is the shell's own.
struct SignOutShell {
    SessionShellState* session = nullptr;
    BackendKind backend = BackendKind::next;
    // Next backend: the stored session is cleared; legacy: "current_user".
    std::function<QCoro::Task<void>()> clearStoredSession;
    // The shared leave confirmation of the registered leave guards.
    std::function<QCoro::Task<bool>()> confirmLeaveGuards;
    std::function<bool()> busy;
    // Runs the action as the shell's guarded action (failures to the status line).
    std::function<QCoro::Task<void>(std::function<QCoro::Task<void>()>)> runExclusiveBusyAction;
    // A rental close with a deposit payout is still unsettled.
    std::function<bool()> depositWarning;
    // Section loader, client directory and shadow refresh, rule runtime
    // timer, price memo, delivered settings, and the shell's
    // other load generations; called once, before the login generation moves.
    std::function<void()> releaseLoginState;
    // Remote support wound down; its failures are the hook's to log.
    std::function<QCoro::Task<void>()> signOutRemoteCleanup;
    // Workspace, layouts, catalogs, flags, preferences user, cash data,
    // form fields, client editor, quick actions and API state of a
    // signed-out shell; then the screen is rebuilt.
    std::function<void()> resetStateAfterSignOut;
};

QCoro::Task<void> signOut(SignOutShell shell, bool force = false);

}  // namespace nurv

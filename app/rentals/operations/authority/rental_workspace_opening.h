#pragma once
// The shell around the rental close workspace: the cancellation token of a
// pending opening, the dismissal of that opening with its waiting dialog
// when the workspace's state key is rebuilt, and the status-line notice of
// an open workspace closed by that rebuild.

#include "session/scope/history_restore.h"

#include <functional>
#include <memory>
#include <optional>

namespace nurv {

// A long operation's cancellation, the token the protected history restores
// hold too: whoever holds it checks it before applying its result.
using OperationCancellationToken = HistoryRestoreToken;

// Sets cancelled; always true.
bool cancelOperationToken(OperationCancellationToken& token);

// The waiting dialog of an opening, as its navigator holds it.
struct WorkspaceWaitingDialogRoute {
    // True while the route is still active in its navigator.
    std::function<bool()> isActive;
    // Removes the route from that navigator.
    std::function<void()> remove;
};

// The shell's pending opening (or reopening after a reconnect) of the
// workspace: its token and its waiting dialog, each forgotten once used.
struct RentalWorkspaceOpening {
    std::shared_ptr<OperationCancellationToken> token;
    std::optional<WorkspaceWaitingDialogRoute> waitingDialog;
};

// Cancels and forgets the pending token; takes the waiting dialog and
// removes it from its navigator when it is still active there.
void dismissWorkspaceOpening(RentalWorkspaceOpening& opening);

inline constexpr const char* kRentalDepositReturnInterruptedNotice =
    "Возврат залога прерван: после входа проверь незавершённые возвраты. Повторно деньги не выдавай.";
inline constexpr const char* kRentalWorkspaceClosedNotice =
    "Оформление проката закрыто: данные, точка или права требуют повторной проверки.";

// What the rebuild of the workspace's state key found.
struct RentalWorkspaceClosure {
    bool workspaceWasOpen = false;
    bool noticeRequested = false;
    bool depositReturnInProgress = false;
};

// When the workspace was open, a notice was asked for and the shell's view
// is mounted, the status line shows the deposit return notice (a return was
// in progress) or the closed workspace notice, and its counter moves by one.
// True when it was shown.
bool rentalWorkspaceClosedNotice(SessionShellState& shell, const RentalWorkspaceClosure& closure);

}  // namespace nurv

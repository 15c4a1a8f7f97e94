/*
 * Cancels a pending workspace opening together with its waiting dialog, and separately decides
 * which notice the shell shows after the workspace was closed.
 */
#include "rentals/operations/authority/rental_workspace_opening.h"

#include "session/scope/session_shell_state.h"

#include <utility>

namespace nurv {

bool cancelOperationToken(OperationCancellationToken& token) {
    token.cancel();
    return true;
}

void dismissWorkspaceOpening(RentalWorkspaceOpening& opening) {
    // The field is emptied before cancelling, so a repeated dismissal finds nothing to cancel.
    if (const std::shared_ptr<OperationCancellationToken> token = std::exchange(opening.token, nullptr)) {
        cancelOperationToken(*token);
    }
    const std::optional<WorkspaceWaitingDialogRoute> dialog = std::exchange(opening.waitingDialog, std::nullopt);
    // With either callback missing, the route is forgotten without being removed.
    if (dialog && dialog->isActive && dialog->isActive() && dialog->remove) dialog->remove();
}

bool rentalWorkspaceClosedNotice(SessionShellState& shell, const RentalWorkspaceClosure& closure) {
    if (!closure.workspaceWasOpen || !closure.noticeRequested || !shell.mounted) return false;
    // An interrupted deposit return takes precedence over the general notice.
    shell.showStatusNotice(closure.depositReturnInProgress ? kRentalDepositReturnInterruptedNotice
                                                           : kRentalWorkspaceClosedNotice);
    return true;
}

}  // namespace nurv

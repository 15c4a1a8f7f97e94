#include "session/scope/rental_close_guards.h"

namespace nurv {

namespace {

QCoro::Task<bool> waitSucceeded(Completion<void> completion) {
    try {
        co_await completion;
    } catch (...) {
        co_return false;
    }
    co_return true;
}

}  // namespace

QCoro::Task<bool> awaitStagedAccessCheck(std::function<bool()> cancelled, std::function<bool()> stillCurrent,
                                         Completion<void> settled, Completion<void> authorization,
                                         std::function<QCoro::Task<bool>()> accessCheck) {
    auto open = [&cancelled, &stillCurrent] { return !cancelled() && stillCurrent(); };
    if (!open()) co_return false;
    if (!co_await waitSucceeded(settled) || !open()) co_return false;
    if (!co_await waitSucceeded(authorization) || !open()) co_return false;
    bool allowed = false;
    try {
        allowed = co_await accessCheck();
    } catch (...) {
        co_return false;
    }
    if (!allowed || cancelled()) co_return false;
    co_return stillCurrent();
}

QCoro::Task<bool> checkCoordinatorAccessUnchanged(RentalCloseCoordinatorView* coordinator, PayoutPromptAccess* prompt) {
    if (coordinator->snapshotSession() != prompt->capturedSession) co_return false;
    const std::int64_t generation = coordinator->snapshotGeneration();
    const std::optional<RentalCloseAuthority> authority = co_await coordinator->readRentalCloseAuthority();
    if (prompt->staleReason && prompt->staleReason()) co_return false;
    if (coordinator->snapshotGeneration() != generation) co_return false;
    if (!authority) co_return false;
    const CoordinatorHostSession& session = prompt->capturedSession;
    if (authority->userId != session.userId || authority->deviceId != session.deviceId ||
        authority->pointId != session.pointId) {
        co_return false;
    }
    if (authority->authorityDigest != prompt->capturedAuthorityDigest) co_return false;
    prompt->authority = authority;
    co_return true;
}

bool rentalCloseAccessUnconfirmedNotice(SessionShellState& shell, const RentalCloseOpenRequest& request) {
    if (request.workspaceOpeningOrOpen || !shell.mounted) return false;
    if (!request.hostContextPresent || !request.snapshotSessionAttached) {
        shell.showStatusNotice(kRentalCloseUnconfirmedText);
        return false;
    }
    return true;
}

}  // namespace nurv

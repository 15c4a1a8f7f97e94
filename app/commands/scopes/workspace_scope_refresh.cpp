/*
 * Queues scope checks of the rental close workspace under one fixed key, so they run one after
 * another. Each call captures the workspace marks, and its step compares them with the live ones
 * before the check and again after a failure. The hooks are the link to the workspace and are
 * copied into the queued step.
 */
#include "commands/scopes/workspace_scope_refresh.h"

#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {

void clearRentalCloseWorkspaceOpening(RentalCloseWorkspaceOpening& workspace) { workspace.opening = false; }

namespace {

constexpr const char* kWorkspaceScopeChainKey = "rental_close_workspace_scope";

bool workspaceRefreshCurrent(const RentalCloseWorkspaceScopeHooks& hooks, const RentalCloseWorkspaceMarks& captured,
                             std::int64_t loginGeneration, const std::string& rentalId, std::int64_t rentalRevision) {
    return hooks.isRequestCurrent(loginGeneration, rentalId, rentalRevision) && hooks.marks() == captured;
}

QCoro::Task<void> workspaceScopeRefreshStep(RentalCloseWorkspaceScopeHooks hooks, RentalCloseWorkspaceMarks captured,
                                            std::int64_t loginGeneration, std::string rentalId,
                                            std::int64_t rentalRevision) {
    if (!workspaceRefreshCurrent(hooks, captured, loginGeneration, rentalId, rentalRevision)) {
        throw NurvV3RentalWorkspaceException("workspace_invalidated");
    }
    // The failure is kept and handled below, because the workspace may have moved while the check
    // was suspended. A stale failure is still passed on, but must not rebuild the state key of a
    // newer workspace.
    std::exception_ptr failure;
    try {
        co_await hooks.checkScope();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (workspaceRefreshCurrent(hooks, captured, loginGeneration, rentalId, rentalRevision)) hooks.refreshStateKey();
    std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<void> RentalCloseWorkspaceScopeChain::refreshRentalCloseWorkspaceScope(std::int64_t loginGeneration,
                                                                                   std::string rentalId,
                                                                                   std::int64_t rentalRevision) {
    // Captured before queueing, so changes made during the wait count: marks taken at generation 4
    // no longer match at 5, and the step ends without calling checkScope.
    const RentalCloseWorkspaceMarks captured = hooks_.marks();
    auto step = [hooks = hooks_, captured, loginGeneration, rentalId = std::move(rentalId), rentalRevision] {
        // The step's coroutine takes its arguments by value and so does not depend on this lambda
        // staying alive.
        return workspaceScopeRefreshStep(hooks, captured, loginGeneration, rentalId, rentalRevision);
    };
    QCoro::Task<void> queued = chain_.run<void>(kWorkspaceScopeChainKey, std::move(step));
    co_await std::move(queued);
}

}  // namespace nurv

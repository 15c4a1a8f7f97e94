#pragma once
// Guards of the rental close workspace and its payout prompt: the staged
// access check, the coordinator access re-check, the refusal to open without
// a confirmed login and point, and the test whether a rental form read may
// still be applied. The coordinator and the workspace are seen through the
// small views below.

#include "core/async/async_completion.h"
#include "session/scope/coordinator_host_session.h"
#include "session/scope/session_shell_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kRentalCloseUnconfirmedText = "Для завершения нужно подтвердить вход и рабочую точку.";

// Awaits the settled and the authorization results, re-checking the prompt
// between the steps, then runs the access check; false at the first failed
// check (a failed wait or access check counts as one).
QCoro::Task<bool> awaitStagedAccessCheck(std::function<bool()> cancelled, std::function<bool()> stillCurrent,
                                         Completion<void> settled, Completion<void> authorization,
                                         std::function<QCoro::Task<bool>()> accessCheck);

struct RentalCloseAuthority {
    std::string userId;
    std::string deviceId;
    std::string pointId;
    std::string authorityDigest;
};

// What the payout prompt needs of the shell's pilot coordinator.
class RentalCloseCoordinatorView {
public:
    virtual ~RentalCloseCoordinatorView() = default;
    virtual std::optional<CoordinatorHostSession> snapshotSession() const = 0;
    virtual std::int64_t snapshotGeneration() const = 0;
    // Reads the rental close authority under a coordinator ticket.
    virtual QCoro::Task<std::optional<RentalCloseAuthority>> readRentalCloseAuthority() = 0;
};

struct PayoutPromptAccess {
    CoordinatorHostSession capturedSession;
    std::string capturedAuthorityDigest;
    // A reason why the prompt went stale, or nothing.
    std::function<std::optional<std::string>()> staleReason;
    // The fresh authority kept after a successful check.
    std::optional<RentalCloseAuthority> authority;
};

// True when the coordinator still serves the captured session with the same
// authority; the fresh authority is then kept in `prompt`. Errors of the
// authority read pass through.
QCoro::Task<bool> checkCoordinatorAccessUnchanged(RentalCloseCoordinatorView* coordinator, PayoutPromptAccess* prompt);

// What a request to open the rental close workspace finds.
struct RentalCloseOpenRequest {
    bool workspaceOpeningOrOpen = false;
    bool hostContextPresent = false;
    bool snapshotSessionAttached = false;
};

// True when the workspace may open. While it is opening or open, or the
// shell's view is gone, nothing happens; without a confirmed login and point
// the notice is shown (again on every request).
bool rentalCloseAccessUnconfirmedNotice(SessionShellState& shell, const RentalCloseOpenRequest& request);

// The values a rental form read captured, and the same values now. HostContext
// is the pilot host context type; the reader, callback and route are compared
// as the very objects.
template <typename HostContext>
struct RentalCloseFormReadState {
    bool mounted = false;
    bool signedIn = false;
    std::int64_t rentalEpoch = 0;
    std::optional<HostContext> hostContext;
    std::optional<HostContext> snapshotSession;
    std::int64_t snapshotGeneration = 0;
    const void* formReader = nullptr;
    const void* resultCallback = nullptr;
    const void* workspaceRoute = nullptr;
    bool loaded = false;
};

template <typename HostContext>
bool isRentalCloseFormReadCurrent(const RentalCloseFormReadState<HostContext>& captured,
                                  const RentalCloseFormReadState<HostContext>& now) {
    const bool requestCurrent = now.mounted && now.signedIn && now.rentalEpoch == captured.rentalEpoch &&
                                captured.hostContext.has_value() && now.hostContext == captured.hostContext &&
                                now.snapshotSession == captured.hostContext &&
                                now.snapshotGeneration == captured.snapshotGeneration;
    return requestCurrent && now.formReader == captured.formReader && now.resultCallback == captured.resultCallback &&
           now.workspaceRoute == captured.workspaceRoute && now.loaded == captured.loaded;
}

}  // namespace nurv

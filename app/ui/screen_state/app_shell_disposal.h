#pragma once
// The release of the application shell's state when the main window's view
// tree is torn down: twenty steps in a fixed order over the interfaces of
// the objects the shell owns, and the answer to the platform's exit request.

#include "core/base/clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

enum class RemoteSupportSessionState { pending, active, ended, expired, failed };

// The remote support host session the shell holds while a person helps.
class RemoteSupportHostSessionHandle {
public:
    virtual ~RemoteSupportHostSessionHandle() = default;
    virtual RemoteSupportSessionState state() const = 0;
    // Ends the session with the text the other side shows, a reason word and
    // the new state.
    virtual void end(const std::string& text, const std::string& reason, RemoteSupportSessionState next) = 0;
    // Releases the session's controller (started, not awaited).
    virtual void releaseOnDispose() = 0;
};

class RemoteSupportSignallingHandle {
public:
    virtual ~RemoteSupportSignallingHandle() = default;
    virtual bool stopped() const = 0;
    // Cancels its poll timer and marks it stopped.
    virtual void stop() = 0;
};

// The shell's side of each step; implemented by the shell over its owners.
class AppShellDisposalSteps {
public:
    virtual ~AppShellDisposalSteps() = default;
    virtual void removeLifecycleObservers() = 0;
    virtual bool keyboardHandlerRegistered() const = 0;
    // Removes the shortcut handler from the keyboard handler list and marks
    // it unregistered.
    virtual void unregisterKeyboardHandler() = 0;
    virtual void clearReferralSourceHooks() = 0;
    virtual void removeCoordinatorListener() = 0;
    // Without rebuilding the screen.
    virtual void closeRentalCloseWorkspace(std::string_view reason) = 0;
    // Advances the session generation, detaches the host session, resets the
    // coordinator's runtime once the pending refresh has finished, forgets
    // the session key and empties the runtime cache.
    virtual void resetClientRuntimeBinding() = 0;
    // Forgets the pilot runtime controller and detaches the shell's listener;
    // false when none was held.
    virtual bool takePilotRuntimeController() = 0;
    // Chains the taken controller's stop after the previous stop: its
    // release, then after its pending work the pilot database's close.
    virtual void chainPilotRuntimeStop() = 0;
    virtual void clearSearchSelection() = 0;
    // A later failure of the pending background chains is swallowed.
    virtual void swallowBackgroundChainFailures() = 0;
    virtual void stopClientShadowRefreshScheduler() = 0;
    virtual void resetListQueryState() = 0;
    // The sixty form text controllers, in field order.
    virtual void releaseFormTextControllers() = 0;
    // The promotions settings holder and the inventory category registry:
    // the rebuild listener off, then each released.
    virtual void releaseSettingsHolders() = 0;
    // The daily shift close (with its retry), update check, workspace,
    // health check, scoped refresh delay, bank account refresh, support
    // heartbeat and support poll timers, in this order; absent ones null.
    virtual std::vector<ScheduledCall*> timersInReleaseOrder() = 0;
    virtual void closeAuxiliaryApiClients() = 0;
    virtual void cancelRemoteSupportWaits() = 0;
    virtual void clearRemoteSessionBanner() = 0;
    // Detaches the window channel handler and asks the host to hide the
    // remote-desktop indicator (a missing host implementation is ignored).
    virtual void detachWindowChannel() = 0;
    virtual RemoteSupportHostSessionHandle* remoteSupportHostSession() = 0;
    virtual RemoteSupportSignallingHandle* remoteSupportSignalling() = 0;
};

// The text a remote support session ends with when the window goes away.
inline constexpr const char* remoteSessionEndedText = "Сеанс завершён";

void disposeAppShellState(AppShellDisposalSteps& steps);

enum class AppExitResponse { exit, cancel };
// The platform asks whether the application may exit: always yes, at once.
AppExitResponse answerAppExitRequest();

}  // namespace nurv

#include "ui/screen_state/app_shell_disposal.h"

namespace nurv {

void disposeAppShellState(AppShellDisposalSteps& steps) {
    steps.removeLifecycleObservers();
    if (steps.keyboardHandlerRegistered()) steps.unregisterKeyboardHandler();
    steps.clearReferralSourceHooks();
    steps.removeCoordinatorListener();
    steps.closeRentalCloseWorkspace("unspecified");
    steps.resetClientRuntimeBinding();
    if (steps.takePilotRuntimeController()) steps.chainPilotRuntimeStop();
    steps.clearSearchSelection();
    steps.swallowBackgroundChainFailures();
    steps.stopClientShadowRefreshScheduler();
    steps.resetListQueryState();
    steps.releaseFormTextControllers();
    steps.releaseSettingsHolders();
    for (ScheduledCall* timer : steps.timersInReleaseOrder()) {
        if (timer != nullptr) timer->cancel();
    }
    steps.closeAuxiliaryApiClients();
    steps.cancelRemoteSupportWaits();
    steps.clearRemoteSessionBanner();
    steps.detachWindowChannel();
    if (RemoteSupportHostSessionHandle* session = steps.remoteSupportHostSession()) {
        const RemoteSupportSessionState state = session->state();
        if (state != RemoteSupportSessionState::ended && state != RemoteSupportSessionState::expired &&
            state != RemoteSupportSessionState::failed) {
            session->end(remoteSessionEndedText, "consentRevoked", RemoteSupportSessionState::ended);
        }
        session->releaseOnDispose();
    }
    if (RemoteSupportSignallingHandle* signalling = steps.remoteSupportSignalling()) {
        if (!signalling->stopped()) signalling->stop();
    }
}

AppExitResponse answerAppExitRequest() { return AppExitResponse::exit; }

}  // namespace nurv

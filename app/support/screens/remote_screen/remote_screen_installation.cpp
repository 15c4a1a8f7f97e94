/*
 * Gathers what a remote controller needs from the shell into one set of services and stores the
 * controller shell built from them in the shell's state. Most services are lambdas that look into
 * the runtime or the state at each call, so a client or login that changes later is seen without
 * installing again. They hold raw pointers, so the runtime and its state must outlive any call to
 * them.
 */
#include "support/screens/remote_screen/remote_screen_installation.h"

#include "core/platform/freed_memory.h"
#include "shell/screens/app_shell.h"
#include "shell/screens/root_layer_stack.h"
#include "shell/state/app_shell_runtime.h"
#include "support/controller/remote_screen_viewer_state.h"
#include "support/screens/remote_screen/remote_screen_viewer.h"

#include <memory>
#include <utility>

namespace nurv {

namespace {

// The remote screen as one of the window's root layers.
class RootLayerRemoteScreenPresenter final : public RemoteScreenPresenter {
public:
    explicit RootLayerRemoteScreenPresenter(AppShellState* state) : state_(state) {}

    // Returns the entry number that the other two methods take, or -1 when the window has no layer
    // host; in that case no viewer is created. The stack is read from the state at each call
    // because it can be null.
    int presentRemoteScreen(std::shared_ptr<RemoteScreenViewerState> screen) override {
        RootLayerStack* layers = state_->rootLayers;
        if (layers == nullptr || layers->host() == nullptr) return -1;
        return layers->showLayer(new RemoteScreenViewer(std::move(screen)));
    }
    bool isRemoteScreenShown(int entry) const override {
        return state_->rootLayers != nullptr && state_->rootLayers->isShown(entry);
    }
    void removeRemoteScreen(int entry) override {
        if (state_->rootLayers != nullptr) state_->rootLayers->removeLayer(entry);
    }

private:
    AppShellState* state_;
};

}  // namespace

void installRemoteScreen(AppShell& shell, RemoteControllerConnectionStart startConnection) {
    AppShellRuntime* runtime = &shell.runtime();
    AppShellState* state = &runtime->state;
    auto presenter = std::make_shared<RootLayerRemoteScreenPresenter>(state);
    RemoteControllerServices services;
    services.clock = &state->clock();
    services.api = [runtime]() -> ApiClient* {
        return runtime->services.mainApi.isSet() ? &runtime->services.mainApi.get() : nullptr;
    };
    // Without an auth session store the snapshot is a default one. A missing login is passed on as
    // a null pointer.
    services.account = [runtime, state] {
        const std::optional<LoginRecord>& login = state->loginRecord();
        if (!runtime->services.authSessions.isSet()) return RemoteAccountSnapshot{};
        return remoteAccountSnapshotOf(state->mounted(), state->loginGeneration(), login ? &*login : nullptr,
                                       runtime->services.authSessions.get());
    };
    services.accessToken = [runtime] { return runtime->session.sharedAccessToken(); };
    services.showOperationError = [state](std::string title, std::exception_ptr error) {
        return state->showOperationError(std::move(title), std::move(error));
    };
    // The lambda's shared pointer keeps the presenter alive for as long as the services exist;
    // callers get a plain pointer.
    services.presenter = [presenter]() -> RemoteScreenPresenter* { return presenter.get(); };
    services.startConnection = std::move(startConnection);
    services.log = [state](const std::string& line) { state->appendDebugLog(line); };
    services.returnFreedMemory = returnFreedHeapMemory;
    state->remoteController = std::make_shared<RemoteControllerShell>(std::move(services));
}

}  // namespace nurv

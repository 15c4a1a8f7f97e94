#include "shell/state/app_shell_initialization.h"

#include "core/async/await_ignoring_failures.h"
#include "core/base/text.h"
#include "core/startup/app_window_calls.h"
#include "core/update/app_update_service.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/server_health_requests.h"
#include "support/controller/remote_controller_shell.h"
#include "support/host_requests/remote_support_host.h"

#include <exception>
#include <utility>

namespace nurv {

QCoro::Task<void> initAppShellState(AppShellState* shell, AppShellServices* services,
                                    AppShellServiceInputs serviceInputs, AppShellStartInputs start) {
    const BackendConfig config = serviceInputs.config;
    MainDatabase* database = serviceInputs.database;
    services->initialize(std::move(serviceInputs));
    shell->backend = config.backendKind();
    shell->legacyApiKey = trimText(config.apiKey());
    shell->selectedSection = start.firstSection;
    // The service set's update service has started its housekeeping.
    AppUpdateService* updates = start.updates;
    if (updates) updates->runUpdateHousekeeping();
    if (!updates) updates = services->updates.get();

    // Begun without waiting for it (nothing happens without a keyring).
    RuleSidecarServices ruleServices;
    if (services->mainApi.isSet()) ruleServices.api = &services->mainApi.get();
    if (services->authSessions.isSet()) ruleServices.sessions = &services->authSessions.get();
    static_cast<void>(
        shell->ruleRuntime.start(std::move(start.rules), ruleServices, std::move(start.ruleShadowEnabled)));

    StartupBootstrapSteps bootstrap = std::move(start.bootstrap);
    bootstrap.database = database;
    bootstrap.catalogLearning = &services->catalogLearning.get();
    bootstrap.apiKey = trimText(config.apiKey());
    QCoro::Task<void> running = runStartupBootstrap(shell, std::move(bootstrap));

    if (start.armShiftAutoClose) start.armShiftAutoClose();
    if (updates) updates->startUpdateCheckTimer();
    startPeriodicWorkspaceTimer(*shell, std::move(start.workspaceTick));
    startApiHealthTimer(*shell,
                        healthRequestFor(shell->backend, &services->healthApi.get(), &services->legacyApi.get()));
    std::exception_ptr bootstrapFailure;
    try {
        co_await std::move(running);
    } catch (...) {
        bootstrapFailure = std::current_exception();
    }
    // Runs on its own; it reports through the log and its own views.
    StartupFollowUpSteps followUp;
    followUp.releaseNotes = std::move(start.releaseNotes);
    followUp.updates = updates;
    runStartupFollowUp(shell, std::move(followUp));
    if (bootstrapFailure) std::rethrow_exception(bootstrapFailure);
}

void disposeAppShellState(AppShellState& shell) {
    shell.lifecycle.stop();
    shell.cancelTimers();
    // Before the window channel goes: a live session ends with the shell.
    if (shell.remoteSupport) shell.remoteSupport->disposeRemoteSupport();
    QCoro::Task<void> coordinatorReset = resetCoordinatorAfterPendingWork(shell);
    // The remote screen goes with the window; its opening still ends the
    // server session, and nothing after that finds the shell.
    if (shell.remoteController) {
        cancelRemoteSupportWaits(*shell.remoteController);
        shell.remoteController->detach();
    }
    // Both run on by themselves (the channel and the handler belong to the
    // process); their failures never surface.
    QCoro::Task<void> channelDetach = detachAppWindowChannel(shell.windowChannel, shell.hostCalls, &shell);
    static_cast<void>(awaitIgnoringFailures(std::move(coordinatorReset), std::move(channelDetach)));
    shell.windowChannel = nullptr;
    shell.hostCalls = nullptr;
}

}  // namespace nurv

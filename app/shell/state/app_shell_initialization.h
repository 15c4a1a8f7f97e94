#pragma once
// The shell's initialisation, once when it is first shown: the first
// section, the service set in its order, then the start-up bootstrap
// (started, not awaited) and the workspace and health timers, and once the
// bootstrap has ended, with success or not, the start-up follow-up. Nothing
// here waits for the database or the server. Disposal ends the
// lifecycle observation and cancels every timer.

#include "core/enums/enums_navigation.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/periodic_workspace_timer.h"
#include "shell/state/rule_runtime_start.h"
#include "shell/state/startup_bootstrap.h"
#include "shell/state/startup_follow_up.h"

#include <QCoroTask>

#include <functional>

namespace nurv {

class AppShellState;
class AppUpdateService;

struct AppShellStartInputs {
    AppSection firstSection = AppSection::home;
    // The bootstrap's steps of other subsystems; the database, the learning
    // store and the API key come from the service set.
    StartupBootstrapSteps bootstrap;
    WorkspaceTickSteps workspaceTick;
    // The update service: its leftovers are cleared at once, its 15 s timer
    // starts, and the mandatory check with the source "startup" follows the
    // bootstrap while the view is mounted. None: the service set's (which
    // cleared its leftovers when it was built), if it has one.
    AppUpdateService* updates = nullptr;
    // Asked after the bootstrap for the login view's release notes.
    LocalReleaseNotesSource releaseNotes = loadLocalReleaseNotes;
    // Arms the daily shift auto-close timer once the bootstrap has started;
    // may be empty.
    std::function<void()> armShiftAutoClose;
    // The signed-rule runtime, begun after the services without waiting;
    // `ruleShadowEnabled` tells whether its controller runs once it is ready.
    RuleRuntimePlatform rules;
    std::function<bool()> ruleShadowEnabled;
};

// Returns the running bootstrap; a caller may drop it (it reports through
// the busy guard; a failure it still raises comes after the follow-up). A second call fails with
// LateInitializationError before anything starts.
QCoro::Task<void> initAppShellState(AppShellState* shell, AppShellServices* services,
                                    AppShellServiceInputs serviceInputs, AppShellStartInputs start);

// Ends the shell's lifecycle observation and cancels every timer slot;
// after it no timer of the shell fires. Detaches the shell from the window
// channel: no host call is served any more and the host hides the
// remote-desktop indicator.
void disposeAppShellState(AppShellState& shell);

}  // namespace nurv

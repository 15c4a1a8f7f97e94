/*
 * Turns changes of the application's state into work on the shell. The observer's connection maps
 * Qt's state to the hook's own enum, then handleShellLifecycleChange takes a snapshot of the
 * shell's flags and wraps the shell's actions as closures. handleAppLifecycleChange decides from
 * those two values alone which closures run, so its rules need neither Qt nor a shell. The
 * observer and the closures hold the shell by bare pointer, so observing has to end before the
 * shell does.
 */
#include "shell/state/shell_lifecycle.h"

#include "session/scope/client_shadow_refresh.h"
#include "shell/state/app_shell_state.h"

#include <QGuiApplication>

namespace nurv {

void handleAppLifecycleChange(const AppLifecycleInputs& inputs, const AppLifecycleSteps& steps) {
    if (inputs.state != AppLifecycleState::resumed) {
        // Each step is tested before its call, because calling an empty std::function throws
        // std::bad_function_call.
        if (inputs.ruleRuntimePresent && steps.cancelRuleRefreshTimer) steps.cancelRuleRefreshTimer();
        return;
    }
    if (inputs.clientShadowPresent && steps.refreshClientShadowReadModel) steps.refreshClientShadowReadModel();
    // With the switches on, a share of 0 restarts nothing and a share of 1 is enough.
    if (inputs.signedIn && inputs.ruleSwitchesOn && inputs.ruleSamplingShare >= 1 && inputs.ruleRuntimePresent &&
        steps.restartRuleSidecarRefresh)
        steps.restartRuleSidecarRefresh();
}

void handleShellLifecycleChange(AppShellState& shell, AppLifecycleState state) {
    AppLifecycleInputs inputs;
    inputs.state = state;
    inputs.ruleRuntimePresent = shell.ruleRuntime.controller() != nullptr;
    inputs.clientShadowPresent = shell.session.clientShadowScheduler != nullptr;
    inputs.signedIn = shell.loginRecord().has_value();
    inputs.ruleSwitchesOn = shell.shadowSampling.shadowSettingsPresent && shell.shadowSampling.shadowEnabled;
    inputs.ruleSamplingShare = shell.shadowSampling.shadowSamplePercent;
    AppShellState* target = &shell;
    AppLifecycleSteps steps;
    steps.cancelRuleRefreshTimer = [target] { target->ruleRuntime.stopRefresh(); };
    steps.refreshClientShadowReadModel = [target] {
        // The refresher may be dropped by what its own refresh starts.
        const std::shared_ptr<ClientShadowRefresher> refresher = target->session.clientShadowScheduler;
        if (refresher) refresher->refresh();
    };
    steps.restartRuleSidecarRefresh = [target] { target->ruleRuntime.restartRefresh(); };
    handleAppLifecycleChange(inputs, steps);
}

AppLifecycleState appLifecycleStateOf(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return AppLifecycleState::resumed;
        case Qt::ApplicationInactive:
            return AppLifecycleState::inactive;
        case Qt::ApplicationHidden:
            return AppLifecycleState::hidden;
        case Qt::ApplicationSuspended:
            return AppLifecycleState::suspended;
    }
    // Reached only by a value outside the four cases; it counts as leaving the foreground, so it
    // cancels the timer and does not resume.
    return AppLifecycleState::inactive;
}

void ShellLifecycleObserver::observe(AppShellState& shell) {
    // Dropping the old connection first keeps one change from running the hook twice, and it is
    // dropped even if no application is found below.
    stop();
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr) return;
    AppShellState* target = &shell;
    connection_ = QObject::connect(
        application, &QGuiApplication::applicationStateChanged,
        [target](Qt::ApplicationState state) { handleShellLifecycleChange(*target, appLifecycleStateOf(state)); });
}

void ShellLifecycleObserver::stop() {
    if (connection_) QObject::disconnect(connection_);
    // An empty handle makes a second stop() do nothing, as when the destructor follows an explicit
    // call.
    connection_ = QMetaObject::Connection();
}

}  // namespace nurv

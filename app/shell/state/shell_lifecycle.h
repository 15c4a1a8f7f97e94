#pragma once
// The shell's part in the application's lifecycle. Leaving the foreground
// (any state but resumed) cancels the rule runtime's refresh timer, which
// also drops its held snapshot. Coming back reads the client shadow
// comparison again and, for a signed-in user with the shadow evaluation of
// rules on at a sampling share of at least 1, restarts the rule refresh.
// A start-up still running is left to finish: resuming neither waits for it
// nor starts another.

#include <QMetaObject>

#include <functional>

namespace nurv {

class AppShellState;

enum class AppLifecycleState { resumed, inactive, hidden, suspended };

// What the hook reads of the shell at the change.
struct AppLifecycleInputs {
    AppLifecycleState state = AppLifecycleState::resumed;
    bool ruleRuntimePresent = false;
    bool clientShadowPresent = false;
    bool signedIn = false;
    // The signed common settings' rule shadow is in force and enabled.
    bool ruleSwitchesOn = false;
    int ruleSamplingShare = 0;  // percent
};

// The shell's steps the hook runs; each may be left empty.
struct AppLifecycleSteps {
    std::function<void()> cancelRuleRefreshTimer;
    std::function<void()> refreshClientShadowReadModel;
    std::function<void()> restartRuleSidecarRefresh;
};

void handleAppLifecycleChange(const AppLifecycleInputs& inputs, const AppLifecycleSteps& steps);

// The hook over the shell: its inputs read now, its steps on the shell's
// rule runtime and client shadow refresher.
void handleShellLifecycleChange(AppShellState& shell, AppLifecycleState state);

// Qt's application state in the hook's terms: active is resumed.
AppLifecycleState appLifecycleStateOf(Qt::ApplicationState state);

// The shell's registration with the application's state changes; it ends
// with stop() or the observer's end.
class ShellLifecycleObserver {
public:
    ShellLifecycleObserver() = default;
    ~ShellLifecycleObserver() { stop(); }
    ShellLifecycleObserver(const ShellLifecycleObserver&) = delete;
    ShellLifecycleObserver& operator=(const ShellLifecycleObserver&) = delete;

    // Every QGuiApplication::applicationStateChanged runs the shell's hook;
    // nothing without a QGuiApplication. A second call replaces the first.
    void observe(AppShellState& shell);
    void stop();
    bool observing() const { return static_cast<bool>(connection_); }

private:
    QMetaObject::Connection connection_;
};

}  // namespace nurv

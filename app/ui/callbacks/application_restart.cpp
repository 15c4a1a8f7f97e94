#include "ui/callbacks/application_restart.h"

#include <QCoreApplication>
#include <QProcess>

namespace nurv {

ApplicationRestartHooks ownExecutableRestartHooks(const std::vector<std::string>& processArguments,
                                                  std::function<void(const std::string&)> showFailure) {
    ApplicationRestartHooks hooks;
    hooks.program = QCoreApplication::applicationFilePath();
    for (std::size_t i = 1; i < processArguments.size(); ++i)
        hooks.arguments << QString::fromStdString(processArguments[i]);
    hooks.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    hooks.exitApplication = [](int code) { QCoreApplication::exit(code); };
    hooks.showFailure = std::move(showFailure);
    return hooks;
}

ApplicationRestart::ApplicationRestart(Clock& clock, ApplicationRestartHooks hooks)
    : clock_(clock), hooks_(std::move(hooks)) {}

void ApplicationRestart::restartApplication() {
    if (pending()) return;
    call_ = ScheduledCall(clock_, kApplicationRestartDelay, [this] { startNow(); });
}

void ApplicationRestart::startNow() {
    const bool started =
        !hooks_.program.isEmpty() && hooks_.startDetached && hooks_.startDetached(hooks_.program, hooks_.arguments);
    if (!started) {
        if (hooks_.showFailure) hooks_.showFailure(kRestartFailedText);
        return;
    }
    if (hooks_.exitApplication) hooks_.exitApplication(0);
}

}  // namespace nurv

#pragma once
// Restarting the program (the demo's nightly reset banner offers it): about
// two seconds after the request the program's own executable is started
// directly with this run's arguments as a list, and once it has started this
// run ends with exit code 0. No command interpreter is involved, so nothing
// in the path or the arguments is read as a command. A start that fails
// keeps this run going and says so.

#include "core/base/clock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr Duration kApplicationRestartDelay = std::chrono::seconds(2);
inline constexpr const char* kRestartFailedText = "Не удалось перезапустить приложение. Закройте его и откройте снова.";

struct ApplicationRestartHooks {
    QString program;
    QStringList arguments;
    // Starts the program detached; true once it has started.
    std::function<bool(const QString&, const QStringList&)> startDetached;
    std::function<void(int)> exitApplication;
    std::function<void(const std::string&)> showFailure;
};

// The own executable (`QCoreApplication::applicationFilePath`) with the
// process's arguments after the first, started by `QProcess::startDetached`
// and ended by `QCoreApplication::exit`.
ApplicationRestartHooks ownExecutableRestartHooks(const std::vector<std::string>& processArguments,
                                                  std::function<void(const std::string&)> showFailure);

class ApplicationRestart {
public:
    ApplicationRestart(Clock& clock, ApplicationRestartHooks hooks);

    // A request while one waits is the same request.
    void restartApplication();
    bool pending() const { return call_.active(); }

private:
    void startNow();

    Clock& clock_;
    ApplicationRestartHooks hooks_;
    ScheduledCall call_;
};

}  // namespace nurv

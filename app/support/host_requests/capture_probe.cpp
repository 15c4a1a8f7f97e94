#include "support/host_requests/capture_probe.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <chrono>

namespace nurv {

namespace {

constexpr auto kProbeTimeLimit = std::chrono::seconds(20);
constexpr int kProbeTimedOut = -1;

class OwnProgramChild final : public ProbeChildProcess {
public:
    OwnProgramChild(const QString& program, std::vector<std::string> arguments, std::function<void(int)> exited)
        : exited_(std::move(exited)) {
        // The probe's output is read and dropped, so that a full pipe never
        // holds the child up.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { static_cast<void>(process_.readAllStandardOutput()); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { static_cast<void>(process_.readAllStandardError()); });
        QObject::connect(&process_, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            reportLater(status == QProcess::NormalExit ? code : -1);
        });
        QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) reportLater(-1);
        });
        QStringList list;
        for (const std::string& argument : arguments) list.push_back(QString::fromStdString(argument));
        if (program.isEmpty()) throw StateError("the running program's path is unknown");
        process_.start(program, list);
    }
    ~OwnProgramChild() override {
        exited_ = nullptr;
        kill();
        process_.waitForFinished(1000);
    }
    void kill() override {
        if (process_.state() != QProcess::NotRunning) process_.kill();
    }

private:
    // The waiter may drop this child as soon as it hears the code: it hears
    // it after the process's own signal has returned (a pending report goes
    // with the process).
    void reportLater(int code) {
        QMetaObject::invokeMethod(
            &process_, [this, code] { report(code); }, Qt::QueuedConnection);
    }
    void report(int code) {
        if (!exited_) return;
        std::function<void(int)> exited = std::move(exited_);
        exited_ = nullptr;
        exited(code);
    }

    QProcess process_;
    std::function<void(int)> exited_;
};

class ProgramLauncher final : public ProbeProcessLauncher {
public:
    explicit ProgramLauncher(QString program) : program_(std::move(program)) {}
    std::unique_ptr<ProbeChildProcess> startOwnProgram(std::vector<std::string> arguments,
                                                       std::function<void(int)> exited) override {
        return std::make_unique<OwnProgramChild>(program_, std::move(arguments), std::move(exited));
    }

private:
    QString program_;
};

}  // namespace

QCoro::Task<bool> probeDesktopCaptureSupport(ProbeProcessLauncher* launcher, Clock* clock) {
    if (launcher == nullptr || clock == nullptr) co_return false;
    std::unique_ptr<ProbeChildProcess> child;
    bool supported = false;
    try {
        Completion<int> outcome;
        auto timedOut = std::make_shared<bool>(false);
        child = launcher->startOwnProgram({kDesktopCaptureProbeArgument},
                                          [outcome](int code) mutable { outcome.setValue(code); });
        ScheduledCall limit(*clock, kProbeTimeLimit, [outcome, timedOut]() mutable {
            *timedOut = true;
            outcome.setValue(kProbeTimedOut);
        });
        const int code = co_await outcome;
        if (*timedOut) child->kill();
        supported = code == 0 && !*timedOut;
    } catch (...) {
        supported = false;
    }
    if (!supported && child) child->kill();
    co_return supported;
}

std::unique_ptr<ProbeProcessLauncher> makeProgramLauncher(const std::string& program) {
    return std::make_unique<ProgramLauncher>(QString::fromStdString(program));
}

std::unique_ptr<ProbeProcessLauncher> makeOwnProgramLauncher() {
    return makeProgramLauncher(QCoreApplication::applicationFilePath().toStdString());
}

}  // namespace nurv

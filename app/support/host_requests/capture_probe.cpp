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
    OwnProgramChild(std::vector<std::string> arguments, std::function<void(int)> exited) : exited_(std::move(exited)) {
        // The probe's output is read and dropped, so that a full pipe never
        // holds the child up.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { static_cast<void>(process_.readAllStandardOutput()); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { static_cast<void>(process_.readAllStandardError()); });
        QObject::connect(&process_, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            report(status == QProcess::NormalExit ? code : -1);
        });
        QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) report(-1);
        });
        QStringList list;
        for (const std::string& argument : arguments) list.push_back(QString::fromStdString(argument));
        const QString program = QCoreApplication::applicationFilePath();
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
    void report(int code) {
        if (!exited_) return;
        std::function<void(int)> exited = std::move(exited_);
        exited_ = nullptr;
        exited(code);
    }

    QProcess process_;
    std::function<void(int)> exited_;
};

class OwnProgramLauncher final : public ProbeProcessLauncher {
public:
    std::unique_ptr<ProbeChildProcess> startOwnProgram(std::vector<std::string> arguments,
                                                       std::function<void(int)> exited) override {
        return std::make_unique<OwnProgramChild>(std::move(arguments), std::move(exited));
    }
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

std::unique_ptr<ProbeProcessLauncher> makeOwnProgramLauncher() { return std::make_unique<OwnProgramLauncher>(); }

}  // namespace nurv

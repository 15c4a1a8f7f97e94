/*
 * Starts an outside program on QProcess and wraps it in a handle for its id and exit code. The
 * arguments, environment and streams are set first, since QProcess applies them at launch, and the
 * handle is returned only once the program has started. The handle owns the QProcess, yet a
 * running program outlives it.
 */
#include "core/update/process_launcher.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace nurv {

namespace {

class QtLaunchedProcess final : public LaunchedProcess {
public:
    explicit QtLaunchedProcess(std::unique_ptr<QProcess> process) : process_(std::move(process)) {}
    ~QtLaunchedProcess() override {
        // A process still running is left to run: the application only
        // stops waiting for it.
        if (process_->state() != QProcess::NotRunning) {
            // QProcess kills a program that still runs when it is destroyed, so the object is let
            // go undeleted; dropping the parent keeps a parent from deleting it.
            process_->setParent(nullptr);
            static_cast<void>(process_.release());
        }
    }

    long long processId() const override { return process_->processId(); }

    int exitCodeWithin(Duration wait) override {
        // Qt reads -1 milliseconds as no time limit, so the wait must not be negative.
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(static_cast<int>(millis))) {
            return -1;
        }
        return process_->exitCode();
    }

private:
    std::unique_ptr<QProcess> process_;
};

}  // namespace

std::unique_ptr<LaunchedProcess> QtProcessLauncher::start(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const std::map<std::string, std::string>& extraEnvironment,
                                                          const std::filesystem::path& workingFolder) {
    auto process = std::make_unique<QProcess>();
    QStringList list;
    for (const std::string& argument : arguments) list << toQString(argument);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert replaces a variable of the same name, so an extra value wins over the inherited one.
    for (const auto& [name, value] : extraEnvironment) environment.insert(toQString(name), toQString(value));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(QString::fromStdString(workingFolder.string()));
    process->setProgram(toQString(program));
    process->setArguments(list);
    // With the null device on all three streams, the program's output needs no reader and cannot
    // block on a full pipe.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(10000)) {
        throw AppError("Не удалось запустить " + program + ": " + toStdString(process->errorString()));
    }
    return std::make_unique<QtLaunchedProcess>(std::move(process));
}

}  // namespace nurv

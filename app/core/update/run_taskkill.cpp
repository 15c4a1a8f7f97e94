#include "core/update/run_taskkill.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <QCoroProcess>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>

namespace nurv {

namespace {
constexpr std::chrono::milliseconds kRunLimit = std::chrono::minutes(2);
}  // namespace

QCoro::Task<ProgramRunResult> QtProgramRunner::runToEnd(std::string program, std::vector<std::string> arguments) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) list << toQString(argument);
    process.setStandardInputFile(QProcess::nullDevice());
    // A program that is not there fails at once: the start's wait would only
    // end at its limit, since the failure is no start. A bare name is looked
    // up on PATH, as the start does.
    const QString name = toQString(program);
    const bool inFolder = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
    if (inFolder ? !QFileInfo(name).isExecutable() : QStandardPaths::findExecutable(name).isEmpty()) {
        throw AppError("Не удалось запустить " + program + ": программа не найдена");
    }
    const bool started = co_await qCoro(process).start(name, list);
    if (!started) throw AppError("Не удалось запустить " + program + ": " + toStdString(process.errorString()));
    const bool finished = co_await qCoro(process).waitForFinished(kRunLimit);
    ProgramRunResult result;
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    result.output = std::string(output.constData(), static_cast<std::size_t>(output.size()));
    co_return result;
}

}  // namespace nurv

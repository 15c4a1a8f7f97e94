/*
 * Finds the server program, runs it through one QProcess and learns its port from the line it
 * prints. The port is kept in `port_` and handed back as --port on the next start, so that a
 * restart can keep the same baseUrl(). pause() and resume() signal that same process, and both
 * stop() and the destructor end it.
 */
#include "support/standin_process.h"

#include "support/child_process.h"
#include "support/private_network.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <fstream>

#include <signal.h>

namespace nurv::testing {

StandinProcess::StandinProcess(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {
    // Both streams arrive through readAll(), so start() sees the listening line on either and its
    // failure text carries the error output too.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child is no gtest shard.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    process_.setProcessEnvironment(environment);
}

StandinProcess::~StandinProcess() { stop(); }

std::filesystem::path StandinProcess::executable() {
    std::filesystem::path folder(QCoreApplication::applicationDirPath().toStdString());
    // Tries the test's folder and at most five parents. The root is its own parent, so the break
    // keeps it from being tried again.
    for (int up = 0; up < 6 && !folder.empty(); ++up, folder = folder.parent_path()) {
        const std::filesystem::path candidate = folder / "nurv_standin_server";
        if (std::filesystem::exists(candidate)) return candidate;
        if (folder == folder.parent_path()) break;
    }
    return {};
}

bool StandinProcess::start(const std::vector<std::string>& extraArguments) {
    failure_.clear();
    const std::filesystem::path program = executable();
    if (program.empty()) {
        failure_ = "nurv_standin_server is not built";
        return false;
    }
    QStringList arguments{QStringLiteral("--data"), QString::fromStdString(dataFolder_.string()),
                          QStringLiteral("--port"), QString::number(port_)};
    for (const std::string& argument : extraArguments) arguments << QString::fromStdString(argument);
    if (network_ != nullptr)
        process_.start(network_->launcher(),
                       network_->launcherArguments(QString::fromStdString(program.string()), arguments));
    else
        process_.start(QString::fromStdString(program.string()), arguments);
    if (!waitUntilStarted(process_)) {
        failure_ = process_.errorString().toStdString();
        return false;
    }
    // Until it says where it listens, or ends.
    QByteArray output;
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    const bool listens = turnUntilOrEnded(process_, [&] {
        output += process_.readAll();
        match = listening.match(QString::fromUtf8(output));
        return match.hasMatch();
    });
    if (!listens) {
        failure_ = "the stand-in did not listen: " + output.toStdString();
        stop();
        return false;
    }
    // Without runInside(), the first start passes --port 0; if the server prints port 40123, that
    // is stored here and the next start passes --port 40123.
    port_ = match.captured(1).toInt();
    return true;
}

bool StandinProcess::pause() {
    const qint64 pid = process_.processId();
    // A process id of 0 would make kill() signal the test's own process group, hence the check
    // before sending.
    return running() && pid > 0 && ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0;
}

bool StandinProcess::resume() {
    const qint64 pid = process_.processId();
    return running() && pid > 0 && ::kill(static_cast<pid_t>(pid), SIGCONT) == 0;
}

void StandinProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // A frozen server takes its end only once it runs again.
    resume();
    endChild(process_);
}

std::string StandinProcess::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Reads the file in the data folder, not the process, so it also works after stop(); a missing
// file gives an empty list.
std::vector<std::string> StandinProcess::requestLog() const {
    std::vector<std::string> lines;
    std::ifstream log(dataFolder_ / "requests.log");
    for (std::string line; std::getline(log, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace nurv::testing

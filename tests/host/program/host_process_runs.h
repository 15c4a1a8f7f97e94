#pragma once
// The built host run as separate processes: copies of it under the
// editions' file names, one start with data and configuration folders of its
// own, and typing into its window with xdotool.

#include "core/base/json.h"
#include "core/files/app_data_directory.h"
#include "core/files/json_file_store.h"
#include "support/child_process.h"
#include "support/private_network.h"
#include "support/remote_control_messages.h"
#include "support/standin_process.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <string>

namespace nurv::host {

// The build folder, where the built host and its data are.
QString processTestBuildDir();

// A folder with the built host under the given file names and the
// application module's data folder beside them.
class HostCopies {
public:
    HostCopies() : folder_(QDir(processTestBuildDir()).filePath(QStringLiteral("host-copies-XXXXXX"))) {
        const QString built = QDir(processTestBuildDir()).filePath(QStringLiteral("NURV_Demo"));
        for (const char* name : {"NURV_Demo", "NURV", "karisto_vantle"}) {
            const QString copy = QDir(folder_.path()).filePath(QString::fromLatin1(name));
            // A hard link keeps the file name the program sees; a copy when
            // linking is not possible.
            if (::link(built.toLocal8Bit().constData(), copy.toLocal8Bit().constData()) != 0) QFile::copy(built, copy);
        }
        QFile::link(QDir(processTestBuildDir()).filePath(QStringLiteral("data")),
                    QDir(folder_.path()).filePath(QStringLiteral("data")));
    }
    QString path(const char* name) const { return QDir(folder_.path()).filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir folder_;
};

// One start of the host with its own data and configuration folders.
class HostRun {
public:
    // Offscreen without an X display, or on the X display given.
    // Inside `network` when one is given. `returningLogin` has signed in on
    // this computer before and answered the tour offer of a first sign-in.
    HostRun(const QString& executable, const QStringList& arguments, const std::optional<QString>& scope,
            const std::optional<QByteArray>& display = std::nullopt, const testing::PrivateNetwork* network = nullptr,
            const QStringList& extraEnvironment = {}, const std::optional<std::string>& returningLogin = std::nullopt) {
        if (returningLogin) writeTourAnswered(*returningLogin);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (display) environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(*display));
        environment.insert(QStringLiteral("APPDATA"), data_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        environment.insert(QStringLiteral("NURV_FIRST_FRAME_MARK"), QStringLiteral("1"));
        environment.remove(QStringLiteral("KARISTO_INSTANCE_SCOPE"));
        if (scope) environment.insert(QStringLiteral("KARISTO_INSTANCE_SCOPE"), *scope);
        for (const QString& entry : extraEnvironment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        if (network != nullptr)
            process_.start(network->launcher(), network->launcherArguments(executable, arguments));
        else
            process_.start(executable, arguments);
    }
    ~HostRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            testing::waitUntilEnded(process_);
        }
    }

    // Until `mark` is on the standard output, or the host has ended.
    bool waitForMark(const QByteArray& mark) {
        while (true) {
            const bool ended = process_.state() == QProcess::NotRunning;
            output_ += process_.readAllStandardOutput();
            if (output_.contains(mark + '\n')) return true;
            if (ended) return false;
            process_.waitForReadyRead(-1);
        }
    }
    bool seen(const QByteArray& mark) {
        output_ += process_.readAllStandardOutput();
        return output_.contains(mark + '\n');
    }
    // The exit code once it has ended; none when it did not start.
    std::optional<int> exitCodeAtItsEnd() {
        if (!testing::waitUntilEnded(process_)) return std::nullopt;
        return process_.exitCode();
    }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }
    QByteArray errors() { return process_.readAllStandardError(); }
    // The demo's main database in this run's data folder; it may not be there yet.
    std::filesystem::path mainDatabase() const {
        return mainDatabaseFilePath(std::filesystem::path(data_.path().toStdString()) / kDemoDataFolderName);
    }
    // The application's debug log in this run's data folder, for a failure's message.
    QByteArray debugLog() const {
        QDirIterator files(data_.path(), {QStringLiteral("karisto_debug.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        if (!files.hasNext()) return "(no debug log)";
        QFile log(files.next());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("(debug log unreadable)");
    }

private:
    void writeTourAnswered(const std::string& login) const {
        const QDir folder(QDir(data_.path()).filePath(QString::fromUtf8(kDemoDataFolderName)));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        QFile guide(folder.filePath(QString::fromUtf8(kGuideStateFileName)));
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        const Json state{{"learner", login}, {"enabled", true}, {"greeted", true}, {"done", Json::array()}};
        guide.write(QByteArray::fromStdString(state.dump()));
    }

    QTemporaryDir data_;
    QTemporaryDir config_;
    QProcess process_;
    QByteArray output_;
};

// The stand-in inside a network of the test's own, on the address the test
// build has compiled in (127.0.0.1:9), and an X display for the host.
struct StandinNetworkAndDisplay {
    testing::PrivateNetwork network;
    QTemporaryDir standinData;
    testing::StandinProcess standin{standinData.path().toStdString()};
    testing::XvfbServer xvfb{QStringLiteral("1280x800x24")};

    // Starts the stand-in once the network is ready (a network of its own
    // needs root: the case skips without it).
    ::testing::AssertionResult start();
};

// A scope of the instance names no other start uses.
QString newScope();

// xdotool on `display`; true when it ended well.
bool xdotool(const QByteArray& display, const QStringList& arguments);

// Types `login` and `password` into the host's sign-in form and waits until
// the stand-in has been asked to sign in.
::testing::AssertionResult signInByTyping(const QByteArray& display, HostRun& host,
                                          const testing::StandinProcess& standin, const QString& login,
                                          const QString& password);

// Where the host's window of 1280 x 720 shows the rentals list's search
// field once the cashier has signed in.
inline NormalizedPoint rentalsSearchField() { return NormalizedPoint(0.67, 0.375); }

// Where that window shows the rentals list's «Новый прокат» button, in its
// pixels.
inline QPoint newRentalButton() { return QPoint(333, 269); }

// The rentals list's search as the cashier's preferences keep it; empty
// before there is one.
std::string storedRentalsSearch(const HostRun& host);

// Starts `consent` as xdotool waiting for the host's consent dialog on
// `display` and pressing Enter there, which presses its default
// «Разрешить» (xdotool matches any one criterion unless told --all).
void allowOnceTheConsentShows(QProcess& consent, const QByteArray& display, const HostRun& host);

}  // namespace nurv::host

#include "host_process_runs.h"

#include "support/sqlite3_cli.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace nurv::host {

QString processTestBuildDir() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" NURV_BUILD_DIR_FROM_TEST));
}

::testing::AssertionResult StandinNetworkAndDisplay::start() {
    standin.runInside(network, 9);
    if (!standin.start()) return ::testing::AssertionFailure() << standin.failureText();
    if (xvfb.display().isEmpty()) return ::testing::AssertionFailure() << "Xvfb is installed by scripts/setup";
    return ::testing::AssertionSuccess();
}

QString newScope() { return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// xdotool on `display`; true when it ended well.
bool xdotool(const QByteArray& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    return testing::waitUntilEnded(tool) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Types `login` and `password` into the host's sign-in form and waits until
// the stand-in has been asked to sign in.
::testing::AssertionResult signInByTyping(const QByteArray& display, HostRun& host,
                                          const testing::StandinProcess& standin, const QString& login,
                                          const QString& password) {
    // The application module paints its form after the host's first frame.
    if (!host.waitForMark("sign-in-form")) return ::testing::AssertionFailure() << host.errors().toStdString();
    const QString pid = QString::number(host.processId());
    if (!xdotool(display, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--pid"), pid, QStringLiteral("windowfocus")}))
        return ::testing::AssertionFailure() << "no window to type into (xdotool is installed by scripts/setup)";
    // Enter is pressed as its key: a typed line feed is no Return to Qt.
    for (const QString& text : {login, password}) {
        if (!xdotool(display, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}) ||
            !xdotool(display, {QStringLiteral("key"), QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "xdotool could not type";
    }
    const auto signedIn = [&standin] {
        const std::vector<std::string> log = standin.requestLog();
        return std::find(log.begin(), log.end(), "POST /api/auth/login") != log.end();
    };
    // Until the stand-in has it, or the host has ended.
    if (testing::spinUntilOrEnded(signedIn, [&] { return !host.running(); })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no sign-in reached the stand-in: " << host.errors().toStdString();
}

std::string storedRentalsSearch(const HostRun& host) {
    if (!std::filesystem::exists(host.mainDatabase())) return {};
    const std::vector<std::string> rows = testing::sqlite3Lines(
        host.mainDatabase(), "SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.rental.search'");
    return rows.empty() ? std::string() : rows.front();
}

void allowOnceTheConsentShows(QProcess& consent, const QByteArray& display, const HostRun& host) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    consent.setProcessEnvironment(environment);
    consent.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(host.processId()),
                   QStringLiteral("--name"), QStringLiteral("Разрешить удалённую поддержку"),
                   QStringLiteral("windowfocus"), QStringLiteral("key"), QStringLiteral("Return")});
}

}  // namespace nurv::host

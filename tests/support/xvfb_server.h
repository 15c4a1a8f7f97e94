#pragma once
// An X server of a test's own: Xvfb picks a free display and writes its
// number to our pipe; the server ends with the object. The waits are
// bounded in real time only to end a broken run.

#include "support/async_test.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace nurv::testing {

class XvfbServer {
public:
    // One screen of `geometry` ("1024x768x24"); display() stays empty when
    // the server did not start.
    explicit XvfbServer(const QString& geometry) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!process_.waitForStarted(30000)) return;
        // Until it writes its display or ends (a loaded machine may take long
        // over its start); real time only ends a broken run.
        if (!spinUntil([this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                       std::chrono::seconds(120)) ||
            !process_.canReadLine())
            return;
        display_ = ":" + process_.readLine().trimmed();
    }
    ~XvfbServer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<n>", or empty.
    const QByteArray& display() const { return display_; }

private:
    QProcess process_;
    QByteArray display_;
};

}  // namespace nurv::testing

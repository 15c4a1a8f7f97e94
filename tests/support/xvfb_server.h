#pragma once
// An X server of a test's own: Xvfb picks a free display and writes its
// number to our pipe; the server ends with the object. The waits end with
// the server: once it has written its display, or has ended. Its keys do
// not repeat: a key a busy test tool held past the repeat delay would be
// typed again into whatever window comes to the front.

#include "support/child_process.h"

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
        process_.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-r")});
        if (!waitUntilStarted(process_) || !waitForLine(process_)) return;
        display_ = ":" + process_.readLine().trimmed();
    }
    ~XvfbServer() { endChild(process_); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<n>", or empty.
    const QByteArray& display() const { return display_; }
    // For a wait on what the server shows, which ends if the server does.
    const QProcess& process() const { return process_; }

private:
    QProcess process_;
    QByteArray display_;
};

}  // namespace nurv::testing

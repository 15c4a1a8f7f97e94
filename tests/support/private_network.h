#pragma once
// A network of a test's own: a holder process in a new network namespace
// with its loopback and one veth pair up, and the launcher that starts a
// program inside it. Programs started there reach each other at 127.0.0.1
// on any port, the build's compiled-in server address among them, and at
// address() (WebRTC gathers no candidates on a loopback), and nothing
// outside. Needs root (the tests and CI run as root); ready() is false
// otherwise.

#include "support/child_process.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace nurv::testing {

class PrivateNetwork {
public:
    PrivateNetwork() {
        // The holder ends when its standard input closes, with this object.
        holder_.start(QStringLiteral("unshare"),
                      {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("ip link set lo up && ip link add nurv-a type veth peer name nurv-b && "
                                      "ip addr add %1/24 dev nurv-a && ip link set nurv-a up && "
                                      "ip link set nurv-b up && echo up && exec cat >/dev/null")
                           .arg(address())});
        ready_ = waitUntilStarted(holder_) && waitForLine(holder_) && holder_.readLine().trimmed() == "up";
    }
    ~PrivateNetwork() {
        if (holder_.state() == QProcess::NotRunning) return;
        holder_.closeWriteChannel();
        waitUntilEnded(holder_);
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    bool ready() const { return ready_; }
    // The address of the network's one interface besides its loopback.
    static QString address() { return QStringLiteral("10.203.0.1"); }
    // The program and arguments that start `program` inside the network.
    QString launcher() const { return QStringLiteral("nsenter"); }
    QStringList launcherArguments(const QString& program, const QStringList& arguments) const {
        QStringList all{QStringLiteral("--net=/proc/%1/ns/net").arg(holder_.processId()), QStringLiteral("--"),
                        program};
        return all + arguments;
    }

private:
    QProcess holder_;
    bool ready_ = false;
};

}  // namespace nurv::testing

#pragma once
// Waiting for a program a test starts (python, sqlite3, zbarimg, Xvfb, the
// stand-in, ...) or a peer it talks to: each wait ends with the child or
// peer itself, when it has started or failed to, has written or done what
// the test waits for, or has ended. No wait has a budget of real time, so a
// loaded machine only makes them longer; a child that hangs is the test
// runner's time-out.

#include <QProcess>

#include <cstdint>
#include <functional>

namespace nurv::testing {

// Until the child has started or failed to; whether it started.
inline bool waitUntilStarted(QProcess& child) { return child.waitForStarted(-1); }

// Until the child has ended; whether it ran and ended (by itself or killed),
// not whether it failed to start.
inline bool waitUntilEnded(QProcess& child) {
    if (child.state() == QProcess::NotRunning) return child.error() != QProcess::FailedToStart;
    return child.waitForFinished(-1);
}

// Until the child has written a whole line or has ended; whether a line is
// there to read.
inline bool waitForLine(QProcess& child) {
    while (!child.canReadLine() && child.state() != QProcess::NotRunning) child.waitForReadyRead(-1);
    return child.canReadLine();
}

// Turns the event loop (the test's own work goes on meanwhile) until `done`
// holds or `ended` does (the child or peer the wait depends on has ended);
// whether `done` held.
bool spinUntilOrEnded(const std::function<bool()>& done, const std::function<bool()>& ended);

// Turns the event loop until `ended` holds: a process, a peer's answer.
void spinUntilEnded(const std::function<bool()>& ended);

// spinUntilOrEnded until the child has ended.
inline bool turnUntilOrEnded(const QProcess& child, const std::function<bool()>& done) {
    return spinUntilOrEnded(done, [&child] { return child.state() == QProcess::NotRunning; });
}

// Whether the process with this id runs: it exists and has not ended (a
// zombie has). For a process the test did not start itself, as one a child
// forked.
bool processRuns(std::int64_t pid);

// Asks the child to end (SIGTERM) and waits until it has.
inline void endChild(QProcess& child) {
    if (child.state() == QProcess::NotRunning) return;
    child.terminate();
    waitUntilEnded(child);
}

}  // namespace nurv::testing

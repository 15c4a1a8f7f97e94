/*
 * Turns the Qt event loop until a condition holds, with a repeating timer so that a blocking wait
 * cannot sleep on past it. The window waits are conditions handed to spinUntil; spinPending makes
 * one pass without waiting.
 */
#include "support/async_test.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace nurv::testing {

namespace {

// How long a wait runs before it says on stderr that it is still waiting.
constexpr std::chrono::seconds kNoteStillWaitingAfter{60};

}  // namespace

bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    bool noted = false;
    // Wakes the blocking wait now and then, for a condition that changes
    // without an event (another thread's work, a child process's file).
    QTimer wake;
    wake.start(25);
    QEventLoop loop;
    // Checked before any event is processed, so a condition that already holds returns at once.
    while (!done()) {
        if (!noted && waited.elapsed() >= std::chrono::milliseconds(kNoteStillWaitingAfter).count()) {
            std::fprintf(stderr, "spinUntil: still waiting after %lld s\n",
                         static_cast<long long>(kNoteStillWaitingAfter.count()));
            noted = true;
        }
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool spinForAtMost(const std::function<bool()>& done, std::chrono::milliseconds slice) {
    QDeadlineTimer deadline(slice);
    QTimer wake;
    // A 10 ms slice wakes after 10 ms, a 500 ms one every 25; the lower limit avoids a zero timer,
    // which would fire without pause.
    wake.start(std::clamp<int>(static_cast<int>(slice.count()), 1, 25));
    QEventLoop loop;
    while (!done()) {
        // Tested after done(), so success in the last turn still counts.
        if (deadline.hasExpired()) return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool waitForWindowExposed(QWidget* widget) {
    if (widget == nullptr) return false;
    return spinUntil([widget] {
        // Looked up on each turn, as the handle is null until the native window exists.
        const QWindow* window = widget->window()->windowHandle();
        return window != nullptr && window->isExposed();
    });
}

bool waitForWindowActive(QWidget* widget) {
    if (widget == nullptr) return false;
    return spinUntil([widget] {
        const QWindow* window = widget->window()->windowHandle();
        return window != nullptr && window->isActive() && widget->window()->isActiveWindow();
    });
}

void spinPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace nurv::testing

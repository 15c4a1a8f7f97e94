#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace nurv::host {

namespace {

// Prints `mark` once, after the paint has reached the window's surface.
void printMarkAfterPaint(QObject* owner, const char* mark) {
    QTimer::singleShot(0, owner, [owner, mark] {
        std::fputs(mark, stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
        owner->deleteLater();
    });
}

class FirstFrameFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            printMarkAfterPaint(this, "first-frame");
        }
        return false;
    }
};

// Watches every object's events until the sign-in button paints: the button
// is made by the application module, after the host's window exists.
class SignInFormFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("login-window-submit")) {
            done_ = true;
            QCoreApplication::instance()->removeEventFilter(this);
            printMarkAfterPaint(this, "sign-in-form");
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

void markHostEvent(const char* mark) {
    if (!qEnvironmentVariableIsSet("NURV_FIRST_FRAME_MARK")) return;
    std::fputs(mark, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void watchFirstFrame(QWidget* window) {
    if (!qEnvironmentVariableIsSet("NURV_FIRST_FRAME_MARK")) return;
    window->installEventFilter(new FirstFrameFilter(window));
    QCoreApplication::instance()->installEventFilter(new SignInFormFilter(window));
}

}  // namespace nurv::host

#include "first_frame_probe.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace nurv::host {

namespace {

class FirstFrameFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After this paint has reached the window's surface.
            QTimer::singleShot(0, this, [this] {
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }
};

}  // namespace

void watchFirstFrame(QWidget* window) {
    if (!qEnvironmentVariableIsSet("NURV_FIRST_FRAME_MARK")) return;
    window->installEventFilter(new FirstFrameFilter(window));
}

}  // namespace nurv::host

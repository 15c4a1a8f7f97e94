#include "ui/theme/modal_return.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace nurv {

ModalReturnWatch::ModalReturnWatch(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

ModalReturnWatch::~ModalReturnWatch() {
    if (qApp) qApp->removeEventFilter(this);
}

bool ModalReturnWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::WindowActivate && type != QEvent::WindowDeactivate && type != QEvent::Hide) ||
        !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    if (type == QEvent::WindowActivate) {
        lastActive_ = window;
        return false;
    }
    // Qt takes the keyboard from a window as it hides it, before the hide
    // event: that one keeps its place. A window that lost the keyboard while
    // shown (to another program's) gave it up.
    if (type == QEvent::WindowDeactivate) {
        if (lastActive_ == window && !window->isHidden()) lastActive_ = nullptr;
        return false;
    }
    if (lastActive_ != window) return false;
    lastActive_ = nullptr;
    if (!window->isModal()) return false;
    // The modal dialog still open under the closed one (the modal list
    // still holds the closed one now), else the window it was opened over.
    QWidget* next = QApplication::activeModalWidget();
    if (next == window) next = nullptr;
    if (next == nullptr && window->parentWidget() != nullptr) next = window->parentWidget()->window();
    if (next == nullptr || !next->isVisible() || next->isMinimized()) return false;
    next->activateWindow();
    return false;
}

}  // namespace nurv

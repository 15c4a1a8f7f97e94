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
    if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
    auto* closed = static_cast<QWidget*>(watched);
    // Only a dialog that had the keyboard gives it back: one closed while
    // another program's window is in front leaves that one in front.
    if (!closed->isWindow() || !closed->isModal() || QApplication::activeWindow() != closed) return false;
    // The modal dialog still open blocks everything under it; else the
    // window under the closed one.
    QWidget* next = QApplication::activeModalWidget();
    if (next == closed) next = nullptr;
    if (next == nullptr && closed->parentWidget() != nullptr) next = closed->parentWidget()->window();
    if (next == nullptr || !next->isVisible() || next->isMinimized()) return false;
    next->activateWindow();
    return false;
}

}  // namespace nurv

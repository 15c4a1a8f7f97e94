/*
 * Tells a drag from a click on the area and turns it into one request to the host per press. A
 * press stores the start point, the first move that is far enough sends the request, and the
 * release clears both pieces of state.
 */
#include "ui/window/window_drag_area.h"

#include "core/startup/app_window_calls.h"
#include "ui/window/window_control_buttons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The host moves the window itself; a refusal or a failure changes nothing.
QCoro::Task<void> requestWindowDrag(AppWindowChannel* channel) {
    // Nobody awaits this task, so a failure has to end here.
    try {
        co_await callAppWindowMethod(channel, kBeginWindowDragMethod, Json());
    } catch (...) {
    }
}

}  // namespace

WindowDragArea::WindowDragArea(QWidget* child, AppWindowChannel* channel, WindowManager& windowManager, QWidget* parent)
    : QWidget(parent), channel_(channel), windowManager_(windowManager) {
    setObjectName(QStringLiteral("window-drag-area"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr) {
        // Events the child leaves unhandled come up to the area.
        layout->addWidget(child);
    }
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->globalPosition().toPoint();
        dragging_ = false;
    }
    QWidget::mousePressEvent(event);
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    // Global coordinates do not depend on where the widget lies. The distance is the sum of both
    // axes: with a start distance of 10, a move of 6 across and 4 down begins the drag. dragging_
    // then blocks further requests until the next press or release.
    if (pressedAt_ && !dragging_ && (event->buttons() & Qt::LeftButton) &&
        (event->globalPosition().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        beginDrag();
    }
    QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) toggleWindowMaximized(windowManager_);
    QWidget::mouseDoubleClickEvent(event);
}

void WindowDragArea::beginDrag() {
    // Counted before the channel test, so a drag without a host counts too.
    ++dragRequests_;
    if (channel_ == nullptr) return;
    // A QCoro task starts at once and runs on when its handle is dropped, so the mouse handler
    // does not wait for the host.
    static_cast<void>(requestWindowDrag(channel_));
}

}  // namespace nurv

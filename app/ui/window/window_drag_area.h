#pragma once
// The area of a window frame that moves the window: a drag asks the host
// to begin moving the window with the mouse, a double click maximises or
// restores. Pointer events still reach the child.

#include "core/startup/window_manager.h"

#include <QPoint>
#include <QWidget>

#include <optional>

namespace nurv {

class AppWindowChannel;

class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    // `channel` may be null (no host): a drag then changes nothing.
    WindowDragArea(QWidget* child, AppWindowChannel* channel, WindowManager& windowManager, QWidget* parent = nullptr);

    // How many drags have asked the host to move the window.
    int dragRequests() const { return dragRequests_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void beginDrag();

    AppWindowChannel* channel_;
    WindowManager& windowManager_;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
    int dragRequests_ = 0;
};

}  // namespace nurv

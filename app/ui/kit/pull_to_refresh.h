#pragma once
// Pull-to-refresh for a vertical scroll area: wheeling upward past a
// threshold, or dragging the page downward with the mouse, while the area
// already shows its top runs the refresh action once, from the event loop.
// The action only starts the reloads, so nothing stays shown after the pull.

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractScrollArea;
class QWidget;

namespace nurv {

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // Upward wheel travel at the top (one notch is 120) and the drag distance
    // in pixels that count as a pull.
    static constexpr int kWheelThreshold = 120;
    static constexpr int kDragThreshold = 64;

    // Watches the area's viewport; lives as long as the area.
    PullToRefresh(QAbstractScrollArea* area, std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atTop() const;
    void pull();

    QAbstractScrollArea* area_;
    QWidget* viewport_;
    std::function<void()> refresh_;
    int wheelTravel_ = 0;
    // A touchpad gesture pulls once, however long it goes on.
    bool gesturePulled_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
};

}  // namespace nurv

/*
 * Watches a viewport's wheel and mouse events and runs the refresh when a pull at the top goes far
 * enough. Wheel steps add up in wheelTravel_, while a drag is measured from its press point; both
 * end in pull, which queues the action. Mouse events are passed on, and upward wheel steps at the
 * top are consumed.
 */
#include "ui/kit/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace nurv {

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, std::function<void()> refresh)
    : QObject(area), area_(area), viewport_(area->viewport()), refresh_(std::move(refresh)) {
    viewport_->installEventFilter(this);
}

bool PullToRefresh::atTop() const {
    const QScrollBar* bar = area_->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

void PullToRefresh::pull() {
    // Starting again from zero makes the next pull need the full travel. The timer is bound to
    // this object, so a refresh still queued is dropped if the object is destroyed first.
    wheelTravel_ = 0;
    // From the event loop, not inside the area's event: the refresh may
    // rebuild the page that holds the area.
    if (refresh_) QTimer::singleShot(0, this, refresh_);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    // The viewport, not the area, is asked: its events go on while the area
    // is being taken down.
    if (watched != viewport_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->phase() == Qt::ScrollBegin || wheel->phase() == Qt::ScrollEnd) {
                gesturePulled_ = false;
                wheelTravel_ = 0;
            }
            const int up = wheel->angleDelta().y();
            // Any step down, or one away from the top, discards the travel: steps of 80 up, 40
            // down and 80 up do not pull.
            if (up <= 0 || !atTop()) {
                wheelTravel_ = 0;
                return false;  // an ordinary scroll
            }
            // The rest of a gesture that has pulled is swallowed until its end or a new beginning
            // clears the mark.
            if (gesturePulled_) return true;
            wheelTravel_ += up;
            if (wheelTravel_ >= kWheelThreshold) {
                // A plain wheel reports no phases, so nothing would clear the mark for it; each
                // further 120 may pull again.
                gesturePulled_ = wheel->phase() != Qt::NoScrollPhase;
                pull();
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            dragging_ = mouse->button() == Qt::LeftButton && atTop();
            dragStart_ = mouse->position().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The button may have been released where this viewport did not see it.
            if (dragging_ && !(mouse->buttons() & Qt::LeftButton)) dragging_ = false;
            // A press at y = 10 pulls at y = 74, and clearing dragging_ keeps further moves from
            // pulling again.
            if (dragging_ && mouse->position().toPoint().y() - dragStart_.y() >= kDragThreshold) {
                dragging_ = false;
                pull();
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return false;
        default:
            return false;
    }
}

}  // namespace nurv

/*
 * Switches its content between filling the viewport and scrolling at a minimum height, deciding
 * anew on each resize.
 */
#include "ui/kit/minimum_height_scroll_view.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace nurv {

MinimumHeightScrollView::MinimumHeightScrollView(int minimumHeight, QWidget* content, QWidget* parent)
    : QScrollArea(parent), minimumHeight_(minimumHeight) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
}

void MinimumHeightScrollView::resizeEvent(QResizeEvent* event) {
    const bool tall = event->size().height() >= minimumHeight_;
    // With a minimum of 600, a 500 px viewport scrolls 600 px of content. The base handler runs
    // last, so it lays out with these settings.
    widget()->setMinimumHeight(tall ? 0 : minimumHeight_);
    setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (tall) verticalScrollBar()->setValue(0);
    QScrollArea::resizeEvent(event);
}

}  // namespace nurv

/*
 * Draws a label's text at an offset that an animation moves when the pointer enters or leaves a
 * watched widget. The event filter turns those events into slideTo, the animation writes offset_
 * and asks for a repaint, and paintEvent places the text from it.
 */
#include "navigation/rail/sliding_title.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

#include <cmath>

namespace nurv {

SlidingTitle::SlidingTitle(const QString& text, QWidget* parent)
    : QLabel(text, parent), slide_(new QVariantAnimation(this)) {
    slide_->setDuration(100);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        offset_ = value.toDouble();
        update();
    });
}

void SlidingTitle::followHoverOf(QWidget* widget) { widget->installEventFilter(this); }

bool SlidingTitle::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) slideTo(event->type() == QEvent::Enter);
    return false;
}

// Rounds up, so the room is never smaller than the slide: at width 120 the slide is 2.4 and the
// room 3.
int SlidingTitle::slideRoom() const { return static_cast<int>(std::ceil(0.02 * width())); }

void SlidingTitle::slideTo(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    slide_->stop();
    // Starting from the current offset lets a slide reversed halfway turn back without a jump.
    slide_->setStartValue(offset_);
    slide_->setEndValue(hovered ? -0.02 * width() : 0.0);
    slide_->start();
}

void SlidingTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The room moves the resting text right and offset_ moves it back left; at width 120 it goes
    // from 3 to 1 pixel, since -2.4 rounds to -2.
    const QRect area = contentsRect().adjusted(slideRoom(), 0, 0, 0).translated(qRound(offset_), 0);
    style()->drawItemText(&p, area, int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), palette(), isEnabled(),
                          text(), foregroundRole());
}

}  // namespace nurv

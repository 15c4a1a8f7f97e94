/*
 * Paints a tinted strip and reports pointer movement to the callbacks in its options. It does not
 * resize anything itself; the owner applies the steps it is given. last_ is both the previous
 * pointer position and the sign that a drag is on: a left press sets it, each move replaces it and
 * a release clears it.
 */
#include "ui/kit/resize_strip.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace nurv {

ResizeStrip::ResizeStrip(ResizeStripOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setCursor(options_.cursor);
    setToolTip(options_.toolTip);
}

void ResizeStrip::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor strip = c.primary;
    strip.setAlphaF(options_.alpha);
    p.fillRect(rect(), strip);
    if (!options_.grip.isEmpty()) {
        // Half the spare room goes to each side: a grip 4 wide in a strip 10 wide starts at x = 3.
        const QRectF bar((width() - options_.grip.width()) / 2.0, (height() - options_.grip.height()) / 2.0,
                         options_.grip.width(), options_.grip.height());
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryStrong);
        p.drawRoundedRect(bar, 1.5, 1.5);
    }
    if (!options_.caption.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(c.primaryStrong);
        // The caption's own frame: the text runs along x, centred on 0.
        const double length = options_.verticalCaption ? height() : width();
        // A vertical caption swaps the sides: in a strip 20 wide and 200 high, length is 200 and
        // across is 20.
        const double across = options_.verticalCaption ? width() : height();
        // The origin moves to the centre before the turn, so the strip rotates about its middle;
        // after 90 degrees, x runs downward.
        p.translate(width() / 2.0, height() / 2.0);
        if (options_.verticalCaption) p.rotate(90);
        p.drawText(QRectF(-length / 2.0, -across / 2.0, length, across), Qt::AlignCenter, options_.caption);
        if (options_.captionArrows) {
            // Up and down in the caption's frame: across the strip, the way
            // it drags, once the frame is turned with a vertical caption.
            constexpr int kArrow = 12;
            const QPixmap arrow = tintedIcon(appArrowUpDownIcon(), c.primaryStrong, kArrow).pixmap(kArrow, kArrow);
            // Half the text plus a gap of 6. A caption 60 wide gives 36, so the arrows are centred
            // at -42 and 42 and begin 6 px beyond the text.
            const double reach = p.fontMetrics().horizontalAdvance(options_.caption) / 2.0 + 6;
            for (const double side : {-1.0, 1.0}) {
                const double centre = side * (reach + kArrow / 2.0);
                p.drawPixmap(QPointF(centre - kArrow / 2.0, -kArrow / 2.0), arrow);
            }
        }
    }
}

void ResizeStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) last_ = event->globalPosition();
}

void ResizeStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!last_) return;
    // Global, because the strip may itself move as the owner resizes, which would shift local
    // positions under a still pointer.
    const QPointF at = event->globalPosition();
    const QPointF delta = at - *last_;
    // Stored before the callback so that steps do not add up: positions 100, 104 and 103 report 4
    // and then -1.
    last_ = at;
    if ((delta.x() != 0 || delta.y() != 0) && options_.onDrag) options_.onDrag(delta.x(), delta.y());
}

void ResizeStrip::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

// Qt sends this in place of the second press, so last_ stays empty and moving before the release
// drags nothing.
void ResizeStrip::mouseDoubleClickEvent(QMouseEvent*) {
    if (options_.onDoubleClick) options_.onDoubleClick();
}

}  // namespace nurv

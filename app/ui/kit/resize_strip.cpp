#include "ui/kit/resize_strip.h"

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
        if (options_.verticalCaption) {
            p.translate(width() / 2.0, height() / 2.0);
            p.rotate(90);
            p.drawText(QRectF(-height() / 2.0, -width() / 2.0, height(), width()), Qt::AlignCenter, options_.caption);
        } else {
            p.drawText(rect(), Qt::AlignCenter, options_.caption);
        }
    }
}

void ResizeStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) last_ = event->globalPosition();
}

void ResizeStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!last_) return;
    const QPointF at = event->globalPosition();
    const QPointF delta = at - *last_;
    last_ = at;
    if ((delta.x() != 0 || delta.y() != 0) && options_.onDrag) options_.onDrag(delta.x(), delta.y());
}

void ResizeStrip::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

void ResizeStrip::mouseDoubleClickEvent(QMouseEvent*) {
    if (options_.onDoubleClick) options_.onDoubleClick();
}

}  // namespace nurv

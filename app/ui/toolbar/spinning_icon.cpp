#include "ui/toolbar/spinning_icon.h"

#include <QPainter>

namespace nurv {

SpinningIcon::SpinningIcon(QIcon icon, int size, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size) {
    setFixedSize(size, size);
    rotation_.setStartValue(0.0);
    rotation_.setEndValue(360.0);
    rotation_.setDuration(kSpinningIconPeriodMs);
    rotation_.setLoopCount(-1);
    connect(&rotation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

double SpinningIcon::angle() const { return rotation_.currentValue().toDouble(); }

void SpinningIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle());
    icon_.paint(&p, QRect(-size_ / 2, -size_ / 2, size_, size_));
}

void SpinningIcon::showEvent(QShowEvent* event) {
    rotation_.start();
    QWidget::showEvent(event);
}

void SpinningIcon::hideEvent(QHideEvent* event) {
    rotation_.stop();
    QWidget::hideEvent(event);
}

}  // namespace nurv

#include "ui/controls/wheel_stepper.h"

#include "ui/theme/app_colors.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace nurv {

WheelStepper::WheelStepper(WheelStepperOptions options, Clock& clock, WheelStepping::Tick tick, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      stepping_(std::make_unique<WheelStepping>(clock, std::move(tick))),
      roll_(new AnimatedRollValue([this] { update(); }, this)) {
    setOptions(std::move(options));
}

void WheelStepper::setOptions(WheelStepperOptions options) {
    const std::optional<int> previous = options_.index;
    options_ = std::move(options);
    if (previous && options_.index && *previous != *options_.index)
        roll_->roll(shortestWheelStep(*previous, *options_.index, options_.valueCount));
    stepping_->setStepCallback(options_.step);
    stepping_->setLimit(options_.stepLimit);
    // A disabled wheel, or one without a step action, drops its pending steps.
    stepping_->setEnabled(options_.enabled && static_cast<bool>(options_.step));
    update();
}

QSize WheelStepper::sizeHint() const { return {72, options_.itemExtent * 5}; }

void WheelStepper::wheelEvent(QWheelEvent* event) {
    // A disabled stepper does not take the wheel, so the enclosing view scrolls.
    if (!options_.enabled) {
        event->ignore();
        return;
    }
    // The notches of a scroll still going on belong to the scroll view.
    if (enclosingViewIsScrolling()) {
        event->ignore();
        return;
    }
    // Accepting the event stops it here: an enclosing stepper never sees it.
    event->accept();
    // Scrolling down (a negative angle delta) steps forward.
    const double delta = -event->angleDelta().y();
    if (options_.step) {
        stepping_->addSteps(wheelDeltaToSteps(delta));
        return;
    }
    if (delta > 0 && options_.next) options_.next();
    if (delta < 0 && options_.previous) options_.previous();
}

void WheelStepper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchEnclosingScroll();
}

void WheelStepper::watchEnclosingScroll() {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w != nullptr && area == nullptr; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    QWidget* viewport = area != nullptr ? area->viewport() : nullptr;
    if (viewport == scrollViewport_) return;
    if (!scrollViewport_.isNull()) scrollViewport_->removeEventFilter(this);
    scrollViewport_ = viewport;
    lastScrollNotch_.reset();
    if (viewport != nullptr) viewport->installEventFilter(this);
}

bool WheelStepper::eventFilter(QObject* watched, QEvent* event) {
    // Every notch the viewport gets scrolls the view (or would, at its end).
    if (watched == scrollViewport_ && event->type() == QEvent::Wheel) lastScrollNotch_ = clock_.monotonic();
    return QWidget::eventFilter(watched, event);
}

bool WheelStepper::enclosingViewIsScrolling() const {
    return !scrollViewport_.isNull() && lastScrollNotch_ && clock_.monotonic() - *lastScrollNotch_ < kWheelScrollLatch;
}

void WheelStepper::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int extent = options_.itemExtent;
    const int top = (height() - 5 * extent) / 2;
    // During a roll the values stand where the wheel has reached.
    const int shift = static_cast<int>(std::lround(roll_->offset() * extent));
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryTint);
    p.drawRoundedRect(QRectF(2, top + 2 * extent, width() - 4, extent), 8, 8);
    for (int i = 0; i < options_.values.size() && i < 5; ++i) {
        QFont f = font();
        f.setPixelSize(i == 2 ? 18 : 14);
        f.setBold(i == 2);
        p.setFont(f);
        QColor color = i == 2 ? (options_.accent.isValid() ? options_.accent : c.primaryStrong) : c.textMuted;
        if (!options_.enabled) color.setAlphaF(0.5f);
        if (i == 0 || i == 4) color.setAlphaF(color.alphaF() * 0.55f);
        p.setPen(color);
        p.drawText(QRect(0, top + i * extent + shift, width(), extent), Qt::AlignCenter, options_.values[i]);
    }
}

}  // namespace nurv

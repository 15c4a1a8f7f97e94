#include "ui/kit/hover_hint_wrapper.h"

#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>
#include <QWidget>

#include <chrono>

namespace nurv {

HoverHintWrapper::HoverHintWrapper(Clock& clock, QString message, QWidget* view)
    : QObject(view), clock_(clock), message_(std::move(message)), view_(view) {
    view->setToolTip(message_);
    view->setToolTipDuration(kHoverHintDurationMs);
    view->installEventFilter(this);
}

bool HoverHintWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.data()) return false;
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;
        case QEvent::Enter:
            pending_ = ScheduledCall(clock_, std::chrono::milliseconds(kHoverHintDelayMs), [this] { showHint(); });
            break;
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
            pending_.cancel();
            hideHint();
            break;
        default:
            break;
    }
    return false;
}

void HoverHintWrapper::showHint() {
    if (view_.isNull() || !view_->isVisible()) return;
    // The tip's bottom edge 18 above the view: the toolkit draws a tip 16
    // below the point it is given, so the point goes up by that and by the
    // tip's own height (one line and its frame).
    const int belowPoint = 16;
    const int tipHeight = QFontMetrics(QToolTip::font()).height() + 8;
    const QPoint at = view_->mapToGlobal(QPoint(0, -kHoverHintGap - tipHeight - belowPoint));
    QToolTip::showText(at, message_, view_.data(), QRect(), kHoverHintDurationMs);
    shown_ = true;
}

void HoverHintWrapper::hideHint() {
    if (!shown_) return;
    shown_ = false;
    QToolTip::hideText();
}

QWidget* wrapWithHoverHint(const QString& message, QWidget* child, Clock& clock) {
    const QString trimmed = message.trimmed();
    if (child == nullptr || trimmed.isEmpty()) return child;
    new HoverHintWrapper(clock, trimmed, child);
    return child;
}

}  // namespace nurv

/*
 * Draws two buttons with sync arrows that turn while work runs, and builds the queue's tooltip and
 * badge texts. Both buttons take their state through setState, which passes the running flag to
 * the rotation driver. The driver's endless animation serves as a frame clock: a tick advances the
 * rotation by the time passed, and the button's own connection to the same signal repaints it at
 * the new angle. One shared function paints the arrows, scaled to the box it is given.
 */
#include "navigation/next_frame/sync_buttons.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <utility>

namespace nurv {

QString syncQueueTooltip(bool syncing, long long queueCount) {
    if (syncing) return QStringLiteral("Синхронизация идёт · в очереди %1").arg(queueCount);
    // Zero and negative counts read as an empty queue only when idle; a running sync shows the
    // number as it is.
    if (queueCount < 1) return QStringLiteral("Синхронизация · очередь пуста");
    return QStringLiteral("Синхронизация · в очереди %1").arg(queueCount);
}

QString syncQueueBadgeText(long long queueCount) {
    if (queueCount <= 0) return {};
    // 99 gives "99" and 100 gives "99+".
    return queueCount < 100 ? QString::number(queueCount) : QStringLiteral("99+");
}

namespace {

const int kTurnMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(kSyncRotationPeriod).count());

}  // namespace

SyncRotationDriver::SyncRotationDriver() {
    frames_.setStartValue(0.0);
    frames_.setEndValue(1.0);
    frames_.setDuration(kTurnMs);
    frames_.setLoopCount(-1);
    QObject::connect(&frames_, &QVariantAnimation::valueChanged, &frames_, [this] {
        // Time since the start over all turns: with a turn of 1000 ms, loop 2 at 250 ms would give
        // 2250. The loop time alone falls back to 0 at each new turn.
        const int now = frames_.currentLoop() * kTurnMs + frames_.currentLoopTime();
        rotation_.advance(std::chrono::milliseconds(std::max(0, now - framesTime_)));
        framesTime_ = now;
    });
}

void SyncRotationDriver::setBusy(bool busy) {
    rotation_.setSyncRunningFlag(busy);
    // A repeated true leaves the animation running, so a state update during a sync does not
    // restart it. A real start counts from 0 again, and framesTime_ has to follow.
    if (busy && frames_.state() != QAbstractAnimation::Running) {
        framesTime_ = 0;
        frames_.start();
    }
    if (!busy) frames_.stop();
}

void paintSyncArrows(QPainter& painter, QRectF box, QColor color, double angle) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.rotate(angle);
    const double r = box.width() * 0.36;
    QPen pen(color, std::max(1.6, box.width() / 11.0), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle(-r, -r, 2 * r, 2 * r);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from the right: these run from
    // 30 to 150 and from 210 to 330 degrees, with gaps of 60 between them.
    painter.drawArc(circle, 30 * 16, 120 * 16);
    painter.drawArc(circle, 210 * 16, 120 * 16);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    const double h = box.width() * 0.16;
    for (const double turn : {0.0, 180.0}) {
        painter.save();
        painter.rotate(turn);
        QPainterPath head;
        // cos 30° is about 0.87 and sin 30° is 0.5, so the head sits where the first arc starts.
        // Its tip points down, the clockwise way in which a growing angle turns the painter; the
        // half turn puts the other head on the second arc's start.
        head.moveTo(r * 0.87 + h, -r * 0.5);
        head.lineTo(r * 0.87 - h, -r * 0.5);
        head.lineTo(r * 0.87, -r * 0.5 + h * 1.3);
        head.closeSubpath();
        painter.drawPath(head);
        painter.restore();
    }
    painter.restore();
}

ShellSyncButton::ShellSyncButton(bool busy, QColor color, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setObjectName(QStringLiteral("nurv3-sync"));
    setCursor(Qt::PointingHandCursor);
    // The driver connected its own slot first, so the angle is already advanced when the repaint
    // is asked for.
    connect(&rotation_.animation(), &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    setState(busy, std::move(onPressed));
}

void ShellSyncButton::setState(bool busy, std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    // A missing callback disables the button; busy alone does not.
    setEnabled(static_cast<bool>(onPressed_));
    setToolTip(busy ? QStringLiteral("Синхронизация…") : QStringLiteral("Синхронизировать (F5)"));
    rotation_.setBusy(busy);
    update();
}

void ShellSyncButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = color_;
    // Dimmed only when disabled and at rest, so turning arrows keep their full colour.
    if (!isEnabled() && !rotation_.turning()) c.setAlphaF(0.45);
    paintSyncArrows(p, QRectF(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), QSizeF(22, 22)), c, rotation_.angle());
}

SyncQueueIndicator::SyncQueueIndicator(bool syncing, long long queueCount, bool busy, std::function<void()> onPressed,
                                       QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("header-sync"));
    setFixedSize(42, 42);
    connect(&rotation_.animation(), &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    setState(syncing, queueCount, busy, std::move(onPressed));
}

void SyncQueueIndicator::setState(bool syncing, long long queueCount, bool busy, std::function<void()> onPressed) {
    queueCount_ = queueCount;
    onPressed_ = std::move(onPressed);
    // busy locks the button without turning the arrows, which follow syncing alone.
    setEnabled(!syncing && !busy);
    setToolTip(syncQueueTooltip(syncing, queueCount));
    rotation_.setBusy(syncing);
    update();
}

void SyncQueueIndicator::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SyncQueueIndicator::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SyncQueueIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 26));
        p.drawRoundedRect(rect(), 10, 10);
    }
    paintSyncArrows(p, QRectF(10.5, 10.5, 21, 21), QColor(0xE6, 0xEF, 0xF6), rotation_.angle());
    const QString badge = badgeText();
    if (badge.isEmpty()) return;
    const AppColors& colors = currentAppColors();
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    // At least as wide as its 18 px height, so a short number gets a round badge; 20 px of text
    // gives 28.
    const int w = std::max(18, QFontMetrics(f).horizontalAdvance(badge) + 8);
    const QRectF pill(width() - w, 0, w, 18);
    p.setPen(QPen(QColor(0x10, 0x35, 0x52), 1));
    p.setBrush(colors.danger);
    // Inset by half the 1 px pen, so the outline stays inside the widget's edge.
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    p.setPen(colors.onPrimary);
    p.drawText(pill, Qt::AlignCenter, badge);
}

}  // namespace nurv

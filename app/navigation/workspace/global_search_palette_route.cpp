/*
 * Lays a child widget over the whole window, dims what lies beneath and drives the content's
 * opacity and size from one progress value running from 0 to 1. The constructor takes over the
 * content, installs event filters on window and content, then starts the animation. Its ticks and
 * the content's layout requests both go through applyProgress, which remembers the last value. An
 * outside click or Escape leads to close, which hides the route at once and deletes it together
 * with its child content later.
 */
#include "navigation/workspace/global_search_palette_route.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace nurv {
namespace {

QEasingCurve paletteEasing() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

GlobalSearchPaletteRoute::GlobalSearchPaletteRoute(QWidget* window, QWidget* content, QPoint anchor, int width)
    : QWidget(window), content_(content), anchor_(anchor), width_(width) {
    setObjectName(QStringLiteral("globalSearchPaletteRoute"));
    setAccessibleName(QStringLiteral("Закрыть поиск"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // A child is not resized with its parent by itself; the filter carries window resizes over to
    // this widget.
    window->installEventFilter(this);
    if (content_) {
        content_->setParent(this);
        content_->installEventFilter(this);
        opacity_ = new QGraphicsOpacityEffect(content_);
        content_->setGraphicsEffect(opacity_);
    }
    transition_ = new QVariantAnimation(this);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    transition_->setDuration(kGlobalSearchPaletteTransitionMs);
    transition_->setEasingCurve(paletteEasing());
    connect(transition_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toDouble()); });
    // Applied before show, so the first painted frame is already transparent and at the start
    // scale.
    applyProgress(0.0);
    show();
    raise();
    if (content_) {
        // Reparenting hides a widget, so the content needs its own show before it can take the
        // focus.
        content_->show();
        content_->setFocus();
    } else {
        setFocus();
    }
    transition_->start();
}

void GlobalSearchPaletteRoute::applyProgress(double t) {
    progress_ = t;
    scale_ = kGlobalSearchPaletteStartScale + (1.0 - kGlobalSearchPaletteStartScale) * t;
    if (!content_) return;
    if (opacity_) opacity_->setOpacity(t);
    // Grows around the top centre of its place.
    const int height = content_->sizeHint().height();
    // For width 600 at t = 0, the scale 0.985 gives w = 591 and x = anchor + 4; at t = 1 the
    // content fills its place exactly.
    const int w = static_cast<int>(std::lround(width_ * scale_));
    const int h = static_cast<int>(std::lround(height * scale_));
    const int x = anchor_.x() + (width_ - w) / 2;
    content_->setGeometry(x, anchor_.y(), w, h);
}

void GlobalSearchPaletteRoute::close() {
    hide();
    // Deletion waits for the event loop because close is called from this widget's own mouse and
    // key handlers, which still use it afterwards.
    deleteLater();
}

void GlobalSearchPaletteRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor barrier(Qt::black);
    barrier.setAlphaF(kGlobalSearchPaletteBarrierOpacity);
    painter.fillRect(rect(), barrier);
}

void GlobalSearchPaletteRoute::mousePressEvent(QMouseEvent* event) {
    // A click on the barrier (outside the palette) dismisses it.
    if (!content_ || !content_->geometry().contains(event->position().toPoint())) {
        close();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void GlobalSearchPaletteRoute::keyPressEvent(QKeyEvent* event) {
    // Keys the focused content leaves unaccepted travel up to this parent, so Escape also works
    // while the content has the focus.
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool GlobalSearchPaletteRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The content grown or shrunk (its rows came) takes its new height.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) applyProgress(progress_);
    return QWidget::eventFilter(watched, event);
}

GlobalSearchPaletteRoute* showGlobalSearchPalette(QWidget* anchor, QWidget* content, QPoint anchorInWindow, int width) {
    return new GlobalSearchPaletteRoute(anchor->window(), content, anchorInWindow, width);
}

}  // namespace nurv

/*
 * Paints the remote support icons in code, without image files. Each public function hands
 * drawnRemoteIcon a lambda with its strokes in 24 × 24 coordinates; the helper prepares the
 * pixmap, scale and pen, runs the lambda and wraps the result in a QIcon.
 */
#include "support/screens/remote/remote_support_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace nurv {

namespace {

// A 24 × 24 line drawing (2 px strokes, round ends) at 48 px, black on
// transparent, so that tinting can colour it.
QIcon drawnRemoteIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps drawing units to pixels: the centre (12, 12) lands on pixel (24, 24), and the pen of
    // width 2 becomes 4 pixels wide.
    painter.scale(2.0, 2.0);
    QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon remoteScreenShareIcon() {
    return drawnRemoteIcon([](QPainter& p) {
        p.drawRoundedRect(QRectF(2, 4, 20, 13), 2, 2);
        p.drawLine(QPointF(8, 21), QPointF(16, 21));
        p.drawLine(QPointF(12, 17), QPointF(12, 21));
        p.drawLine(QPointF(12, 14), QPointF(12, 8));
        p.drawLine(QPointF(9, 10.5), QPointF(12, 7.5));
        p.drawLine(QPointF(15, 10.5), QPointF(12, 7.5));
    });
}

QIcon remoteMouseIcon() {
    return drawnRemoteIcon([](QPainter& p) {
        p.drawRoundedRect(QRectF(6, 2, 12, 20), 6, 6);
        p.drawLine(QPointF(12, 6), QPointF(12, 10));
    });
}

QIcon remoteStopIcon() {
    return drawnRemoteIcon([](QPainter& p) {
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // Set after the ring is drawn, so the ring stays hollow and the square inside is filled.
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(8.5, 8.5, 7, 7), 1, 1);
    });
}

QIcon remoteHistoryIcon() {
    return drawnRemoteIcon([](QPainter& p) {
        QPainterPath arc;
        // Moves to the arc's start first; otherwise arcTo would draw a line from the origin. From
        // 160° the arc sweeps 320° clockwise and leaves a gap of 40° on the left. It starts near
        // (3.5, 9), where the two strokes of the arrowhead meet.
        arc.arcMoveTo(QRectF(3, 3, 18, 18), 160);
        arc.arcTo(QRectF(3, 3, 18, 18), 160, -320);
        p.drawPath(arc);
        p.drawLine(QPointF(3.5, 9), QPointF(3.5, 4.5));
        p.drawLine(QPointF(3.5, 9), QPointF(8, 9));
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
    });
}

QIcon remoteCheckIcon() {
    return drawnRemoteIcon([](QPainter& p) {
        p.drawLine(QPointF(4, 12.5), QPointF(9.5, 18));
        p.drawLine(QPointF(9.5, 18), QPointF(20, 6.5));
    });
}

}  // namespace nurv

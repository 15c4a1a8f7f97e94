/*
 * Paints each sign as line art onto a transparent square pixmap and returns it as an icon.
 * Coordinates and pen width are fractions of the requested size, so a sign keeps its proportions
 * at 20 or 24. The colour is painted in, so a different colour needs a new call.
 */
#include "sync/screens/sync_sign_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace nurv {

namespace {

void drawArrowArc(QPainter& painter, const QRectF& box, int startDegrees, const QPointF& tip, const QPointF& back1,
                  const QPointF& back2) {
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. A
    // start of 20 becomes 320 and the span 2400, so the arc runs from 20 to 170 degrees.
    painter.drawArc(box, startDegrees * 16, 150 * 16);
    QPainterPath head;
    head.moveTo(back1);
    head.lineTo(tip);
    head.lineTo(back2);
    painter.drawPath(head);
}

}  // namespace

QIcon syncSignIcon(SyncSign sign, const QColor& color, int size) {
    const qreal ratio = 2.0;
    // Size 20 gives 40 by 40 real pixels. With the pixel ratio set before the painter opens,
    // drawing still uses coordinates from 0 to 20.
    QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // At size 20 the pen is 2 wide and the circle runs from 2 to 18, so its outer edge at 1 and 19
    // is not cut off.
    QPen pen(color, s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QRectF circle(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    switch (sign) {
        case SyncSign::error:
            painter.drawEllipse(circle);
            painter.drawLine(QPointF(s / 2, s * 0.3), QPointF(s / 2, s * 0.55));
            // The round cap turns this single point into a dot as wide as the pen.
            painter.drawPoint(QPointF(s / 2, s * 0.7));
            break;
        case SyncSign::check:
            painter.drawEllipse(circle);
            painter.drawPolyline(
                QPolygonF({QPointF(s * 0.3, s * 0.52), QPointF(s * 0.45, s * 0.66), QPointF(s * 0.7, s * 0.36)}));
            break;
        case SyncSign::sync: {
            const QRectF box(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
            drawArrowArc(painter, box, 20, QPointF(s * 0.8, s * 0.36), QPointF(s * 0.66, s * 0.34),
                         QPointF(s * 0.84, s * 0.22));
            // The second arrow is the first turned by half a circle: each point is mirrored
            // through the centre, 0.8/0.36 becoming 0.2/0.64. The arcs cover 20 to 170 and 200 to
            // 350 degrees, leaving two gaps of 30 degrees.
            drawArrowArc(painter, box, 200, QPointF(s * 0.2, s * 0.64), QPointF(s * 0.34, s * 0.66),
                         QPointF(s * 0.16, s * 0.78));
            break;
        }
        case SyncSign::minusCircle:
            painter.drawEllipse(circle);
            painter.drawLine(QPointF(s * 0.3, s / 2), QPointF(s * 0.7, s / 2));
            break;
        case SyncSign::plusCircle:
            painter.drawEllipse(circle);
            painter.drawLine(QPointF(s * 0.3, s / 2), QPointF(s * 0.7, s / 2));
            painter.drawLine(QPointF(s / 2, s * 0.3), QPointF(s / 2, s * 0.7));
            break;
        case SyncSign::receipt: {
            QPainterPath paper;
            paper.moveTo(s * 0.25, s * 0.1);
            paper.lineTo(s * 0.75, s * 0.1);
            paper.lineTo(s * 0.75, s * 0.9);
            // The lower edge zigzags between 0.9 and 0.82 of the size; closing the path adds the
            // left side.
            paper.lineTo(s * 0.62, s * 0.82);
            paper.lineTo(s * 0.5, s * 0.9);
            paper.lineTo(s * 0.38, s * 0.82);
            paper.lineTo(s * 0.25, s * 0.9);
            paper.closeSubpath();
            painter.drawPath(paper);
            painter.drawLine(QPointF(s * 0.36, s * 0.32), QPointF(s * 0.64, s * 0.32));
            painter.drawLine(QPointF(s * 0.36, s * 0.5), QPointF(s * 0.64, s * 0.5));
            break;
        }
    }
    // Painting ends before the icon copies the pixmap, so the copy is not taken from a surface
    // still in use by a painter.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace nurv

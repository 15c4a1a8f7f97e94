/*
 * Draws line icons on a grid of 24 by 24 units and hands them out as QIcon in the asked colour and
 * size. rentalGlyphIcon looks in a cache shared by its callers; on a miss paintGlyphIcon prepares
 * a transparent pixmap and a pen, drawGlyph adds the strokes, and the icon is kept. Coordinates in
 * drawGlyph are grid units with y growing downwards, so a shape keeps its proportions at any size.
 */
#include "rentals/screens/list/rental_list_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace nurv {
namespace {

// The hands are fractions of the radius, so they shrink with the face: at radius 8.5 the upper one
// is 5.1 units long and the right one about 3.8.
void drawClockFace(QPainter& p, QPointF centre, double radius) {
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre, centre + QPointF(0, -radius * 0.6));
    p.drawLine(centre, centre + QPointF(radius * 0.45, 0));
}

// Angles are Qt's: degrees from three o'clock, positive counter-clockwise, so a negative span runs
// clockwise.
void drawArrowArc(QPainter& p, const QRectF& box, int startDeg, int spanDeg) {
    QPainterPath path;
    // Without this move arcTo would first draw a line from the path's origin to the start of the
    // arc.
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, spanDeg);
    p.drawPath(path);
    // After arcTo the current position is the end of the arc, which is where the arrowhead
    // belongs.
    const QPointF tip = path.currentPosition();
    p.drawLine(tip, tip + QPointF(-3.5, -1.5));
    p.drawLine(tip, tip + QPointF(0.5, -4));
}

// Relies on the pen and the empty brush set by paintGlyphIcon. There is no default case: a new
// RentalGlyph without its own case would give a fully transparent icon.
void drawGlyph(QPainter& p, RentalGlyph glyph) {
    switch (glyph) {
        case RentalGlyph::stopCircle:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            // The brush is empty, so solid parts are filled by hand in the pen's colour.
            p.fillRect(QRectF(8.5, 8.5, 7, 7), p.pen().color());
            break;
        case RentalGlyph::returnItem:
            p.drawLine(QPointF(6, 9), QPointF(17, 9));
            p.drawLine(QPointF(6, 9), QPointF(9.5, 5.5));
            p.drawLine(QPointF(6, 9), QPointF(9.5, 12.5));
            p.drawRoundedRect(QRectF(6, 14, 12, 5), 1.5, 1.5);
            break;
        case RentalGlyph::openInNew:
            p.drawRoundedRect(QRectF(4, 6, 13, 13), 2, 2);
            p.drawLine(QPointF(11, 13), QPointF(20, 4));
            p.drawLine(QPointF(14, 4), QPointF(20, 4));
            p.drawLine(QPointF(20, 4), QPointF(20, 10));
            break;
        case RentalGlyph::eye:
            p.drawEllipse(QRectF(3, 7, 18, 10));
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            break;
        case RentalGlyph::document:
        case RentalGlyph::receipt:
            p.drawRoundedRect(QRectF(6, 3.5, 12, 17), 1.5, 1.5);
            for (double y : {8.5, 12.0, 15.5}) p.drawLine(QPointF(9, y), QPointF(15, y));
            break;
        case RentalGlyph::pencil:
            p.drawLine(QPointF(5, 19), QPointF(17, 7));
            p.drawLine(QPointF(8, 20), QPointF(19, 9));
            p.drawLine(QPointF(4, 20), QPointF(5, 17));
            p.drawLine(QPointF(15.5, 5.5), QPointF(20.5, 10.5));
            break;
        case RentalGlyph::clockPlus:
            // Sits left of and below the middle to leave the upper right corner to the plus.
            drawClockFace(p, QPointF(10.5, 12.5), 7);
            p.drawLine(QPointF(19, 3), QPointF(19, 9));
            p.drawLine(QPointF(16, 6), QPointF(22, 6));
            break;
        case RentalGlyph::restart:
        case RentalGlyph::refresh:
        case RentalGlyph::history:
            // Runs clockwise from 120 to -180 degrees, which leaves a gap of 60 degrees at the
            // upper left, with the arrowhead at the nine o'clock end.
            drawArrowArc(p, QRectF(4.5, 4.5, 15, 15), 120, -300);
            if (glyph == RentalGlyph::history) p.drawLine(QPointF(12, 12), QPointF(12, 8));
            break;
        case RentalGlyph::card:
        case RentalGlyph::creditCard:
            p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
            p.drawLine(QPointF(3, 10), QPointF(21, 10));
            p.drawLine(QPointF(6, 14.5), QPointF(11, 14.5));
            break;
        case RentalGlyph::payments:
            p.drawRoundedRect(QRectF(3, 6, 18, 12), 1.5, 1.5);
            p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
            break;
        case RentalGlyph::swapArrows:
            p.drawLine(QPointF(4, 9), QPointF(19, 9));
            p.drawLine(QPointF(19, 9), QPointF(15.5, 5.5));
            p.drawLine(QPointF(5, 15), QPointF(20, 15));
            p.drawLine(QPointF(5, 15), QPointF(8.5, 18.5));
            break;
        case RentalGlyph::cancel:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            // The ends lie about 8.49 units from the centre, so the stroke just meets the circle
            // of radius 8.5.
            p.drawLine(QPointF(6, 18), QPointF(18, 6));
            break;
        case RentalGlyph::currencyExchange:
            // The upper arc goes from 160 to 20 degrees and the lower one from -20 to -160,
            // leaving 40 degrees open on either side.
            drawArrowArc(p, QRectF(4.5, 4.5, 15, 15), 160, -140);
            drawArrowArc(p, QRectF(4.5, 4.5, 15, 15), -20, -140);
            break;
        case RentalGlyph::deleteForever:
            p.drawRoundedRect(QRectF(6.5, 7, 11, 13), 1.5, 1.5);
            p.drawLine(QPointF(4.5, 7), QPointF(19.5, 7));
            p.drawLine(QPointF(10, 4), QPointF(14, 4));
            p.drawLine(QPointF(9.5, 11), QPointF(14.5, 16));
            p.drawLine(QPointF(14.5, 11), QPointF(9.5, 16));
            break;
        case RentalGlyph::bike:
            p.drawEllipse(QPointF(6.5, 15.5), 4, 4);
            p.drawEllipse(QPointF(17.5, 15.5), 4, 4);
            p.drawPolyline(QPolygonF({QPointF(6.5, 15.5), QPointF(10, 8.5), QPointF(15, 8.5), QPointF(17.5, 15.5)}));
            p.drawLine(QPointF(10, 8.5), QPointF(12.5, 15.5));
            p.drawLine(QPointF(12.5, 15.5), QPointF(15, 8.5));
            break;
        case RentalGlyph::checkCircle:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
            break;
        case RentalGlyph::warning:
            p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(21, 19.5), QPointF(3, 19.5)}));
            p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
            // The round pen cap makes this single point a visible dot.
            p.drawPoint(QPointF(12, 16.8));
            break;
        case RentalGlyph::clock:
            drawClockFace(p, QPointF(12, 12), 8.5);
            break;
        case RentalGlyph::add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        // The braces are needed because a case label may not jump past the initialisation of the
        // path declared here.
        case RentalGlyph::accountCircle: {
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawEllipse(QPointF(12, 10), 3, 3);
            QPainterPath shoulders;
            shoulders.moveTo(6.5, 18.5);
            shoulders.cubicTo(8, 15, 16, 15, 17.5, 18.5);
            p.drawPath(shoulders);
            break;
        }
        case RentalGlyph::personAdd: {
            p.drawEllipse(QPointF(10, 8.5), 3.5, 3.5);
            QPainterPath body;
            body.moveTo(3.5, 19.5);
            body.cubicTo(4.5, 13.5, 15.5, 13.5, 16.5, 19.5);
            p.drawPath(body);
            p.drawLine(QPointF(19, 6), QPointF(19, 12));
            p.drawLine(QPointF(16, 9), QPointF(22, 9));
            break;
        }
        case RentalGlyph::busyCalendar:
            p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
            p.drawLine(QPointF(4, 10), QPointF(20, 10));
            p.drawLine(QPointF(8, 4), QPointF(8, 7));
            p.drawLine(QPointF(16, 4), QPointF(16, 7));
            p.fillRect(QRectF(8, 13, 4, 4), p.pen().color());
            break;
        case RentalGlyph::filterOff:
            p.drawPolygon(QPolygonF(
                {QPointF(4, 5), QPointF(20, 5), QPointF(14, 12), QPointF(14, 19), QPointF(10, 17), QPointF(10, 12)}));
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
    }
}

QIcon paintGlyphIcon(RentalGlyph glyph, const QColor& color, int size) {
    // Twice the asked size in pixels: for size 20 the pixmap is 40 px, a grid unit is 40 / 24 =
    // 1.67 px and the 1.8 unit pen comes out 3 px wide, 1.5 px on a normal screen.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * 2 / 24.0, size * 2 / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawGlyph(painter, glyph);
    painter.end();
    // Set after painting: with the ratio already 2, the painter would double the coordinates on
    // top of its own scale and the glyph would run out of the pixmap.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

}  // namespace

// To be called on the GUI thread, as QPixmap requires; the cache has no lock either. Entries are
// not removed, so colours should come from a small fixed set.
QIcon rentalGlyphIcon(RentalGlyph glyph, const QColor& color, int size) {
    // Every row asks for the same few icons: each is painted once.
    static QHash<QString, QIcon> painted;
    // An opaque black document icon of size 16 has the key "4/#ff000000/16". HexArgb keeps the
    // alpha, so colours that differ in opacity alone do not share an icon.
    const QString key = QString::number(static_cast<int>(glyph)) + QLatin1Char('/') + color.name(QColor::HexArgb) +
                        QLatin1Char('/') + QString::number(size);
    auto it = painted.constFind(key);
    if (it == painted.constEnd()) it = painted.insert(key, paintGlyphIcon(glyph, color, size));
    return *it;
}

}  // namespace nurv

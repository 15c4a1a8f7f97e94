/*
 * Paints the day as vertical lines at `m * pixelsPerMinute`, over two-hourly bands when it is not
 * a header. `zoom` only picks the spacing of the lines, and `pixelsPerMinute` alone sets the
 * scale. lines() counts with the same loop and the same hour and quarter tests as paint(), without
 * drawing, so a change to one must be made in the other.
 */
#include "ui/painters/day_timeline_painter.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace nurv {

namespace {

constexpr int kMinutesPerDay = 1440;

}  // namespace

int DayTimelinePainter::tickStep(double zoom) {
    if (zoom >= 1.5) return 1;
    if (zoom >= 0.75) return 5;
    return 15;
}

DayTimelineLines DayTimelinePainter::lines() const {
    DayTimelineLines lines;
    lines.step = tickStep(zoom);
    // The end is included, so closing midnight gets a line too. A step of 5 gives 289 lines: 25
    // hours, 72 quarters and 192 others.
    for (int m = 0; m <= kMinutesPerDay; m += lines.step) {
        if (m % 60 == 0) {
            ++lines.hourLines;
        } else if (m % 15 == 0) {
            ++lines.quarterLines;
        } else {
            ++lines.minuteLines;
        }
    }
    return lines;
}

void DayTimelinePainter::paint(QPainter& painter, QSizeF size) const {
    const AppColors& c = currentAppColors();
    const double k = pixelsPerMinute;
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), header ? c.surfaceSubtle : c.surface);
    if (!header) {
        const QColor band = pickLightOrDarkColor(QColor(0xEA, 0xF7, 0xFD), QColor(0x1C, 0x28, 0x33));
        // Even hours are tinted, the last from 22:00 to 23:00; at 2.8 pixels per minute each band
        // is 168 wide.
        for (int h = 0; h <= 22; h += 2) {
            painter.fillRect(QRectF(60 * h * k, 0, 60 * k, size.height()), band);
        }
    }
    QPainterPath minutes, quarters, hours;
    const int step = tickStep(zoom);
    for (int m = 0; m <= kMinutesPerDay; m += step) {
        QPainterPath& path = m % 60 == 0 ? hours : m % 15 == 0 ? quarters : minutes;
        path.moveTo(m * k, 0);
        path.lineTo(m * k, size.height());
    }
    painter.setBrush(Qt::NoBrush);
    const auto hairline = [](const QColor& color) {
        QPen pen(color, 0);
        pen.setCosmetic(true);
        return pen;
    };
    // One draw per class, minutes first and hours on top.
    painter.setPen(hairline(pickLightOrDarkColor(QColor(0xE7, 0xEE, 0xF3), c.border)));
    painter.drawPath(minutes);
    painter.setPen(hairline(c.borderStrong));
    painter.drawPath(quarters);
    painter.setPen(hairline(pickLightOrDarkColor(QColor(0x9F, 0xD8, 0xEF), c.primarySoft)));
    painter.drawPath(hours);
    if (!header) {
        painter.setPen(hairline(c.border));
        // Half a pixel up keeps the line inside the bottom pixel row.
        painter.drawLine(QPointF(0, size.height() - 0.5), QPointF(size.width(), size.height() - 0.5));
    }
    painter.restore();
}

}  // namespace nurv

/*
 * Turns segment values into arcs by their share of the sum, then strokes them in order with one
 * thick pen width derived from the canvas.
 */
#include "ui/painters/ring_chart_painter.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace nurv {

double RingChartPainter::strokeWidth(QSizeF canvas) {
    // The 12-pixel floor takes over when the shorter side is under 75.
    return std::max(0.16 * std::min(canvas.width(), canvas.height()), 12.0);
}

std::vector<RingArc> RingChartPainter::arcs() const {
    double whole = 0;
    for (const RingChartSegment& s : segments) whole += s.value;
    std::vector<RingArc> out;
    if (!(whole > 0)) {
        out.push_back({90, -360, currentAppColors().primaryTint});
        return out;
    }
    double start = 90;  // twelve o'clock
    for (const RingChartSegment& s : segments) {
        // Values 1 and 3 give sweeps of -90 and -270, starting at 90 and 0.
        const double sweep = -s.value / whole * 360.0;
        out.push_back({start, sweep, s.color});
        start += sweep;
    }
    return out;
}

void RingChartPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = strokeWidth(size);
    // The pen straddles its path, so half its width is taken off each side.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    painter.setBrush(Qt::NoBrush);
    for (const RingArc& arc : arcs()) {
        painter.setPen(QPen(arc.color, w, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree.
        painter.drawArc(box, static_cast<int>(std::lround(arc.startDegrees * 16)),
                        static_cast<int>(std::lround(arc.sweepDegrees * 16)));
    }
    painter.restore();
}

}  // namespace nurv

#pragma once
// The ring chart of shares: one arc per segment, clockwise from twelve
// o'clock; a full ring in `primaryTint` when nothing adds up.

#include <QColor>
#include <QSizeF>

#include <utility>
#include <vector>

class QPainter;

namespace nurv {

struct RingChartSegment {
    double value = 0;
    QColor color;
    bool operator==(const RingChartSegment&) const = default;
};

struct RingArc {
    double startDegrees = 0;  // counter-clockwise from three o'clock, as QPainter counts
    double sweepDegrees = 0;  // negative: clockwise
    QColor color;
};

struct RingChartPainter {
    std::vector<RingChartSegment> segments;

    static double strokeWidth(QSizeF canvas);
    // The arcs to draw, in order.
    std::vector<RingArc> arcs() const;
    void paint(QPainter& painter, QSizeF size) const;
    bool operator==(const RingChartPainter&) const = default;
};

}  // namespace nurv

#pragma once
// The painters of views the toolkit does not draw: the guided tour's
// spotlight, the ring chart of shares and the 24-hour timeline of the
// rental board. Plain values with one paint operation each.

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace nurv {

struct TourSpotlightPainter {
    QRectF target;
    double cornerRadius = 0;
    double pulseSpread = 0;
    bool inPlace = false;
    double phase = 0;  // 0..1 of the repeating animation
    QColor frameColor;
    QColor ringColor;
    bool pulse = false;

    // min(corner radius, half the target's shorter side).
    double effectiveRadius() const;
    // How far the pulse ring grows outwards now, kept inside the canvas.
    double pulseGrowth(QSizeF canvas) const;
    // The pulse ring's opacity: sin(π · phase) · 0.55.
    double pulseOpacity() const;

    void paint(QPainter& painter, QSizeF size) const;
    bool operator==(const TourSpotlightPainter&) const = default;
};

}  // namespace nurv

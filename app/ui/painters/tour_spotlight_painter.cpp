/*
 * Dims the canvas around a target rectangle, frames the target and, when `pulse` is set, adds a
 * ring driven by `phase`. With `inPlace` the pulse lies on the frame itself; otherwise it grows
 * outwards and an extra ring surrounds the frame. The veil goes first so that the strokes stay at
 * full strength over it.
 */
#include "ui/painters/tour_spotlight_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nurv {

namespace {

constexpr int kVeilAlpha = 71;

QPainterPath roundedTarget(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

double TourSpotlightPainter::effectiveRadius() const {
    // A 40 by 20 target with a corner radius of 16 gets 10.
    return std::min(cornerRadius, std::min(target.width(), target.height()) / 2.0);
}

double TourSpotlightPainter::pulseGrowth(QSizeF canvas) const {
    const double grown = pulseSpread * (0.7 * phase + 0.3);
    // The 1.5 leaves space for the outer half of the 2-pixel pulse pen.
    const double room =
        std::min({target.left(), target.top(), canvas.width() - target.right(), canvas.height() - target.bottom()}) -
        1.5;
    // A target touching or crossing the canvas edge has negative room, which means no growth.
    return std::max(0.0, std::min(grown, room));
}

// It fades to nothing at both ends of the phase, which hides the jump in size when the animation
// restarts.
double TourSpotlightPainter::pulseOpacity() const { return std::sin(std::numbers::pi * phase) * 0.55; }

void TourSpotlightPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = effectiveRadius();
    const QPainterPath hole = roundedTarget(target, r);
    // The veil: everything outside the target.
    QPainterPath veil;
    veil.addRect(QRectF(QPointF(0, 0), size));
    veil = veil.subtracted(hole);
    painter.fillPath(veil, QColor(0, 0, 0, kVeilAlpha));
    painter.setBrush(Qt::NoBrush);
    if (!inPlace) {
        painter.setPen(QPen(ringColor, 2));
        // This ring covers 1.5 to 3.5 pixels outside the target, starting where the 3-pixel frame
        // ends.
        painter.drawPath(roundedTarget(target.adjusted(-2.5, -2.5, 2.5, 2.5), r + 2.5));
    }
    painter.setPen(QPen(frameColor, inPlace ? 2 : 3));
    painter.drawPath(hole);
    if (pulse) {
        QColor ring = frameColor;
        ring.setAlphaF(static_cast<float>(std::clamp(pulseOpacity(), 0.0, 1.0) * frameColor.alphaF()));
        if (inPlace) {
            painter.setPen(QPen(ring, 3.5));
            painter.drawPath(hole);
        } else {
            const double g = pulseGrowth(size);
            painter.setPen(QPen(ring, 2));
            painter.drawPath(roundedTarget(target.adjusted(-g, -g, g, g), r + g));
        }
    }
    painter.restore();
}

}  // namespace nurv

#include "ui/theme/cubic_curve.h"

#include <QPointF>

namespace nurv {

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOutCubicCurve() { return cubicCurve(0.215, 0.61, 0.355, 1.0); }

}  // namespace nurv

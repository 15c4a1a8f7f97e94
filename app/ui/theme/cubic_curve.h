#pragma once
// Easing curves given as cubic Bézier control points (x1, y1, x2, y2), the
// form in which the animations of the views are specified.

#include <QEasingCurve>

namespace nurv {

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2);

// The curve of opening menus and turning arrows.
QEasingCurve easeOutCubicCurve();

}  // namespace nurv

#include "ui/theme/rounded_path.h"

namespace nurv {

QPainterPath roundedRectPath(const QRectF& box, double top, double bottom) {
    QPainterPath path;
    path.moveTo(box.left() + top, box.top());
    path.lineTo(box.right() - top, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + top));
    path.lineTo(box.right(), box.bottom() - bottom);
    path.quadTo(box.bottomRight(), QPointF(box.right() - bottom, box.bottom()));
    path.lineTo(box.left() + bottom, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - bottom));
    path.lineTo(box.left(), box.top() + top);
    path.quadTo(box.topLeft(), QPointF(box.left() + top, box.top()));
    return path;
}

}  // namespace nurv

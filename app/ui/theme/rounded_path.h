#pragma once
// A rounded rectangle whose top and bottom corners may differ: fields and
// chips square the corners that touch an open menu.

#include <QPainterPath>
#include <QRectF>

namespace nurv {

QPainterPath roundedRectPath(const QRectF& box, double topRadius, double bottomRadius);

}  // namespace nurv

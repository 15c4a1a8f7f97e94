/*
 * Draws the task icons as strokes on a 24 by 24 grid and picks an icon and a colour for a task
 * type. taskGlyphIcon prepares the pixmap, scale and pen, then drawTaskGlyph adds the shape.
 * taskKindGlyph and taskKindColour compare the same normalised words, so a new kind needs a branch
 * in both.
 */
#include "shell/home/task_dialog_icons.h"

#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPixmap>

namespace nurv {
namespace {

// Coordinates are grid units; the caller has set the scale, the pen and an empty brush, so closed
// shapes stay outlines.
void drawTaskGlyph(QPainter& p, TaskGlyph glyph) {
    switch (glyph) {
        case TaskGlyph::task:
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
            p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
            break;
        case TaskGlyph::add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case TaskGlyph::close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case TaskGlyph::spanner:
            p.drawEllipse(QPointF(15.5, 8.5), 4, 4);
            p.drawLine(QPointF(12.7, 11.3), QPointF(5, 19));
            break;
        case TaskGlyph::box:
            p.drawRect(QRectF(4, 8, 16, 12));
            p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 4), QPointF(17, 4), QPointF(20, 8)}));
            p.drawLine(QPointF(10, 12), QPointF(14, 12));
            break;
        case TaskGlyph::checklist:
            // Each pass draws one row, a tick and its line: for y = 6 the tick runs through (3.5,
            // 6), (5, 7.5) and (8, 4.5).
            for (const double y : {6.0, 12.0, 18.0}) {
                p.drawPolyline(QPolygonF({QPointF(3.5, y), QPointF(5, y + 1.5), QPointF(8, y - 1.5)}));
                p.drawLine(QPointF(11, y), QPointF(20, y));
            }
            break;
        case TaskGlyph::storefront:
            p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(5, 4), QPointF(19, 4), QPointF(21, 10)}));
            p.drawPolyline(QPolygonF({QPointF(5, 10), QPointF(5, 20), QPointF(19, 20), QPointF(19, 10)}));
            p.drawRect(QRectF(10, 14, 4, 6));
            break;
    }
}

}  // namespace

QIcon taskGlyphIcon(TaskGlyph glyph, const QColor& color, int size) {
    // The pixmap has twice the asked size for sharp lines on dense screens: size 20 gives 40 by 40
    // pixels and a scale of 40 / 24.
    QPixmap pixmap(size * 2, size * 2);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * 2 / 24.0, size * 2 / 24.0);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    drawTaskGlyph(painter, glyph);
    painter.end();
    // The ratio is set after painting. Set earlier, it would make the painter scale by two once
    // more and push the shape out of the pixmap.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

TaskGlyph taskKindGlyph(const std::string& taskType) {
    const std::string type = normalizedKey(taskType);
    if (type == "repair") return TaskGlyph::spanner;
    if (type == "stock") return TaskGlyph::box;
    if (type == "inventory") return TaskGlyph::checklist;
    // An unknown or empty type falls through to the general point task.
    return TaskGlyph::storefront;
}

QColor taskKindColour(const std::string& taskType) {
    const AppColors& colors = currentAppColors();
    const std::string type = normalizedKey(taskType);
    if (type == "repair") return colors.danger;
    if (type == "stock") return colors.warning;
    if (type == "inventory") return colors.success;
    return colors.primary;
}

}  // namespace nurv

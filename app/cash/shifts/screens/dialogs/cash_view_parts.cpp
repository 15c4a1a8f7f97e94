/*
 * Builds the widgets, icons and modal dialog shell that cash dialogs are assembled from. Labels,
 * the scroll area and the column are returned as plain pointers without a parent, so the caller
 * has to put them in a layout or dialog that takes them over. The three icons share one painter
 * set-up and differ only in the strokes drawn on its 24-unit square.
 */
#include "cash/shifts/screens/dialogs/cash_view_parts.h"

#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/kit/measured_label.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

QLabel* cashTextLabel(const QString& text, const QString& objectName, const QColor& color, int pixelSize, int weight) {
    auto* label = new MeasuredLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // `name()` gives the colour as #rrggbb, so an alpha in `color` does not reach the label. Size
    // and weight are appended only above 0; otherwise the style sheet does not mention them.
    QString style = QStringLiteral("color: %1; background: transparent;").arg(color.name());
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    if (weight > 0) style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
    return label;
}

QScrollArea* cashScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the viewport's child, so the content lets the dialog's
    // background through as well as the area itself.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

QWidget* cashDialogColumn(QVBoxLayout*& layout, int minimumWidth) {
    auto* content = new QWidget;
    if (minimumWidth > 0) content->setMinimumWidth(minimumWidth);
    // The layout is handed back through the reference and belongs to the returned widget; the
    // caller fills it but does not delete it.
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return content;
}

namespace {

// Draws on a 24-unit square scaled to the size.
template <typename Draw>
QIcon cashDrawnIcon(const QColor& color, int size, Draw draw) {
    // The pixmap has twice the asked size: size 16 gives 32 x 32 pixels and a scale of 32 / 24, so
    // 24 units fill it exactly.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size * 2 / 24.0, size * 2 / 24.0);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    draw(p, color);
    p.end();
    // Set after painting: the scale above already counts real pixels, and a ratio set earlier
    // would double it again. The icon then measures `size` in logical pixels.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

}  // namespace

QIcon cashCalendarIcon(const QColor& color, int size) {
    return cashDrawnIcon(color, size, [](QPainter& p, const QColor& fill) {
        p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        // The brush is off, so the marked day is filled directly with the pen's colour.
        p.fillRect(QRectF(8, 13, 4, 4), fill);
    });
}

QIcon cashBanknoteIcon(const QColor& color, int size) {
    return cashDrawnIcon(color, size, [](QPainter& p, const QColor&) {
        p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawLine(QPointF(5, 9), QPointF(6, 9));
        p.drawLine(QPointF(18, 15), QPointF(19, 15));
    });
}

QIcon cashPersonIcon(const QColor& color, int size) {
    return cashDrawnIcon(color, size, [](QPainter& p, const QColor&) {
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse, from y 14 down to 20. The lower half would leave the square.
        p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
    });
}

std::unique_ptr<QDialog> cashBrandedDialog(BrandedDialogParts parts, const QString& objectName, QWidget* parent) {
    // Copied first, because `parts` is moved into the dialog on the next line.
    const QString title = parts.title;
    auto dialog = std::make_unique<BrandedDialog>(std::move(parts), parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    return dialog;
}

}  // namespace nurv

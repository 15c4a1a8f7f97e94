#include "shop/screens/shop_view_style.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace nurv {

QString shopRgba(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

QLabel* shopBoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void setShopCardFrame(QWidget* widget, const QColor& fill, double borderWidth, const QColor& border) {
    widget->setProperty("shopCard", true);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral("*[shopCard=\"true\"] { background: %1; border: %2px solid %3; "
                                         "border-radius: 12px; }")
                              .arg(shopRgba(fill))
                              .arg(borderWidth)
                              .arg(shopRgba(border)));
}

void paintShopCardFrame(QPainter& painter, const QRectF& rect, const ShopCardFrameLook& look) {
    constexpr double kRadius = 12;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(outer, look.fill);
    // The border lies inside the rect, its corners following the fill's.
    const double half = look.borderWidth / 2;
    const QRectF line = rect.adjusted(half, half, -half, -half);
    const double radius = std::max(0.0, kRadius - half);
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius, radius);
    painter.restore();
}

void setShopScrollContent(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

QWidget* shopDialogBody(QWidget* view) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    view->setParent(body);
    column->addWidget(view);
    return body;
}

}  // namespace nurv

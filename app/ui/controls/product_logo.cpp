#include "ui/controls/product_logo.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

ProductLogo::ProductLogo(double size, double width, std::optional<QColor> textColor, QWidget* parent)
    : QWidget(parent), size_(size), width_(width), textColor_(textColor) {
    setObjectName(QStringLiteral("product-logo"));
    setFixedSize(sizeHint());
}

QSize ProductLogo::sizeHint() const {
    return {static_cast<int>(std::lround(width_)), static_cast<int>(std::lround(size_))};
}

void ProductLogo::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(0, 0, size_, size_);
    QLinearGradient fill(mark.topLeft(), mark.bottomRight());
    fill.setColorAt(0, c.accent);
    fill.setColorAt(1, c.primaryStrong);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(mark);
    // A wheel: the rim and the hub.
    p.setPen(QPen(c.onPrimary, size_ * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark.center(), size_ * 0.26, size_ * 0.26);
    p.setBrush(c.onPrimary);
    p.drawEllipse(mark.center(), size_ * 0.06, size_ * 0.06);
    QFont f(QStringLiteral("Unbounded"));
    f.setFamilies({QStringLiteral("Unbounded"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")});
    f.setPixelSize(static_cast<int>(std::lround(size_ * 0.62)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(textColor_.value_or(appPaletteOf(this).text));
    p.drawText(QRectF(size_ + size_ * 0.25, 0, width_ - size_ * 1.25, size_), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("NURV"));
}

GradientCard::GradientCard(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr) layout->addWidget(child);
}

void GradientCard::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, c.cardGradientStart);
    fill.setColorAt(0.54, c.cardGradientMiddle);
    fill.setColorAt(1, c.cardGradientEnd);
    p.setPen(QPen(c.overlayBorder, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 16, 16);
}

}  // namespace nurv

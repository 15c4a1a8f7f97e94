#include "ui/controls/product_logo.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

ProductLogo::ProductLogo(double size, double width, std::optional<QColor> textColor, QWidget* parent)
    : QWidget(parent), size_(size), width_(width), textColor_(textColor) {
    setObjectName(QStringLiteral("product-logo"));
    setAccessibleName(QStringLiteral("NURV"));
    // As wide as given, narrower when the row is: the mark always shows.
    setFixedHeight(sizeHint().height());
    setMinimumWidth(static_cast<int>(std::ceil(size_)));
    setMaximumWidth(sizeHint().width());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ProductLogo::sizeHint() const {
    return {static_cast<int>(std::lround(width_)), static_cast<int>(std::lround(size_))};
}

QFont ProductLogo::wordFont(double pixelSize) {
    QFont f(QStringLiteral("Unbounded"));
    f.setFamilies({QStringLiteral("Unbounded"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")});
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return f;
}

double ProductLogo::wordScale() const {
    const double room = width() - size_ - kProductLogoGap;
    const double natural = QFontMetricsF(wordFont(size_ * 0.5)).horizontalAdvance(QStringLiteral("NURV"));
    if (room <= 0 || natural <= 0) return 0;
    const double scale = std::min(1.0, room / natural);
    // A word squeezed below half its size no longer reads: the mark stands alone.
    return scale < 0.5 ? 0 : scale;
}

void ProductLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The square mark with the first letter of the product word.
    const QRectF mark(1, 1, size_ - 2, size_ - 2);
    p.setPen(QPen(QColor(0x00, 0xC7, 0xE6), 2));
    p.setBrush(QColor(0x0A, 0x29, 0x42));
    p.drawRoundedRect(mark, size_ * 0.2, size_ * 0.2);
    QFont letter = wordFont(size_ * 0.56);
    letter.setWeight(QFont::DemiBold);
    letter.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(letter);
    p.setPen(QColor(0x16, 0xD9, 0xE8));
    p.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, QStringLiteral("N"));
    const double scale = wordScale();
    if (scale <= 0) return;
    p.setFont(wordFont(size_ * 0.5 * scale));
    p.setPen(textColor_.value_or(appPaletteOf(this).text));
    const double left = size_ + kProductLogoGap;
    p.drawText(QRectF(left, 0, width() - left, size_), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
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

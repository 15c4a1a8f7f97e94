/*
 * Stacks a bold title over a muted subtitle and paints a rounded, bordered surface behind them.
 */
#include "ui/kit/section_header_card.h"

#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace nurv {

SectionHeaderCard::SectionHeaderCard(const QString& title, const QString& subtitle, QWidget* parent) : QFrame(parent) {
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(4);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("section-header-title"));
    // Titles are shown literally, so markup characters in them are not interpreted as rich text.
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPixelSize(20);
    font.setBold(true);
    title_->setFont(font);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("section-header-subtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    // A subtitle wider than the card continues on further lines.
    subtitle_->setWordWrap(true);
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    column->addWidget(title_);
    column->addWidget(subtitle_);
}

void SectionHeaderCard::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels
    // and keeps its outer half from being cut at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace nurv
